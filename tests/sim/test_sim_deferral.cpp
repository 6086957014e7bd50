// The application's signal handlers and the model: a handler whose signal
// arrives while its thread is inside the model waits until the thread
// leaves, then runs as the kernel would have run it. Built from the
// simulator's signal sources alone, so that the test can stand inside the
// model without a board.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>

#include "fault_on_purpose.h"
#include "host/signals/signals.h"

namespace signals = zelt::sim::signals;

namespace {

volatile sig_atomic_t usr1 = 0, usr2 = 0, rt = 0;
volatile sig_atomic_t mask_had_usr1 = 0, mask_had_term = 0;

void on_usr1(int) {
  usr1 = usr1 + 1;
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  mask_had_usr1 = sigismember(&now, SIGUSR1);
  mask_had_term = sigismember(&now, SIGTERM);
  errno = EINTR;
}
void on_usr2(int) { usr2 = usr2 + 1; }
void on_rt(int, siginfo_t *, void *ctx) { rt = rt + (ctx != nullptr); }

void install(int sig, void (*h)(int), int flags, int blocked = 0) {
  struct sigaction a = {};
  a.sa_handler = h;
  a.sa_flags = flags;
  sigemptyset(&a.sa_mask);
  if (blocked) sigaddset(&a.sa_mask, blocked);
  ASSERT_EQ(sigaction(sig, &a, nullptr), 0);
}

class Deferral : public ::testing::Test {
 protected:
  void SetUp() override {
    usr1 = 0;
    usr2 = 0;
    rt = 0;
    mask_had_usr1 = 0;
    mask_had_term = 0;
  }
  void TearDown() override {
    for (int sig : {SIGUSR1, SIGUSR2, SIGRTMIN, SIGSEGV}) signal(sig, SIG_DFL);
  }
};

}  // namespace

TEST_F(Deferral, AHandlerArrivingInsideRunsAsTheThreadLeavesUnderItsOwnMask) {
  install(SIGUSR1, on_usr1, 0, SIGTERM);
  raise(SIGUSR1);  // outside: at once
  EXPECT_EQ(usr1, 1);
  signals::enter();
  raise(SIGUSR1);
  EXPECT_EQ(usr1, 1);
  errno = 1234;  // the model's result for its caller
  signals::leave();
  EXPECT_EQ(usr1, 2);
  EXPECT_EQ(errno, 1234);
  EXPECT_TRUE(mask_had_usr1);
  EXPECT_TRUE(mask_had_term);
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  EXPECT_FALSE(sigismember(&now, SIGUSR1) || sigismember(&now, SIGTERM));
}

TEST_F(Deferral, AStandardSignalIsHeldOnceARealTimeSignalEachTime) {
  install(SIGUSR2, on_usr2, 0);
  struct sigaction a = {};
  a.sa_sigaction = on_rt;
  a.sa_flags = SA_SIGINFO;
  ASSERT_EQ(sigaction(SIGRTMIN, &a, nullptr), 0);
  signals::enter();
  for (int i = 0; i < 3; ++i) {
    raise(SIGUSR2);
    raise(SIGRTMIN);
  }
  signals::leave();
  EXPECT_EQ(usr2, 1);
  EXPECT_EQ(rt, 3);  // each with a context
}

TEST_F(Deferral, OneShotHandlerIsResetAsItsSignalArrives) {
  install(SIGUSR2, on_usr2, SA_RESETHAND);
  signals::enter();
  raise(SIGUSR2);
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGUSR2, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  signals::leave();
  EXPECT_EQ(usr2, 1);
}

TEST_F(Deferral, AFaultOfTheThreadItselfIsNeverHeld) {
  install(SIGSEGV, fault_on_purpose::handler, SA_NODEFER);
  signals::enter();
  fault_on_purpose::make();
  EXPECT_EQ(fault_on_purpose::caught, 1);
  signals::leave();
  EXPECT_EQ(fault_on_purpose::caught, 1);
}

TEST_F(Deferral, SigactionAndSignalReturnWhatTheApplicationInstalled) {
  struct sigaction a = {}, got = {};
  a.sa_handler = on_usr1;
  a.sa_flags = SA_RESTART | SA_NODEFER;
  sigemptyset(&a.sa_mask);
  sigaddset(&a.sa_mask, SIGINT);
  sigaddset(&a.sa_mask, SIGTERM);
  ASSERT_EQ(sigaction(SIGUSR1, &a, nullptr), 0);
  ASSERT_EQ(sigaction(SIGUSR1, nullptr, &got), 0);
  EXPECT_EQ(got.sa_handler, on_usr1);
  EXPECT_EQ(got.sa_flags, a.sa_flags);
  for (int sig = 1; sig < NSIG; ++sig)
    EXPECT_EQ(sigismember(&got.sa_mask, sig), sigismember(&a.sa_mask, sig)) << sig;
  EXPECT_EQ(signal(SIGUSR2, on_usr2), SIG_DFL);
  EXPECT_EQ(signal(SIGUSR2, SIG_IGN), on_usr2);
  EXPECT_EQ(signal(SIGUSR2, SIG_DFL), SIG_IGN);
  errno = 0;
  EXPECT_EQ(sigaction(SIGKILL, &a, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(signal(0, on_usr2), SIG_ERR);
}
