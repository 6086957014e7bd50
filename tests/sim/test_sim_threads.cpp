// Threads of one program that meet at the library's code the process has
// not run yet, as a control program's scan, interrupt and poller threads
// do: each run is a fresh process (tests/sim/threads_meet.c) with the
// simulator preloaded, patched and with ZELT_SIM_PATCH=0, on private boards
// and on a shared system; run many times, since a race shows only in some.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tools/run_tool.h"

namespace {

using tools_test::Result;
using tools_test::run;

constexpr int kReceivers = 8;

// Boards of each process alone, or one shared system (manual time, so
// that nothing runs behind the programs' backs) for the whole case.
class System {
 public:
  explicit System(bool shared) : shared_(shared) {
    if (!shared_) return;
    name_ = "test-threads-" + std::to_string(getpid()) + "-" + std::to_string(++made_);
    const Result r = run(ZELT_SIM_COMMAND, {"start", "--name", name_, "--receivers",
                                            std::to_string(kReceivers), "--manual-time"});
    started_ = r.status == 0;
    err_ = r.err;
  }
  ~System() {
    if (started_) run(ZELT_SIM_COMMAND, {"stop", "--name", name_});
  }
  System(const System &) = delete;
  System &operator=(const System &) = delete;

  bool ready() const { return !shared_ || started_; }
  const std::string &error() const { return err_; }
  // The environment of a program on it.
  std::vector<std::string> vars(bool patched) const {
    return {std::string("LD_PRELOAD=") + ZELT_SIM_LIB,
            "ZELT_SIM_SYSTEM=" + (shared_ ? name_ : std::string("private")),
            "ZELT_SIM_RECEIVERS=" + std::to_string(kReceivers),
            std::string("ZELT_SIM_PATCH=") + (patched ? "1" : "0")};
  }

 private:
  static inline int made_ = 0;
  bool shared_, started_ = false;
  std::string name_, err_;
};

struct Case {
  const char *name;
  std::vector<std::string> args;  // of threads_meet
  int runs;
};

struct Mode {
  bool patched, shared;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
void PrintTo(const Mode &m, std::ostream *os) {
  *os << (m.patched ? "patched" : "trapped") << (m.shared ? ", shared" : ", private");
}

class Threads : public ::testing::TestWithParam<std::tuple<Case, Mode>> {};

// Exit status 0; -1 is a program that did not exit (a signal killed it).
std::string describe(const Result &r) { return "exit status " + std::to_string(r.status); }

}  // namespace

// Every run exits 0: no abort, no wrong value, no child left hanging.
TEST_P(Threads, EveryFreshRunEndsWell) {
  const auto &[c, mode] = GetParam();
  const System system(mode.shared);
  ASSERT_TRUE(system.ready()) << system.error();
  int failed = 0;
  std::string first;
  for (int i = 0; i < c.runs; ++i) {
    const Result r = run(THREADS_MEET, c.args, system.vars(mode.patched));
    if (r.status == 0) continue;
    if (failed++ == 0) first = describe(r) + ": " + r.err;
  }
  EXPECT_EQ(failed, 0) << "of " << c.runs << " runs; the first: " << first;
}

namespace {

const Case cases[] = {
    // Each thread on a receiver of its own, or all on one, every operation
    // of a table called first behind a barrier.
    {"TwoOnTheirOwn", {"first", "2", "own"}, 50},
    {"FourOnTheirOwn", {"first", "4", "own"}, 30},
    {"EightOnTheirOwn", {"first", "8", "own"}, 30},
    {"TwoOnOne", {"first", "2", "one"}, 50},
    {"EightOnOne", {"first", "8", "one"}, 30},
    // Eight threads on their own receivers, every getter once after one
    // barrier.
    {"EightGettersOnce", {"getters", "8"}, 30},
    // Children forked while four threads patch unload an object and call
    // operations the process has not run (patching them too).
    {"ForkWhilePatching", {"fork", "4"}, 3},
};
const Mode modes[] = {{true, false}, {false, false}, {true, true}, {false, true}};

std::string name(const ::testing::TestParamInfo<std::tuple<Case, Mode>> &info) {
  const auto &[c, mode] = info.param;
  return std::string(c.name) + (mode.patched ? "Patched" : "Trapped") +
         (mode.shared ? "Shared" : "Private");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Meet, Threads,
                         ::testing::Combine(::testing::ValuesIn(cases), ::testing::ValuesIn(modes)),
                         name);

// A handler on an alternate stack that calls two operations, at their
// first calls (trap and patch) and again: beyond the handler's own frame it
// needs the fault's signal frame (the kernel's AT_MINSIGSTKSZ) and at most
// 4 KiB of the simulator's and the library's, as sim/README.md says; with
// 16 KiB it runs.
TEST(AlternateStack, TwoOperationsFitTheRoomDocumented) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer the stack holds the sanitizer's frames too";
#endif
  const long fault_frame = static_cast<long>(getauxval(AT_MINSIGSTKSZ));
  const System system(false);
  for (const bool patched : {true, false}) {
    SCOPED_TRACE(patched ? "patched" : "trapped");
    const Result measured = run(THREADS_MEET, {"stack", "65536"}, system.vars(patched));
    ASSERT_EQ(measured.status, 0) << describe(measured) << ": " << measured.err;
    long used = 0, frame = 0;
    ASSERT_EQ(std::sscanf(measured.out.c_str(), "stack %ld frame %ld", &used, &frame), 2);
    EXPECT_LE(used - frame, (fault_frame > 0 ? fault_frame : MINSIGSTKSZ) + 4 * 1024)
        << used << " bytes used, " << frame << " by the handler alone";
    const Result small = run(THREADS_MEET, {"stack", "16384"}, system.vars(patched));
    EXPECT_EQ(small.status, 0) << describe(small) << ": " << small.err;
  }
}
