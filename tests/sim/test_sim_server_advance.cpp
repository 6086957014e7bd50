// Long runs of board time: an advance costs what happens in it (a mains
// that drives nothing sleeps, and is where it would be when it matters
// again), and a shared system's advance runs in steps: status answers
// meanwhile, and it can be called off or stopped, leaving the system whole
// at the tick it reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "egbits.h"
#include "fifo_arrivals.h"
#include "shared_program.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;
using namespace shared_bench;

constexpr std::uint64_t kMains = sim::TICKS_PER_SECOND / 50;
constexpr std::uint64_t kFar = std::uint64_t{1} << 62;

// A watchdog: a test whose run would take days fails instead.
struct Deadline {
  explicit Deadline(unsigned s) { alarm(s); }
  ~Deadline() { alarm(0); }
};

// What a receiver's FIFO shows of a record at tick t: its seconds counter
// has 32 bits.
std::uint64_t as_recorded(std::uint64_t t) {
  const std::uint64_t s = t / sim::TICKS_PER_SECOND, low = t % sim::TICKS_PER_SECOND;
  return (s & 0xFFFFFFFFu) * sim::TICKS_PER_SECOND + low;
}

class LongAdvance : public simt::Boards {
 protected:
  void SetUp() override {
    simt::Boards::SetUp();
    receive();
  }
  // The generator on; the receiver keeps code 0x40 in its FIFO.
  void receive() {
    link_up();
    EvrSetFIFOEvent(er, 0, 0x40, 1);
    EvrEnableFIFO(er, 1);
  }
};

// Sources that send nothing cost nothing: a mains mapped onto a disabled
// trigger event, an MXC counter likewise. Enabled after 2^62 ticks, each
// fires on the period counted from its start.
TEST_F(LongAdvance, AnIdleSystemRunsTwoToTheSixtyTwoTicksAtOnce) {
  Deadline d(20);
  constexpr std::uint64_t kPrescaler = 1000003;
  EvrSetFIFOEvent(er, 0, 0x41, 1);
  EvgSetTriggerEvent(eg, 0, 0x40, 0);
  EvgSetTriggerEvent(eg, 1, 0x41, 0);
  EvgSetACMap(eg, 0);
  EvgSetMXCPrescaler(eg, 3, kPrescaler);
  EvgSetMxcTrigMap(eg, 3, 1);
  sim::advance(kFar);
  EXPECT_EQ(sim::now(), kFar);
  EvgSetTriggerEvent(eg, 0, 0x40, 1);
  EvgSetTriggerEvent(eg, 1, 0x41, 1);
  sim::advance(kMains);
  std::vector<Arrival> expected = {{0x40, as_recorded((kFar / kMains + 1) * kMains)}};
  for (std::uint64_t t = (kFar / kPrescaler + 1) * kPrescaler; t <= kFar + kMains; t += kPrescaler)
    expected.push_back({0x41, as_recorded(t)});
  std::sort(expected.begin(), expected.end(),
            [](const Arrival &x, const Arrival &y) { return x.tick < y.tick; });
  EXPECT_EQ(fifo_arrivals(er), expected);
}

// A mains that slept is where a mains followed all along would be: the
// divider's count, the pulses on their way, MXC 7's firings, across
// changes made while it slept.
struct Sleeper {
  const char *what;
  int bypass, sync, div, delay;
  std::uint32_t mxc7;  // prescaler of MXC counter 7
  std::uint64_t idle;  // ticks before it matters
  std::function<void(volatile ZeltEgRegs *)> meanwhile;
};

class AsleepOrFollowed : public LongAdvance, public ::testing::WithParamInterface<Sleeper> {
 protected:
  // The arrivals from the moment the mains matters, its trigger event
  // enabled; followed: stepped all along, since a waveform is recorded.
  std::vector<Arrival> run(bool followed) {
    const Sleeper &c = GetParam();
    close_all();
    open_all(1);
    receive();
    const std::string vcd = testing::TempDir() + "asleep-" + std::to_string(getpid()) + ".vcd";
    if (followed) sim::vcd::start(vcd);
    sim::set_ac_frequency(1000);  // periods of 125000 ticks
    EvgSetACInput(eg, c.bypass, c.sync, c.div, c.delay);
    EvgSetMXCPrescaler(eg, 7, c.mxc7);
    EvgSetTriggerEvent(eg, 0, 0x40, 0);
    EvgSetACMap(eg, 0);
    sim::advance(c.idle / 2);
    if (c.meanwhile) c.meanwhile(eg);
    sim::advance(c.idle - c.idle / 2);
    EvgSetTriggerEvent(eg, 0, 0x40, 1);
    sim::advance(6 * 125000 + 255 * sim::AC_DELAY_TICKS + c.mxc7);
    if (followed) sim::vcd::stop();
    std::remove(vcd.c_str());
    return fifo_arrivals(er);
  }
};

TEST_P(AsleepOrFollowed, ArriveAlike) {
  const std::vector<Arrival> followed = run(true), asleep = run(false);
  EXPECT_FALSE(followed.empty());
  EXPECT_EQ(asleep, followed);
}

