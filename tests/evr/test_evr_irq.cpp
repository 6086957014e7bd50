// Interrupt registers on a block in memory, and arming a real descriptor for
// SIGIO.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "evr_block.h"

namespace {

constexpr std::size_t IRQFLAG = 0x0008, IRQENABLE = 0x000C, PULSEIRQMAP = 0x0010;

class EvrIrq : public EvrBlock {};

void on_sigio(int) {}

// Puts SIGIO back to its default action whatever the test did.
struct SigioRestore {
  ~SigioRestore() { signal(SIGIO, SIG_DFL); }
};

}  // namespace

TEST_F(EvrIrq, WholeWordWritesAndReadBacks) {
  b.set32(IRQENABLE, 0xFFFFFFFF);
  EXPECT_EQ(EvrIrqEnable(er, 0), 0);
  EXPECT_EQ(b.get32(IRQENABLE), 0u);
  EXPECT_EQ(EvrIrqEnable(er, static_cast<int>(0x80000028)), static_cast<int>(0x80000028));
  EXPECT_EQ(b.get32(IRQENABLE), 0x80000028u);

  b.set32(IRQFLAG, 0x8000003F);
  EXPECT_EQ(EvrGetIrqFlags(er), static_cast<int>(0x8000003F));
  // Memory does not clear on one; the write itself is the whole mask.
  EXPECT_EQ(EvrClearIrqFlags(er, 0x00000001), 1);
  EXPECT_EQ(b.get32(IRQFLAG), 0x00000001u);

  for (int map : {-1, 0, 0x00010002}) {
    EXPECT_EQ(EvrSetPulseIrqMap(er, map), 0);
    EXPECT_EQ(b.get32(PULSEIRQMAP), static_cast<std::uint32_t>(map));
  }
}

TEST_F(EvrIrq, AssignHandlerArmsTheDescriptor) {
  SigioRestore restore;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_NE(fcntl(p[0], F_GETOWN), getpid());
  const int flags = fcntl(p[0], F_GETFL);
  ASSERT_EQ(flags & O_ASYNC, 0);

  const auto before = b.snapshot();
  EXPECT_EQ(printed([&] { EvrIrqAssignHandler(er, p[0], on_sigio); }), "sigaction returned 0\n");
  EXPECT_TRUE(b.snapshot() == before);  // the register block is not touched
  EXPECT_EQ(fcntl(p[0], F_GETOWN), getpid());
  EXPECT_EQ(fcntl(p[0], F_GETFL), flags | O_ASYNC);  // O_NONBLOCK survives

  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGIO, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, on_sigio);
  EXPECT_EQ(now.sa_flags & (SA_SIGINFO | SA_RESTART | SA_RESETHAND | SA_NODEFER | SA_ONSTACK), 0);
  for (int s = 1; s < NSIG; ++s) EXPECT_EQ(sigismember(&now.sa_mask, s), 0) << s;
  close(p[0]);
  close(p[1]);
}

TEST_F(EvrIrq, AssignHandlerOnAClosedDescriptorStillRuns) {
  SigioRestore restore;
  // Far above the descriptors that capturing stdout opens.
  const int fd = 1000;
  ASSERT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(printed([&] { EvrIrqAssignHandler(er, fd, on_sigio); }), "sigaction returned 0\n");
  EvrIrqHandled(fd);  // an unanswered request is not reported
}
