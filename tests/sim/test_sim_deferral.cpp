// The application's signal handlers and the model: a handler whose signal
// arrives while its thread is inside the model waits until the thread
// leaves, then runs as the kernel would have run it. Built from the
// simulator's signal sources alone, so that the test can stand inside the
// model without a board.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "fault_on_purpose.h"
#include "host/signals/actions.h"
#include "host/signals/signals.h"

namespace signals = zelt::sim::signals;
namespace actions = zelt::sim::actions;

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

// What the held handlers saw, in the order they ran.
std::vector<std::string> seen;
void note(int sig, siginfo_t *si, void *) {
  std::string what = sig == SIGUSR1 ? "usr1" : sig == SIGUSR2 ? "usr2" : "rt";
  if (sig >= SIGRTMIN) what += std::to_string(si->si_value.sival_int);
  seen.push_back(what);
}
// SIGUSR1's handler makes a stay of its own, which holds SIGUSR2.
void usr1_inside(int sig, siginfo_t *si, void *ctx) {
  note(sig, si, ctx);
  signals::enter();
  raise(SIGUSR2);
  seen.push_back("usr1 leaves");
  signals::leave();
  seen.push_back("usr1 done");
}

// The simulator's own SIGSEGV handler, for a fault that is no board access.
void owner(int sig, siginfo_t *si, void *ctx) { actions::pass_on(sig, si, ctx); }

volatile sig_atomic_t segv_code = 0, segv_pid = 0;
void on_sent_segv(int, siginfo_t *si, void *) {
  segv_code = si->si_code;
  segv_pid = si->si_pid;
}

void install_info(int sig, void (*h)(int, siginfo_t *, void *)) {
  struct sigaction a = {};
  a.sa_sigaction = h;
  a.sa_flags = SA_SIGINFO;
  sigemptyset(&a.sa_mask);
  ASSERT_EQ(sigaction(sig, &a, nullptr), 0);
}

void queue(int sig, int value) {
  union sigval v;
  v.sival_int = value;
  ASSERT_EQ(sigqueue(getpid(), sig, v), 0);
}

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
    seen.clear();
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

TEST_F(Deferral, ABadSignalNumberIsRefusedAsTheCLibraryRefusesIt) {
  struct sigaction a = {}, old = {};
  a.sa_handler = on_usr1;
  for (int sig : {0, -1, NSIG, NSIG + 1, SIGKILL, SIGSTOP}) {
    errno = 0;
    EXPECT_EQ(sigaction(sig, &a, &old), -1) << sig;
    EXPECT_EQ(errno, EINVAL) << sig;
    errno = 0;
    EXPECT_EQ(signal(sig, on_usr2), SIG_ERR) << sig;
    EXPECT_EQ(errno, EINVAL) << sig;
  }
  for (int sig : {0, NSIG}) EXPECT_EQ(sigaction(sig, nullptr, &old), -1) << sig;
}

// The program's SIG_IGN and SIG_DFL reach the kernel: an ignored signal is
// lost, outside the model or in it, and the default action is taken.
TEST_F(Deferral, IgnoredAndDefaultSignalsActAsTheProgramSaid) {
  struct Case {
    sighandler_t action;
    bool inside;
  };
  for (const Case c :
       {Case{SIG_IGN, false}, Case{SIG_IGN, true}, Case{SIG_DFL, false}, Case{SIG_DFL, true}}) {
    const auto run = [&] {
      signal(SIGUSR1, on_usr1);
      signal(SIGUSR1, c.action);
      if (c.inside) signals::enter();
      raise(SIGUSR1);
      if (c.inside) signals::leave();
      _exit(usr1);
    };
    if (c.action == SIG_IGN)
      EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << c.inside;
    else
      EXPECT_EXIT(run(), testing::KilledBySignal(SIGUSR1), "") << c.inside;
  }
}

// signal() as the C library has it: an interrupted read goes on.
TEST_F(Deferral, ASignalInstalledBySignalRestartsTheCallItInterrupts) {
  signal(SIGUSR1, on_usr1);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<pid_t> tid{0};
  ssize_t got = 0;
  std::thread reader([&] {
    char c;
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    got = read(fds[0], &c, 1);
  });
  // Until the reader sleeps in read() (its state in /proc is S).
  while (tid == 0) std::this_thread::yield();
  const std::string stat = "/proc/self/task/" + std::to_string(tid.load()) + "/stat";
  for (char state = 0; state != 'S';) {
    FILE *f = std::fopen(stat.c_str(), "r");
    ASSERT_NE(f, nullptr);
    if (std::fscanf(f, "%*d (%*[^)]) %c", &state) != 1) state = 0;
    std::fclose(f);
  }
  pthread_kill(reader.native_handle(), SIGUSR1);
  while (usr1 == 0) std::this_thread::yield();
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  reader.join();
  EXPECT_EQ(got, 1);
  close(fds[0]);
  close(fds[1]);
}

// The simulator owns SIGSEGV for the board windows; a SIGSEGV another
// process sends is no fault of the thread: held inside the model like any
// signal, ignored or fatal as the program said.
TEST_F(Deferral, ASentSigsegvIsHeldInsideTheModelAndRunsWithItsSiginfo) {
  install_info(SIGSEGV, on_sent_segv);
  actions::own(SIGSEGV, owner);
  segv_code = 1;
  signals::enter();
  ASSERT_EQ(kill(getpid(), SIGSEGV), 0);
  EXPECT_EQ(segv_code, 1);  // held, not run
  signals::leave();
  EXPECT_EQ(segv_code, SI_USER);
  EXPECT_EQ(segv_pid, getpid());
  install(SIGSEGV, fault_on_purpose::handler, SA_NODEFER);
  fault_on_purpose::make();  // the thread's own fault still reaches the program's handler
  EXPECT_EQ(fault_on_purpose::caught, 1);
  const auto sent = [](sighandler_t action) {
    actions::own(SIGSEGV, owner);
    signal(SIGSEGV, action);
    kill(getpid(), SIGSEGV);
    _exit(0);
  };
  EXPECT_EXIT(sent(SIG_IGN), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(sent(SIG_DFL), testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(Deferral, AsManyRealTimeSignalsAreHeldAsThereIsRoomForInTheOrderTheyCame) {
  install_info(SIGRTMIN, note);
  signals::enter();
  for (int i = 0; i <= signals::kHeldSignals; ++i) queue(SIGRTMIN, i);
  signals::leave();
  std::vector<std::string> want;
  for (int i = 0; i < signals::kHeldSignals; ++i) want.push_back("rt" + std::to_string(i));
  EXPECT_EQ(seen, want);
}

// A held handler's own stay runs what it held itself, at once, and leaves
// the outer stay's to run after it, in order.
TEST_F(Deferral, AStayInsideAHeldHandlerRunsOnlyWhatItHeld) {
  install_info(SIGUSR1, usr1_inside);
  install_info(SIGUSR2, note);
  install_info(SIGRTMIN, note);
  signals::enter();
  raise(SIGUSR1);
  queue(SIGRTMIN, 1);
  queue(SIGRTMIN, 2);
  signals::leave();
  EXPECT_EQ(seen,
            (std::vector<std::string>{"usr1", "usr1 leaves", "usr2", "usr1 done", "rt1", "rt2"}));
}
