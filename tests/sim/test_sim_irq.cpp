// Interrupts: a receiver whose enabled flags are set sends SIGIO to the
// owner of each descriptor in asynchronous mode that is armed; sending
// disarms it until EVR_IRQ_HANDLED, and a condition still pending then
// raises again. In one thread the handler has run when the access returns.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "erbits.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

volatile sig_atomic_t signals = 0;
void count(int) { signals = signals + 1; }

// The application's way: drain the FIFO, then acknowledge.
volatile ZeltErRegs *drained_board = nullptr;
int drained_fd = -1;
volatile sig_atomic_t drained = 0;
void drain_and_ack(int) {
  FIFOEvent fe;
  while (EvrGetFIFOEvent(drained_board, &fe) == 0) drained = drained + 1;
  EvrIrqHandled(drained_fd);
}

// A handler that leaves the floating-point control its own (rounding
// toward zero), as a handler may: the interrupted program gets its own back.
volatile sig_atomic_t rounded = 0;
void round_toward_zero(int) {
  unsigned mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr |= 0x6000;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  rounded = rounded + 1;
}
unsigned mxcsr_now() {
  unsigned mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr;
}

class Interrupts : public simt::Boards {
 protected:
  void SetUp() override {
    Boards::SetUp();
    signals = 0;
    link_up();
    EvrSetFIFOEvent(er, 0, 0x7D, 1);
    EvrEnableFIFO(er, 1);
    EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  }
  void TearDown() override {
    signal(SIGIO, SIG_IGN);
    Boards::TearDown();
  }
  void arm(void (*handler)(int)) {
    testing::internal::CaptureStdout();
    EvrIrqAssignHandler(er, evr_fds[0], handler);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sigaction returned 0\n");
  }
};

}  // namespace

TEST_F(Interrupts, AssigningTheHandlerSendsOneAcknowledge) {
  EXPECT_EQ(sim::irq_acks(evr_fds[0]), 0);
  arm(count);
  EXPECT_EQ(sim::irq_acks(evr_fds[0]), 1);
  EvrIrqHandled(evr_fds[0]);
  EXPECT_EQ(sim::irq_acks(evr_fds[0]), 2);
  EXPECT_EQ(sim::irq_acks(-1), -1);
}

TEST_F(Interrupts, SigioOnceUntilAcknowledgedAndAgainWhilePending) {
  arm(count);
  EXPECT_EQ(signals, 0);
  EvgSendSWEvent(eg, 0x7D);
  EXPECT_EQ(signals, 1);
  EvgSendSWEvent(eg, 0x7D);  // disarmed: no second signal
  sim::advance(1000);
  EXPECT_EQ(signals, 1);
  EvrIrqHandled(evr_fds[0]);  // EVENT still set: raised again at once
  EXPECT_EQ(signals, 2);
  FIFOEvent fe;
  while (EvrGetFIFOEvent(er, &fe) == 0) {
  }
  EvrIrqHandled(evr_fds[0]);  // nothing pending
  EXPECT_EQ(signals, 2);
  EvgSendSWEvent(eg, 0x7D);
  EXPECT_EQ(signals, 3);
}

// The handler runs as the access that raised it leaves the model: trapped
// at first, then patched, the program's MXCSR comes back either way.
TEST_F(Interrupts, AHandlerThatChangesMxcsrLeavesTheProgramItsOwn) {
  rounded = 0;
  arm(round_toward_zero);
  const unsigned before = mxcsr_now();
  FIFOEvent fe;
  for (int i = 1; i <= 3; ++i) {
    EvgSendSWEvent(eg, 0x7D);
    const unsigned after = mxcsr_now();
    ASSERT_EQ(rounded, i);
    EXPECT_EQ(after, before) << "send " << i;
    while (EvrGetFIFOEvent(er, &fe) == 0) {
    }
    EvrIrqHandled(evr_fds[0]);
  }
}

TEST_F(Interrupts, HandlerThatDrainsAndAcknowledgesSeesEveryEvent) {
  drained_board = er;
  drained_fd = evr_fds[0];
  drained = 0;
  arm(drain_and_ack);
  for (int i = 1; i <= 100; ++i) {
    EvgSendSWEvent(eg, 0x7D);
    ASSERT_EQ(drained, i);
    sim::advance(10);
  }
}

TEST_F(Interrupts, RaisedWhileTimeAdvances) {
  arm(count);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_PULSE));
  EvrSetPulseMap(er, 0, 0x22, 1, -1, -1);
  EvrSetPulseParams(er, 1, 0, 100, 10);
  EvrSetPulseProperties(er, 1, 0, 0, 0, 1, 1);
  EvrSetPulseIrqMap(er, 1 << 1);
  EvgSendSWEvent(eg, 0x22);
  sim::advance(99);
  EXPECT_EQ(signals, 0);
  sim::advance(1);
  EXPECT_EQ(signals, 1);
}

TEST_F(Interrupts, NoSignalWithoutOwnerAsyncModeOrEnable) {
  signal(SIGIO, count);
  const int fd = evr_fds[0];
  EvgSendSWEvent(eg, 0x7D);  // descriptor neither owned nor asynchronous
  fcntl(fd, F_SETOWN, getpid());
  EXPECT_EQ(signals, 0);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_ASYNC);
  EXPECT_EQ(signals, 1);  // the pending request goes out once the descriptor can carry it
  EvrIrqHandled(fd);
  EXPECT_EQ(signals, 2);

  FIFOEvent fe;
  while (EvrGetFIFOEvent(er, &fe) == 0) {
  }
  EvrIrqHandled(fd);
  const struct {
    std::uint32_t enable;
    std::uint32_t flag;
    bool raises;
  } cases[] = {
      {EVR_IRQFLAG_EVENT, EVR_IRQFLAG_VIO, false},                         // master enable clear
      {EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT, EVR_IRQFLAG_HB, false},  // source not enabled
      {EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_HB, EVR_IRQFLAG_HB, true},
      {EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_VIO, EVR_IRQFLAG_VIO, true},
  };
  for (const auto &c : cases) {
    EvrClearIrqFlags(er, -1);
    EvrIrqEnable(er, static_cast<int>(c.enable));
    EvrIrqHandled(fd);
    const int before = signals;
    sim::set_irq_flag("evr0", c.flag);
    EXPECT_EQ(signals - before, c.raises ? 1 : 0) << std::hex << c.enable << " " << c.flag;
  }
}
