// Threads of one program that meet at the library's code the process has
// not run yet, as a control program's scan, interrupt and poller threads
// do: each run is a fresh process (tests/sim/threads_meet.c) with the
// simulator preloaded, patched and with ZELT_SIM_PATCH=0, on private boards
// and on a shared system; run many times, since a race shows only in some.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
  bool ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs a program with the environment and these variables, the
// simulator's own replaced; what it printed and how it ended.
Outcome run(const std::vector<std::string> &argv, const std::vector<std::string> &vars) {
  std::vector<std::string> env = vars;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "ZELT_SIM_", 9) != 0)
      env.push_back(*e);
  std::vector<char *> a, e;
  std::vector<std::string> args = argv;
  for (auto &s : args) a.push_back(s.data());
  for (auto &s : env) e.push_back(s.data());
  a.push_back(nullptr);
  e.push_back(nullptr);
  Outcome r;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  pid_t pid;
  const int failed = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(err[1]);
  if (!failed) {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    while ((n = read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
    waitpid(pid, &r.status, 0);
  }
  close(out[0]);
  close(err[0]);
  return r;
}

// A zelt-sim command: its exit status, standard error into err. Its output
// goes to a file, which the server it starts may keep open.
int command(const std::vector<std::string> &args, std::string &err) {
  char path[] = "/tmp/zelt-sim-threads-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  std::string line = ZELT_SIM_COMMAND;
  for (const std::string &a : args) line += " " + a;
  const int status = std::system((line + " >" + path + " 2>&1").c_str());
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) err.append(buf, static_cast<std::size_t>(n));
  close(fd);
  unlink(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kReceivers = 8;

// Boards of each process alone, or one shared system (manual time, so
// that nothing runs behind the programs' backs) for the whole case.
class System {
 public:
  explicit System(bool shared) : shared_(shared) {
    if (!shared_) return;
    name_ = "test-threads-" + std::to_string(getpid()) + "-" + std::to_string(++made_);
    started_ = command({"start", "--name", name_, "--receivers", std::to_string(kReceivers),
                        "--manual-time"},
                       err_) == 0;
  }
  ~System() {
    std::string err;
    if (started_) command({"stop", "--name", name_}, err);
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

std::string describe(const Outcome &r) {
  if (WIFSIGNALED(r.status)) return "killed by signal " + std::to_string(WTERMSIG(r.status));
  return "exit " + std::to_string(WEXITSTATUS(r.status));
}

}  // namespace

// Every run exits 0: no abort, no wrong value, no child left hanging.
TEST_P(Threads, EveryFreshRunEndsWell) {
  const auto &[c, mode] = GetParam();
  const System system(mode.shared);
  ASSERT_TRUE(system.ready()) << system.error();
  std::vector<std::string> argv = {THREADS_MEET};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  int failed = 0;
  std::string first;
  for (int i = 0; i < c.runs; ++i) {
    const Outcome r = run(argv, system.vars(mode.patched));
    if (r.ok()) continue;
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
    const Outcome measured = run({THREADS_MEET, "stack", "65536"}, system.vars(patched));
    ASSERT_TRUE(measured.ok()) << describe(measured) << ": " << measured.err;
    long used = 0, frame = 0;
    ASSERT_EQ(std::sscanf(measured.out.c_str(), "stack %ld frame %ld", &used, &frame), 2);
    EXPECT_LE(used - frame, (fault_frame > 0 ? fault_frame : MINSIGSTKSZ) + 4 * 1024)
        << used << " bytes used, " << frame << " by the handler alone";
    const Outcome small = run({THREADS_MEET, "stack", "16384"}, system.vars(patched));
    EXPECT_TRUE(small.ok()) << describe(small) << ": " << small.err;
  }
}
