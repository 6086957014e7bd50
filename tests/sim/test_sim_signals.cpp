// Signal handlers of the application that touch the boards, while the
// program's main thread keeps the model busy: an interrupt handler that
// drains the FIFO, a storm of timer signals. Neither may deadlock, lose an
// access or run one twice. And the simulator's own SIGSEGV handler keeps
// serving the boards when the application installs its own.
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "erbits.h"
#include "fault_on_purpose.h"
#include "printed.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

constexpr long kBound = 50'000'000;  // hammering stops here at the latest: a test fails, not hangs

volatile ZeltErRegs *board = nullptr;
int board_fd = -1;
std::atomic<int> drained{0}, ticks{0};

void drain(int) {
  FIFOEvent fe;
  while (EvrGetFIFOEvent(board, &fe) == 0) drained.fetch_add(1);
  EvrIrqHandled(board_fd);
}

volatile sig_atomic_t traps = 0;
void on_trap(int) { traps = traps + 1; }
void stray_int3() { __asm__ volatile("int3"); }

std::atomic<int> looks{0};
void take_one_or_look(int) {
  FIFOEvent fe;
  if (looks.fetch_add(1) % 2)
    EvrGetFIFOEvent(board, &fe);
  else
    (void)board->FIFOTimestamp;
}

void tick(int) {
  EvrGetFormFactor(board);
  ticks.fetch_add(1);
}

// A deadlock stops the program within a minute instead of hanging the run.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_BLOCK, &all, nullptr);
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) {
            std::fputs("deadlock: the test did not finish within a minute\n", stderr);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

class Signals : public simt::Boards {
 protected:
  void TearDown() override {
    Boards::TearDown();
    watchdog.reset();
  }
  void SetUp() override {
    watchdog.emplace();
    Boards::SetUp();
    board = er;
    board_fd = evr_fds[0];
    drained = 0;
    ticks = 0;
  }
  std::optional<Watchdog> watchdog;
};

}  // namespace

TEST_F(Signals, SigioHandlerDrainsTheFifoWhileTheMainThreadHammersTheBoard) {
  constexpr int kEvents = 300;
  link_up();
  EvrSetFIFOEvent(er, 0, 0x7D, 1);
  EvrEnableFIFO(er, 1);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  printed([&] { EvrIrqAssignHandler(er, board_fd, drain); });
  // Events arrive from another thread, one at a time, each once the
  // handler has taken the one before; its SIGIO reaches the main thread.
  std::thread source([] {
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    pthread_sigmask(SIG_BLOCK, &io, nullptr);
    for (int i = 0; i < kEvents; ++i) {
      sim::inject_event(0x7D);
      for (long spin = 0; drained.load() <= i && spin < kBound; ++spin) std::this_thread::yield();
    }
  });
  long reads = 0;
  while (drained.load() < kEvents && reads < kBound) {
    EvrGetTimestampCounter(er);
    ++reads;
  }
  source.join();
  signal(SIGIO, SIG_IGN);
  EXPECT_EQ(drained.load(), kEvents);
  EXPECT_EQ(sim::trace::at(0x078, "evr0").size(), static_cast<std::size_t>(kEvents));  // codes
  EXPECT_EQ(sim::trace::at(0x064, "evr0").size(), static_cast<std::size_t>(reads));    // counter
}

// The main thread and a timer's handler, which interrupts it anywhere (in
// the middle of taking a record out, say), drain one FIFO; the handler
// takes a record out, or reads the latched timestamp. Each record is taken
// out once, and the trace keeps every read in the order it happened: a
// latched timestamp is that of the record taken out last before it (the
// source sends a record each tick, so record n's timestamp is the first's
// plus n; a read that finds the FIFO empty shows the last code again).
TEST_F(Signals, RecordsTakenOutByTheProgramAndItsHandlerInTraceOrder) {
  constexpr int kCodes = 0x6F, kRounds = 20;
  link_up();
  for (int code = 1; code <= kCodes; ++code) EvrSetFIFOEvent(er, 0, code, 1);
  EvrEnableFIFO(er, 1);
  signal(SIGALRM, take_one_or_look);
  const itimerval every = {{0, 20}, {0, 20}}, off = {};
  setitimer(ITIMER_REAL, &every, nullptr);
  std::atomic<bool> sent{false};
  std::thread source([&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    for (int round = 0; round < kRounds; ++round) {
      for (int code = 1; code <= kCodes; ++code) {
        sim::inject_event(static_cast<std::uint8_t>(code));
        sim::advance(1);
      }
      for (long spin = 0; (EvrGetIrqFlags(er) & EVR_IRQFLAG_EVENT) && spin < kBound; ++spin)
        std::this_thread::yield();
    }
    sent = true;
  });
  FIFOEvent fe;
  for (long reads = 0; (!sent || (EvrGetIrqFlags(er) & EVR_IRQFLAG_EVENT)) && reads < kBound;
       ++reads)
    EvrGetFIFOEvent(er, &fe);
  source.join();
  setitimer(ITIMER_REAL, &off, nullptr);
  signal(SIGALRM, SIG_IGN);
  EXPECT_GT(looks.load(), 0);
  std::vector<std::uint32_t> taken;
  std::int64_t first = -1;
  for (const sim::Access &a : sim::trace::list()) {
    if (a.board != "evr0" || a.dir != sim::Dir::Read) continue;
    if (a.offset == 0x078 && (taken.empty() || a.value != taken.back())) taken.push_back(a.value);
    if (a.offset != 0x074 || taken.empty()) continue;
    const auto pops = static_cast<std::int64_t>(taken.size());
    if (first < 0) first = a.value - (pops - 1);
    ASSERT_EQ(a.value - first, pops - 1) << "a latched timestamp out of the trace's order";
  }
  std::vector<std::uint32_t> sent_codes;
  for (int round = 0; round < kRounds; ++round)
    for (std::uint32_t code = 1; code <= kCodes; ++code) sent_codes.push_back(code);
  EXPECT_EQ(taken, sent_codes);
  EXPECT_EQ(sim::fifo_dropped(0), 0u);
}