INSTANTIATE_TEST_SUITE_P(
    Mains, AsleepOrFollowed,
    ::testing::Values(Sleeper{"Plain", 0, 0, 1, 0, 0, 300000, nullptr},
                      Sleeper{"DividedAndDelayedPastAPeriod", 0, 0, 3, 255, 0, 1000000, nullptr},
                      Sleeper{"Bypassed", 1, 0, 2, 9, 0, 1000000, nullptr},
                      Sleeper{"SynchronisedWithMxc7", 0, 1, 1, 1, 40000, 1000000, nullptr},
                      Sleeper{"SynchronisedWithASlowMxc7", 0, 1, 2, 3, 310000, 1000000, nullptr},
                      Sleeper{"DividerChangedAsleep", 0, 0, 2, 200, 0, 1100000,
                              [](volatile ZeltEgRegs *eg) { EvgSetACInput(eg, 0, 0, 5, 200); }},
                      Sleeper{"Mxc7ChangedAsleep", 0, 1, 1, 2, 90000, 1100000,
                              [](volatile ZeltEgRegs *eg) { EvgSetMXCPrescaler(eg, 7, 30000); }},
                      Sleeper{"FrequencyChangedAsleep", 0, 0, 2, 100, 0, 1100000,
                              [](volatile ZeltEgRegs *) { sim::set_ac_frequency(700); }}),
    [](const ::testing::TestParamInfo<Sleeper> &i) { return std::string(i.param.what); });

// A shared system of manual time: 2^62 ticks at once, status answers after.
class SharedAdvance : public SharedSystem {
 protected:
  void TearDown() override {
    sim::reset();  // boards of this process's own again
    SharedSystem::TearDown();
  }
  // A system whose MXC counter 0 sends an event every tick from now on.
  std::string busy() {
    const std::string sys = start(options(1, true));
    shared::attach(sys);
    volatile ZeltEgRegs *eg;
    const int fd = EvgOpen(&eg, sim::evg_path().c_str());
    EXPECT_GE(fd, 0);
    EvgEnable(eg, 1);
    EvgSetTriggerEvent(eg, 0, 0x40, 1);
    EvgSetMxcTrigMap(eg, 0, 0);  // onto trigger event 0
    EvgSetMXCPrescaler(eg, 0, 1);
    EvgClose(fd);
    return sys;
  }
  // `zelt-sim advance TICKS --name SYS`, started (its pid; -1 if it could not be).
  static pid_t command_advance(const std::string &sys, std::uint64_t ticks,
                               const posix_spawn_file_actions_t *fa) {
    std::vector<std::string> args = {ZELT_SIM_COMMAND, "advance", std::to_string(ticks), "--name",
                                     sys};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    return posix_spawn(&pid, ZELT_SIM_COMMAND, fa, nullptr, argv.data(), environ) == 0 ? pid : -1;
  }
  static std::uint64_t sent(const std::string &status) {
    const std::size_t at = status.find("evg0  /dev/zelt-sim/evg0  ");
    return std::stoull(status.substr(at + 26));
  }
  static std::uint64_t board_time(const std::string &status) {
    return std::stoull(status.substr(status.find("board time: ") + 12));
  }
};

// The same, with the program attached to the system (it runs the advance
// itself) and through the server (a program that is not attached).
class SharedAdvanceBoth : public SharedAdvance, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Runs, SharedAdvanceBoth, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return std::string(i.param ? "Attached" : "ThroughTheServer");
                         });

TEST_F(SharedAdvance, AnIdleSystemRunsTwoToTheSixtyTwoTicksAtOnce) {
  Deadline d(20);
  const std::string sys = start(options(1, true));
  EXPECT_EQ(shared::advance(sys, kFar), kFar);
  EXPECT_NE(shared::status(sys).find("board time: 4611686018427387904 ticks"), std::string::npos);
}

// Set by a SIGUSR1 handler, as the advance's own thread takes the signal.
volatile std::sig_atomic_t called_off = 0;
void call_off(int) { called_off = 1; }

// A program attached to the system advances it itself: refused in the
// server's words, and moving the time every process sees.
TEST_F(SharedAdvance, AnAttachedProgramAdvancesItAsTheServerWould) {
  const std::string wall = start(options(1, false));
  shared::attach(wall);
  const auto refused = [](const std::string &sys, std::uint64_t ticks) {
    try {
      shared::advance(sys, ticks);
    } catch (const std::runtime_error &e) {
      return std::string(e.what());
    }
    return std::string("no refusal");
  };
  EXPECT_EQ(refused(wall, 1),
            "zelt-sim: the system runs with the wall clock; start it with --manual-time");
  const std::string sys = start(options(1, true));
  shared::attach(sys);
  EXPECT_EQ(shared::advance(sys, 1000), 1000u);
  EXPECT_EQ(shared::advance(sys, ~std::uint64_t{0} - 2000), ~std::uint64_t{0} - 2000);
  EXPECT_EQ(refused(sys, 1001), "zelt-sim: TICKS 1001 is too many: at board time " +
                                    std::to_string(~std::uint64_t{0} - 1000) +
                                    ", 1000 more at most");
  EXPECT_NE(shared::status(sys).find("board time: " + std::to_string(~std::uint64_t{0} - 1000)),
            std::string::npos);
}

