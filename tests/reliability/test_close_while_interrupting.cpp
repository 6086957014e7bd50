// Closing a receiver while it interrupts. An MXC counter makes the generator
// send an event every few hundred ticks; the receiver saves each in its FIFO
// and interrupts; the handler drains the FIFO through the window for as long
// as the program says the board is open, and the program says so until
// EvrClose has returned. Round after round the boards are opened, armed, let
// run and closed, and in each round the board interrupts at the worst moment:
// an event arrives just after the window is released, before the descriptor
// is closed. No handler may run inside EvrClose then.
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>

#include "erbits.h"
#include "printed.h"
#include "sim/sim_fixture.h"

namespace {

namespace sim = zelt::sim;

constexpr int kCode = 0x42;
constexpr int kTrigger = 0;
constexpr unsigned kPeriod = 300;  // ticks between events
constexpr int kRounds = 400;

volatile ZeltErRegs *board;
int board_fd = -1;
volatile sig_atomic_t board_open = 0;
volatile sig_atomic_t closing = 0;
volatile sig_atomic_t drained = 0;
volatile sig_atomic_t ran_in_close = 0;

void drain(int) {
  if (!board_open) return;
  if (closing) ran_in_close = ran_in_close + 1;
  FIFOEvent fe;
  while (EvrGetFIFOEvent(board, &fe) == 0) drained = drained + 1;
  EvrIrqHandled(board_fd);
}

}  // namespace

// The library's release of a window passes here on its way to the simulated
// driver; once the receiver's window is gone, an event arrives.
extern "C" int munmap(void *addr, size_t len) noexcept {
  static const auto next = reinterpret_cast<int (*)(void *, size_t)>(dlsym(RTLD_NEXT, "munmap"));
  const int r = next(addr, len);
  if (closing && addr == const_cast<ZeltErRegs *>(board)) sim::inject_event(kCode);
  return r;
}

namespace {

TEST(CloseWhileInterrupting, NoHandlerRunsInsideCloseRoundAfterRound) {
  long long streamed = 0;
  drained = 0;
  ran_in_close = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    sim::reset(1);
    volatile ZeltEgRegs *eg = nullptr;
    const int gfd = EvgOpen(&eg, sim::evg_path().c_str());
    board_fd = EvrOpen(&board, sim::evr_path(0).c_str());
    ASSERT_GE(gfd, 0);
    ASSERT_GE(board_fd, 0);
    EvgEnable(eg, 1);
    EvrEnable(board, 1);
    ASSERT_EQ(EvrSetFIFOEvent(board, 0, kCode, 1), 0);
    EvrMapRamEnable(board, 0, 1);
    EvrEnableFIFO(board, 1);
    EvgSetTriggerEvent(eg, kTrigger, kCode, 1);
    EvgSetMxcTrigMap(eg, 0, kTrigger);
    EvgSetMXCPrescaler(eg, 0, kPeriod);
    EvrIrqEnable(board, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
    board_open = 1;
    EXPECT_EQ(printed([] { EvrIrqAssignHandler(board, board_fd, drain); }),
              "sigaction returned 0\n");

    // Events stream in, the last one at this very tick.
    const unsigned events = 1 + round % 5;
    sim::advance(events * kPeriod);
    streamed += events;
    closing = 1;
    EXPECT_EQ(EvrClose(board_fd), 0);
    closing = 0;
    board_open = 0;
    EXPECT_EQ(EvgClose(gfd), 0);
  }
  signal(SIGIO, SIG_IGN);
  EXPECT_EQ(ran_in_close, 0);
  EXPECT_EQ(drained, streamed);  // every streamed event, and none that came at the close
}

}  // namespace