TEST_F(Signals, TimerSignalStormWhileTheMainThreadHammersTheBoard) {
  constexpr int kTicks = 2000;
  signal(SIGALRM, tick);
  const itimerval every = {{0, 20}, {0, 20}}, off = {};
  setitimer(ITIMER_REAL, &every, nullptr);
  long reads = 0;
  while (ticks.load() < kTicks && reads < kBound) {
    EvrGetTimestampCounter(er);
    ++reads;
  }
  setitimer(ITIMER_REAL, &off, nullptr);
  signal(SIGALRM, SIG_IGN);
  const int handled = ticks.load();
  EXPECT_GE(handled, kTicks);
  EXPECT_EQ(sim::trace::at(0x02C, "evr0").size(),
            static_cast<std::size_t>(handled));  // FPGAVersion
  EXPECT_EQ(sim::trace::at(0x064, "evr0").size(), static_cast<std::size_t>(reads));
}

TEST_F(Signals, TheApplicationsSegvHandlerSeesOnlyFaultsThatAreNotBoardAccesses) {
  struct sigaction a = {}, got = {}, before = {};
  a.sa_handler = fault_on_purpose::handler;
  a.sa_flags = SA_NODEFER;
  sigemptyset(&a.sa_mask);
  sigaddset(&a.sa_mask, SIGUSR1);
  ASSERT_EQ(sigaction(SIGSEGV, &a, &before), 0);
  ASSERT_EQ(sigaction(SIGSEGV, nullptr, &got), 0);
  EXPECT_EQ(got.sa_handler, fault_on_purpose::handler);
  EXPECT_EQ(got.sa_flags, SA_NODEFER);
  EXPECT_TRUE(sigismember(&got.sa_mask, SIGUSR1));
  EvrEnable(er, 1);  // board accesses still served
  EXPECT_NE(EvrGetEnable(er), 0);
  fault_on_purpose::make();
  EXPECT_EQ(fault_on_purpose::caught, 1);
  sigaction(SIGSEGV, &before, nullptr);
}

// A SIGSEGV that a process sends is no fault of an access, whatever its
// siginfo holds: it goes to the program's handler even when its address
// field names a board's window.
volatile sig_atomic_t sent_segv = 0;
void on_sent_segv(int) { sent_segv = sent_segv + 1; }

TEST_F(Signals, ASentSegvNamingAWindowGoesToTheProgram) {
  struct sigaction a = {}, before = {};
  a.sa_handler = on_sent_segv;
  sigemptyset(&a.sa_mask);
  ASSERT_EQ(sigaction(SIGSEGV, &a, &before), 0);
  siginfo_t si = {};
  si.si_signo = SIGSEGV;
  si.si_code = SI_QUEUE;
  si.si_addr = const_cast<unsigned int *>(&er->Control);
  ASSERT_EQ(syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGSEGV, &si), 0);
  EXPECT_EQ(sent_segv, 1);
  sigaction(SIGSEGV, &before, nullptr);
  EvrEnable(er, 1);  // board accesses still served
  EXPECT_NE(EvrGetEnable(er), 0);
}

// SIGTRAP is the simulator's while it rewrites code; a trap instruction that
// is not its own goes to the program's action: a one-shot handler once, then
// the default action, which ends the program.
TEST_F(Signals, AStrayTrapGoesToTheProgramsOneShotHandlerThenToTheDefault) {
  EXPECT_EXIT(
      {
        signal(SIGTRAP, SIG_DFL);
        stray_int3();
        _exit(0);
      },
      testing::KilledBySignal(SIGTRAP), "");
  struct sigaction a = {}, now = {};
  a.sa_handler = on_trap;
  a.sa_flags = SA_RESETHAND;
  sigemptyset(&a.sa_mask);
  ASSERT_EQ(sigaction(SIGTRAP, &a, nullptr), 0);
  traps = 0;
  stray_int3();
  EXPECT_EQ(traps, 1);
  ASSERT_EQ(sigaction(SIGTRAP, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  EXPECT_EXIT(
      {
        stray_int3();
        _exit(0);
      },
      testing::KilledBySignal(SIGTRAP), "");
  EXPECT_EQ(traps, 1);
  EvrEnable(er, 1);  // board accesses still served
  EXPECT_NE(EvrGetEnable(er), 0);
}