// Advances of several programs run one after the other, whether a program
// runs its own (attached) or its server runs it (zelt-sim advance).
TEST_F(SharedAdvance, AdvancesRunOneAfterTheOther) {
  constexpr std::uint64_t kTicks = 300000;
  const std::string sys = busy();
  const std::uint64_t t0 = board_time(shared::status(sys));
  std::uint64_t here = 0;
  std::thread attached([&] { here = shared::advance(sys, kTicks); });
  const pid_t pid = command_advance(sys, kTicks, nullptr);
  ASSERT_GT(pid, 0);
  int status = 0;
  waitpid(pid, &status, 0);
  attached.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(here, kTicks);
  const std::string after = shared::status(sys);
  EXPECT_EQ(board_time(after), t0 + 2 * kTicks);
  EXPECT_EQ(sent(after), 2 * kTicks);
}

// Called off midway, an advance stands at a whole tick: every event of the
// ticks it ran was sent, and the next advance goes on from there. Status
// answers while it runs. Attached, the program runs it; else its server.
TEST_P(SharedAdvanceBoth, CalledOffItLeavesTheSystemWholeWhereItGot) {
  const bool attached = GetParam();
  const std::string sys = busy();
  if (!attached) sim::reset();
  const std::uint64_t t0 = board_time(shared::status(sys));
  struct sigaction sa = {}, was = {};
  sa.sa_handler = call_off;
  called_off = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &was), 0);
  std::uint64_t done = 0;
  std::thread advance([&] { done = shared::advance(sys, kFar, &called_off); });
  std::string during;
  while ((during = shared::status(sys)).find(" done\n") == std::string::npos ||
         board_time(during) == t0) {
  }
  EXPECT_NE(during.find("advance: 4611686018427387904 ticks for pid " + std::to_string(getpid())),
            std::string::npos)
      << during;
  pthread_kill(advance.native_handle(), SIGUSR1);  // in the advancing thread
  advance.join();
  sigaction(SIGUSR1, &was, nullptr);
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, kFar);
  const std::string after = shared::status(sys);
  EXPECT_EQ(board_time(after), t0 + done);
  EXPECT_EQ(sent(after), done);  // one event a tick, each one sent
  EXPECT_EQ(after.find("advance:"), std::string::npos);
  EXPECT_EQ(shared::advance(sys, 1000), 1000u);
  EXPECT_EQ(sent(shared::status(sys)), done + 1000);
}

// Ctrl-C calls zelt-sim advance off: it says how far it got and exits 130.
TEST_F(SharedAdvance, CtrlCCallsTheCommandOff) {
  const std::string sys = busy();
  const std::string err = testing::TempDir() + "advance-err-" + std::to_string(getpid());
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const pid_t pid = command_advance(sys, kFar, &fa);
  ASSERT_GT(pid, 0);
  posix_spawn_file_actions_destroy(&fa);
  while (shared::status(sys).find(" done\n") == std::string::npos) {
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  std::ifstream in(err);
  std::string said;
  std::getline(in, said);
  EXPECT_EQ(said.rfind("zelt-sim: advance called off after ", 0), 0u) << said;
  EXPECT_NE(said.find(" of 4611686018427387904 ticks"), std::string::npos) << said;
  EXPECT_EQ(shared::status(sys).find("advance:"), std::string::npos);
  std::remove(err.c_str());
}

// SIGTERM stops the server within an advance: the advance says how far it
// got, and nothing of the system is left behind.
TEST_P(SharedAdvanceBoth, SigtermStopsTheServerWithinAnAdvance) {
  const bool attached = GetParam();
  const std::string sys = busy();
  if (!attached) sim::reset();
  const pid_t server = server_pid(sys);
  std::string why;
  std::thread advance([&] {
    try {
      shared::advance(sys, kFar);
    } catch (const std::runtime_error &e) {
      why = e.what();
    }
  });
  while (shared::status(sys).find(" done\n") == std::string::npos) {
  }
  ASSERT_EQ(kill(server, SIGTERM), 0);
  advance.join();
  EXPECT_NE(why.find("the system was stopped at board time "), std::string::npos) << why;
  EXPECT_NE(why.find(" of 4611686018427387904 ticks"), std::string::npos) << why;
  EXPECT_FALSE(shared::running(sys));
  // The advance is told as the boards go; the server then removes its
  // files (waited for, 10 s at most).
  const std::string lock_file = systems_folder() + "/" + sys + ".lock";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat st;
  while (stat(lock_file.c_str(), &st) == 0 && std::chrono::steady_clock::now() < deadline)
    sched_yield();
  EXPECT_NE(stat(lock_file.c_str(), &st), 0);
}

}  // namespace
