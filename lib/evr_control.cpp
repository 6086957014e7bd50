// Receiver control and status: the enable, the violation flag, forwarding,
// the form factor, the fractional divider and the two register dumps.
#include <cstddef>
#include <cstdio>

#include "bit_names.h"
#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

ZELT_API int EvrGetEnable(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & EVR_CONTROL_MSEN);
}

ZELT_API int EvrEnable(volatile ZeltErRegs *pEr, int state) {
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return with_flag(c, EVR_CONTROL_MSEN, state); });
  return EvrGetEnable(pEr);
}

ZELT_API int EvrGetViolation(volatile ZeltErRegs *pEr, int clear) {
  const int vio = (read32(pEr->IrqFlag) & EVR_IRQFLAG_VIO) ? 1 : 0;
  if (clear && vio) reg::write32(pEr->IrqFlag, EVR_IRQFLAG_VIO);
  return vio;
}

ZELT_API int EvrGetEventForwarding(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & EVR_CONTROL_FWD);
}

ZELT_API int EvrEnableEventForwarding(volatile ZeltErRegs *pEr, int enable) {
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return with_flag(c, EVR_CONTROL_FWD, enable); });
  return EvrGetEventForwarding(pEr);
}

ZELT_API int EvrGetFormFactor(volatile ZeltErRegs *pEr) {
  return static_cast<int>(field_get(EVR_FPGAVERSION_FORMFACTOR, read32(pEr->FPGAVersion)));
}

ZELT_API int EvrSetFracDiv(volatile ZeltErRegs *pEr, int fracdiv) {
  reg::write32(pEr->FracDiv, static_cast<std::uint32_t>(fracdiv));
  return static_cast<int>(read32(pEr->FracDiv));
}

ZELT_API int EvrGetFracDiv(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->FracDiv));
}

namespace {

// FIFOEvent: reading it takes the oldest event out of the FIFO, so the sweep
// leaves it alone, as a register map leaves its precious registers.
constexpr unsigned kFifoEventWord = offsetof(ZeltErRegs, FIFOEvent) / 4;

}  // namespace

ZELT_API void EvrDumpStatus(volatile ZeltErRegs *pEr) {
  const std::uint32_t st = read32(pEr->Status);
  std::printf("Status %08x ", st);
  print_bits(st, bit_names::EVR_STATUS);
  std::printf("\n");
  const std::uint32_t c = read32(pEr->Control);
  std::printf("Control %08x: ", c);
  print_bits(c, bit_names::EVR_CONTROL);
  std::printf("\n");
  const std::uint32_t f = read32(pEr->IrqFlag);
  std::printf("IRQ Flag %08x: ", f);
  print_bits(f, bit_names::EVR_IRQFLAG);
  std::printf("\n");
  std::printf("DataBufControl %08x\n", read32(pEr->DataBufControl));
}

// Rows of eight words over 0x000..0x5FF, every word read as one 32-bit
// register (the 16-bit output maps included, two entries per word), except
// FIFOEvent, shown as dashes.
ZELT_API void EvrDumpHex(volatile ZeltErRegs *pEr) {
  const volatile unsigned int *words = reinterpret_cast<const volatile unsigned int *>(pEr);
  for (unsigned row = 0; row < EVR_HEXDUMP_BYTES; row += 0x20) {
    std::printf("%08x: ", row);
    for (unsigned w = row / 4; w < row / 4 + 8; ++w) {
      if (w == kFifoEventWord)
        std::printf("-------- ");
      else
        std::printf("%08x ", read32(words[w]));
    }
    std::printf("\n");
  }
}
