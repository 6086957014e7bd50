// An unmodified C program, linked only against libzelt.so, run with the
// simulator preloaded: what it prints and the trace file it leaves.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

// Starts a child process for each check and judges it by its standard output, standard error, exit
// status and, in some tests, the trace file. The tests share no state: run() builds a fresh
// environment and pipes each time, and returns only when the child has ended. The trace is
// therefore read after run(), when the child can no longer add to it. Settings reach the child
// only as ZELT_SIM_ variables and arguments.
extern char **environ;

namespace {

struct Outcome {
  std::string out, err;
  // The value when no child ran. Its low seven bits are set, so WIFEXITED is false and a failed
  // pipe or spawn can't pass for exit code 0.
  int status = -1;
};

// Runs a program (the demo unless told) with the simulator preloaded and
// the extra environment.
Outcome run(const std::vector<std::string> &args, const std::vector<std::string> &env,
            const char *program = PRELOAD_DEMO) {
  // Inherited LD_PRELOAD and ZELT_SIM_ variables are dropped below, so settings of the test run
  // itself, such as ZELT_SIM_PATCH=0, don't reach the child. A case that leaves a variable out
  // really runs with it unset.
  std::vector<std::string> vars = {std::string("LD_PRELOAD=") + ZELT_SIM_LIB,
                                   "ZELT_SIM_SYSTEM=private"};
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "ZELT_SIM_", 9) != 0)
      vars.push_back(*e);
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char *> envp, argv = {const_cast<char *>(program)};
  // envp points into the strings of vars, so vars must be complete by now: a later push_back could
  // move them and leave the pointers dangling. The null entry ends the array for posix_spawn.
  for (auto &v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  // argv needs writable char pointers and args is const, hence the copy, which must outlive the
  // spawn.
  std::vector<std::string> a = args;
  for (auto &s : a) argv.push_back(s.data());
  argv.push_back(nullptr);

  int fds[2], errs[2];
  Outcome r;
  if (pipe(fds) != 0 || pipe(errs) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, errs[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addclose(&fa, errs[0]);
  pid_t pid;
  const int err = posix_spawn(&pid, program, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write ends must go before reading: while one is open, read never returns 0 and
  // the loops below don't end.
  close(fds[1]);
  close(errs[1]);
  if (err == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    while ((n = read(errs[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
    waitpid(pid, &r.status, 0);
  }
  close(fds[0]);
  close(errs[0]);
  return r;
}

// A file that can't be opened gives an empty list, so a missing trace shows up as a failed
// comparison.
std::vector<std::string> file_lines(const std::string &path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

TEST(Preload, StatusRoundTripPrintsAndTracesEveryAccess) {
  char trace[] = "/tmp/zelt-sim-traceXXXXXX";
  // mkstemp fills in the X's and creates the file. Only the name is needed, as the child opens the
  // file by itself.
  const int fd = mkstemp(trace);
  ASSERT_GE(fd, 0);
  close(fd);
  const Outcome r = run({}, {std::string("ZELT_SIM_TRACE=") + trace});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.out,
            "enabled 1 1\n"
            "software events 1\n"
            "sent 0000017d\n"
            "violation 1 1\n"
            "violation 0 0\n"
            "Status 00000020 FIFOSTOP \n"
            "Control 80000000: MSEN \n"
            "IRQ Flag 00000000: \n"
            "DataBufControl 00000000\n");
  const std::vector<std::string> lines = file_lines(trace);
  // Comparing the whole list fixes the order and also rules out extra accesses. Each enable is a
  // read, a write and a read back. Sending keeps the enable bit and puts the code in the low byte:
  // 0x100 read, 0x17d written for event 0x7d. At 0x0008 the flag reads 1, 1 is written to clear
  // it, and it then reads 0.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "evg0 R 32 0x0004 0x00000000", "evg0 W 32 0x0004 0x80000000",
                "evg0 R 32 0x0004 0x80000000",  // EvgEnable
                "evr0 R 32 0x0004 0x00000000", "evr0 W 32 0x0004 0x80000000",
                "evr0 R 32 0x0004 0x80000000",  // EvrEnable
                "evg0 R 32 0x0018 0x00000000", "evg0 W 32 0x0018 0x00000100",
                "evg0 R 32 0x0018 0x00000100",  // EvgSWEventEnable
                "evg0 R 32 0x0018 0x00000100", "evg0 W 32 0x0018 0x0000017d",
                "evg0 R 32 0x0018 0x0000017d",  // EvgSendSWEvent
                "evg0 R 32 0x0008 0x00000001", "evg0 W 32 0x0008 0x00000001",
                "evr0 R 32 0x0008 0x00000001", "evr0 W 32 0x0008 0x00000001",
                "evg0 R 32 0x0008 0x00000000", "evr0 R 32 0x0008 0x00000000",
                "evr0 R 32 0x0000 0x00000020", "evr0 R 32 0x0004 0x80000000",
                "evr0 R 32 0x0008 0x00000000", "evr0 R 32 0x0020 0x00000000",  // EvrDumpStatus
            }));
  const std::regex form("(evg|evr)[0-9]+ [RW] (8|16|32) 0x[0-9a-f]{4} 0x[0-9a-f]{8}");
  for (const std::string &l : lines) EXPECT_TRUE(std::regex_match(l, form)) << l;
  unlink(trace);
}

// A trace that cannot be written is said once; the program runs on.
TEST(Preload, AnUnwritableTraceFileIsSaidOnce) {
  const Outcome r = run({}, {"ZELT_SIM_TRACE=/nonexistent-folder/trace"});
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;
  // The comparison is exact, so a second copy of the message, or any other output on standard
  // error, fails the test.
  EXPECT_EQ(r.err,
            "zelt-sim: cannot write the trace to /nonexistent-folder/trace: No such file or "
            "directory\n");
}

TEST(Preload, TraceIsWrittenAtExitWithBoardsStillOpen) {
  char trace[] = "/tmp/zelt-sim-traceXXXXXX";
  const int fd = mkstemp(trace);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(run({"exit"}, {std::string("ZELT_SIM_TRACE=") + trace}).out, "status 00000000\n");
  // The single read behind the printed status is the whole trace.
  EXPECT_EQ(file_lines(trace), std::vector<std::string>{"evr0 R 32 0x0004 0x00000000"});
  unlink(trace);
}

// The count n makes evr0 to evr(n-1): with 3, evr2 opens and evr3 doesn't. A value that is no
// number or above 64 falls back to 1 with a warning, so after "junk" evr1 fails while after "65"
// evr0 still opens.
TEST(Preload, ReceiversComeFromTheEnvironment) {
  const struct {
    const char *receivers;  // nullptr: not set
    const char *path;
    const char *answer;
    const char *warning;  // on standard error
  } cases[] = {
      {nullptr, "/dev/zelt-sim/evr0", "ok", ""},
      {nullptr, "/dev/zelt-sim/evr1", "failed", ""},
      {"3", "/dev/zelt-sim/evr2", "ok", ""},
      {"3", "/dev/zelt-sim/evr3", "failed", ""},
      {"junk", "/dev/zelt-sim/evr1", "failed",
       "zelt-sim: ZELT_SIM_RECEIVERS must be 1..64, got 'junk': using 1\n"},
      {"65", "/dev/zelt-sim/evr0", "ok",
       "zelt-sim: ZELT_SIM_RECEIVERS must be 1..64, got '65': using 1\n"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> env;
    if (c.receivers) env.push_back(std::string("ZELT_SIM_RECEIVERS=") + c.receivers);
    const Outcome r = run({"open", c.path}, env);
    EXPECT_EQ(r.out, std::string("open ") + c.path + ": " + c.answer + "\n")
        << (c.receivers ? c.receivers : "default");
    EXPECT_EQ(r.err, c.warning);
  }
}

TEST(Preload, TimeFollowsTheWallClock) { EXPECT_EQ(run({"time"}, {}).out, "time moves\n"); }

TEST(Preload, PatchingRewritesTheLibraryInMemoryOnlyAndZeroTurnsItOff) {
  const struct {
    const char *patch;  // ZELT_SIM_PATCH, nullptr: not set
    const char *image;
  } cases[] = {{nullptr, "patched"}, {"1", "patched"}, {"0", "as on disk"}};
  // The trace of the first case, with the variable unset, is the reference for the others.
  std::vector<std::string> first_trace;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.patch ? c.patch : "unset");
    char trace[] = "/tmp/zelt-sim-traceXXXXXX";
    const int fd = mkstemp(trace);
    ASSERT_GE(fd, 0);
    close(fd);
    std::vector<std::string> env = {std::string("ZELT_SIM_TRACE=") + trace};
    if (c.patch) env.push_back(std::string("ZELT_SIM_PATCH=") + c.patch);
    const Outcome r = run({}, env, IMAGE_PROBE);
    EXPECT_EQ(r.out, std::string("event 7d\nevent 7d\nlibrary image ") + c.image + "\n");
    std::vector<std::string> lines = file_lines(trace);
    // Cuts the value and keeps the access, so "evr0 R 32 0x0074 0x00000005" becomes "evr0 R 32
    // 0x0074" and still counts in the comparison.
    for (std::string &l : lines)  // the FIFO's time stamp follows the wall clock
      if (l.find(" 0x0074 ") != std::string::npos) l = l.substr(0, l.rfind(' '));
    if (first_trace.empty()) first_trace = lines;
    EXPECT_EQ(lines, first_trace);  // the same accesses, patched or not
    // Without a least length, traces that were all empty would compare equal and pass.
    EXPECT_GT(lines.size(), 20u);
    unlink(trace);
  }
}
