// The receiver's interrupts: enables, flags, the pulse interrupt map and the
// signal the driver delivers.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;
using reg::write32;

ZELT_API int EvrIrqEnable(volatile ZeltErRegs *pEr, int mask) {
  write32(pEr->IrqEnable, static_cast<std::uint32_t>(mask));
  return static_cast<int>(read32(pEr->IrqEnable));
}

ZELT_API int EvrGetIrqFlags(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->IrqFlag));
}

// Flags clear where mask has a 1; a plain write, never read-modify-write.
ZELT_API int EvrClearIrqFlags(volatile ZeltErRegs *pEr, int mask) {
  write32(pEr->IrqFlag, static_cast<std::uint32_t>(mask));
  return static_cast<int>(read32(pEr->IrqFlag));
}

ZELT_API int EvrSetPulseIrqMap(volatile ZeltErRegs *pEr, int map) {
  write32(pEr->PulseIrqMap, static_cast<std::uint32_t>(map));
  return 0;
}

ZELT_API void EvrIrqHandled(int fd) { ioctl(fd, EVR_IRQ_HANDLED); }

// The driver signals board interrupts with SIGIO to the descriptor's owner
// once the descriptor is in asynchronous mode.
ZELT_API void EvrIrqAssignHandler(volatile ZeltErRegs *, int fd, void (*handler)(int)) {
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;
  std::printf("sigaction returned %d\n", sigaction(SIGIO, &act, nullptr));
  fcntl(fd, F_SETOWN, getpid());
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_ASYNC);
  EvrIrqHandled(fd);
}
