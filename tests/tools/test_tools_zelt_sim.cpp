// The zelt-sim command as a user runs it: options before or after the
// command, every bad argument refused alike, and a system started,
// shown, advanced and stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_tool.h"

using namespace tools_test;

namespace {

// Runs the zelt-sim command as a child process and judges it from outside by exit status, standard
// output and standard error. The command-line tests need no running system: they feed in bad lines
// and help requests. The fixture test walks one named system through its whole life, and its steps
// build on each other: the start must precede the generator tool's run, whose event the status
// counts, and the advance to a known time sets up the refusal that follows.
const std::string SIM = ZELT_SIM_COMMAND, EVG = ZELT_EVG;
const std::string PRELOAD = std::string("LD_PRELOAD=") + ZELT_SIM_LIB;

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// The line is split at whitespace with no quoting, so an argument cannot hold a space; an empty
// line runs the command with no arguments.
Result sim(const std::string &line) { return run(SIM, words(line)); }

// A system of this test's own, stopped at its end.
class ZeltSim : public ::testing::Test {
 protected:
  // Runs even when the test fails halfway, so no system outlives it. The result is ignored: after
  // a full pass the system is already stopped and this second stop exits 1.
  void TearDown() override { sim("stop --name " + name); }
  // The process id keeps test processes running at the same time from sharing a system.
  const std::string name = "tools-" + std::to_string(getpid());
};

// Each is a bad command line: exit 2, one reason with the command's prefix.
TEST(ZeltSimCommandLine, EveryBadArgumentExitsTwoSayingWhy) {
  // `says` is a fragment sought anywhere in the message. Numeric cases sit just outside their
  // range: 18446744073709551616 is 2^64, one more than 64 bits hold, and 65 receivers is one over
  // the limit.
  const struct {
    std::string line, says;
  } cases[] = {
      {"", "a COMMAND is required"},
      {"bogus", "unknown command 'bogus'"},
      {"--bogus status", "unknown option '--bogus'"},
      {"status extra", "status: unexpected argument 'extra'"},
      {"advance", "advance: TICKS is required"},
      {"advance abc", "TICKS must be a whole number 0..18446744073709551615, got 'abc'"},
      {"advance -5", "TICKS must be a whole number 0..18446744073709551615, got '-5'"},
      {"advance 1e3", "TICKS must be a whole number 0..18446744073709551615, got '1e3'"},
      {"advance 18446744073709551616", "got '18446744073709551616'"},
      {"advance 1 2", "advance: unexpected argument '2'"},
      {"--name", "--name needs a value (NAME)"},
      {"--name a/b status", "'a/b' is no system name"},
      {"--name .hidden status", "'.hidden' is no system name"},
      {"status --name " + std::string(65, 'n'), "is no system name"},
      {"--name private status", "'private' names the boards of one process"},
      {"status --receivers 3", "status takes no --receivers"},
      {"start --receivers 65", "--receivers must be a whole number 0..64, got '65'"},
      {"start --receivers -1", "--receivers must be a whole number 0..64, got '-1'"},
      {"start --manual-time=yes", "--manual-time takes no value"},
      {"list --name x", "list takes no --name"},
      {"start --link-serve 127.0.0.1:65536",
       "--link-serve: '127.0.0.1:65536': PORT must be 0..65535"},
      {"start --link-from 127.0.0.1:99999",
       "--link-from: '127.0.0.1:99999': PORT must be 1..65535"},
      {"start --link-from ipc://x:1", "'ipc://x:1' is no ADDR:PORT"},
      {"start --link-from h:1 --link-delay 0", "--link-delay must be a whole number 1..7500000000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const Result r = sim(c.line);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // rfind from position 0 can match only at the start, so 0 means the message begins with the
    // prefix.
    EXPECT_EQ(r.err.rfind("zelt-sim: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(ZeltSimCommandLine, HelpNamesEveryCommandAndOption) {
  const Result all = sim("--help");
  EXPECT_EQ(all.status, 0);
  for (const char *w : {"start", "run", "status", "list", "stop", "advance", "--name",
                        "--receivers", "--manual-time", "--trace", "--vcd"})
    EXPECT_NE(all.out.find(w), std::string::npos) << w;
  // Help wins over the missing TICKS: it exits 0, where a plain "advance" exits 2.
  const Result one = sim("advance --help");
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("Usage: zelt-sim advance TICKS [--name NAME]"), std::string::npos)
      << one.out;
}

// Options go before or after the command; counts are singular for one.
TEST_F(ZeltSim, StartedShownAdvancedAndStopped) {
  Result r = sim("--name " + name + " status");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "system " + name + ": not running\n");
  // With manual time the board clock stays at 0 until advanced, which lets the tick count below be
  // compared exactly.
  r = sim("--name " + name + " --manual-time start --receivers 2");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sim("start --name " + name).status, 1);  // runs already
  // Only the tool gets the simulator preloaded; ZELT_SIM_SYSTEM joins it to the named system,
  // which keeps the event count after the tool has exited.
  r = run(EVG, words("/dev/zelt-sim/evg0 enable on + swevent enable on + swevent send 0x7d"),
          {PRELOAD, "ZELT_SIM_SYSTEM=" + name});
  EXPECT_EQ(r.status, 0) << r.err;
  // The --name=VALUE spelling is covered here, the separate word elsewhere.
  r = sim("status --name=" + name);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("system " + name + ": running, 2 receivers, manual time"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("evg0  /dev/zelt-sim/evg0  1 event sent"), std::string::npos) << r.out;
  // evr1 is the second of the two receivers, numbered from 0.
  EXPECT_NE(r.out.find("evr1  /dev/zelt-sim/evr1  1 event received"), std::string::npos) << r.out;
  r = sim("list");  // other tests' systems may be listed too
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("system " + name + ": running, 2 receivers, manual time\n"),
            std::string::npos)
      << r.out;
  // 4611686018427387904 is 2^62.
  EXPECT_EQ(sim("--name " + name + " advance 4611686018427387904").status, 0);
  EXPECT_NE(sim("--name " + name + " status").out.find("board time: 4611686018427387904 ticks"),
            std::string::npos);
  // The number itself is within the accepted range, so this is no bad argument (exit 2); added to
  // 2^62 it passes 64 bits, and the system refuses with exit 1.
  r = sim("--name " + name + " advance 18446744073709551615");
  EXPECT_EQ(r.status, 1);  // board time would pass its end
  EXPECT_NE(r.err.find("zelt-sim: TICKS 18446744073709551615 is too many"), std::string::npos)
      << r.err;
  r = sim("stop --name " + name);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zelt-sim: system '" + name + "' stopped\n");
  // Nothing of it is left in the folder.
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  // Must follow the command's own choice of folder, since a file missing from the wrong folder
  // would satisfy the checks below too.
  const std::string folder = runtime && runtime[0] == '/'
                                 ? std::string(runtime) + "/zelt-sim"
                                 : "/tmp/zelt-sim-" + std::to_string(geteuid());
  struct stat st;
  EXPECT_NE(stat((folder + "/" + name + ".lock").c_str(), &st), 0);
  EXPECT_NE(stat((folder + "/" + name + ".sock").c_str(), &st), 0);
  EXPECT_EQ(sim("stop --name " + name).status, 1);
  // The colon ends the name, so tools-12 is not found in a listed tools-123.
  EXPECT_EQ(sim("list").out.find("system " + name + ":"), std::string::npos);
}

}  // namespace
