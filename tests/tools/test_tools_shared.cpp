// The tools on a shared simulated system, where programs meet as they do at
// real boards: the monitor watching what another program sends, and a
// system stopped under a tool that is still running.
#include <erbits.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "run_tool.h"
#include "zelt_sim.h"

using namespace tools_test;
namespace shared = zelt::sim::shared;

namespace {

const std::string EVG = ZELT_EVG, EVR = ZELT_EVR;
const std::string EVG0 = "/dev/zelt-sim/evg0", EVR0 = "/dev/zelt-sim/evr0";
const std::string PRELOAD = std::string("LD_PRELOAD=") + ZELT_SIM_LIB;
const std::string GONE =
    "the board no longer answers, its registers read all ones: removed, or its simulated system "
    "was stopped";
// A JSON line of the monitor, its code and overflow given.
std::string json_line(int code, bool first, bool overflow) {
  const std::string delta = first ? "null" : "-?[0-9]+";
  return "\\{\"code\": " + std::to_string(code) +
         ", \"seconds\": [0-9]+, \"timestamp\": [0-9]+, \"delta_seconds\": " + delta +
         ", \"delta_ticks\": " + delta + ", \"overflow\": " + (overflow ? "true" : "false") + "\\}";
}

::testing::AssertionResult lines_are(const std::string &out, const std::vector<std::string> &res) {
  const std::vector<std::string> lines = split_lines(out);
  if (lines.size() != res.size())
    return ::testing::AssertionFailure() << lines.size() << " lines:\n" << out;
  for (std::size_t i = 0; i < res.size(); ++i)
    if (!std::regex_match(lines[i], std::regex(res[i])))
      return ::testing::AssertionFailure() << "line " << i << " is not '" << res[i] << "':\n"
                                           << out;
  return ::testing::AssertionSuccess();
}

// A system of its own for each test, stopped at its end; the tools run on
// it as separate programs.
class ToolsShared : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    for (const std::string &n : started_)
      if (shared::running(n)) shared::stop(n);
  }
  // A new system, the one the tools use from now on.
  void start() {
    static int n = 0;
    name_ = "tools-" + std::to_string(getpid()) + "-" + std::to_string(++n);
    shared::start(name_);
    started_.push_back(name_);
  }
  std::vector<std::string> env() const { return {PRELOAD, "ZELT_SIM_SYSTEM=" + name_}; }
  Result tool(const std::string &t, const std::vector<std::string> &args) const {
    return run(t, args, env());
  }
  // A monitor that has said it listens, with what it said before.
  std::unique_ptr<Running> monitor(std::vector<std::string> args, std::string *said = nullptr) {
    args.insert(args.begin(), {EVR0, "monitor", "--verbose", "--timeout", "30"});
    auto m = std::make_unique<Running>(EVR, args, env());
    const std::string seen = m->err_until("listening");
    EXPECT_NE(seen.find("listening"), std::string::npos) << seen;
    if (said) *said = seen;
    return m;
  }
  // Software events from the generator, a program of its own.
  void send(const std::vector<std::string> &codes) const {
    std::vector<std::string> args{EVG0,     "enable", "on", "+",       "swevent",
                                  "enable", "on",     "+",  "swevent", "send"};
    args.insert(args.end(), codes.begin(), codes.end());
    Result r = tool(EVG, args);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string name_;
  std::vector<std::string> started_;
};

// Started before another program sends, it prints each event as a JSON
// line, there at once for a reader on a pipe, and ends after --count events.
TEST_F(ToolsShared, MonitorPrintsTheEventsAnotherProgramSends) {
  auto m = monitor({"--count", "3", "--format", "json"});
  send({"0x7d"});
  const std::string first = m->out_line();
  EXPECT_TRUE(std::regex_match(first, std::regex(json_line(125, true, false)))) << first;
  send({"0x7d", "0x7d"});
  Result r = m->finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(lines_are(r.out, {json_line(125, false, false), json_line(125, false, false)}));
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("zelt-evr: monitor: 3 events in [0-9.]+ s \\([0-9.]+ per second\\), 0 "
                        "FIFO overflows\n$")))
      << r.err;
}

// --code: only those codes are saved and shown; a code another program
// saves is taken out and counted, not shown. At the end the board is as it
// was: only the monitor's own changes are taken back.
TEST_F(ToolsShared, MonitorShowsTheCodesAskedAndTakesBackWhatItChanged) {
  ASSERT_EQ(
      tool(EVR, {EVR0, "map", "enable", "0", "+", "map", "set", "0", "0x7d", "--fifo"}).status, 0);
  std::string said;
  auto m = monitor({"--code", "0x10,0x11", "--count", "2"}, &said);
  EXPECT_NE(said.find("monitor: switched the receiver on\n"), std::string::npos) << said;
  EXPECT_NE(said.find("monitor: mapping RAM 0: SAVE set for event codes 0x10 0x11\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("monitor: started the FIFO\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("mapping on"), std::string::npos) << said;
  send({"0x7d", "0x10", "0x12", "0x11"});
  Result r = m->finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(lines_are(
      r.out, {"code 0x10 \\(16\\)  seconds [0-9]+  timestamp [0-9]+  delta -",
              "code 0x11 \\(17\\)  seconds [0-9]+  timestamp [0-9]+  delta -?[0-9]+ s -?[0-9]+ "
              "ticks"}));
  EXPECT_NE(r.err.find("2 events in"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(", 1 record of other codes not shown\n"), std::string::npos) << r.err;

  Result after = tool(EVR, {EVR0, "map", "dump", "0", "+", "enable", "+", "fifo", "enable"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "Code 0x7d (125): SAVE \noff\noff\n");
}

// An overflow the board reports (its FIFO was full, events dropped) marks
// the next event shown and is counted.
TEST_F(ToolsShared, MonitorMarksTheEventAfterAFifoOverflow) {
  auto m = monitor({"--count", "1", "--format", "json"});
  shared::attach(name_);
  zelt::sim::set_irq_flag("evr0", EVR_IRQFLAG_FF);
  zelt::sim::inject_event(0x7d);
  Result r = m->finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(lines_are(r.out, {json_line(125, true, true)}));
  EXPECT_NE(r.err.find(", 1 FIFO overflow\n"), std::string::npos) << r.err;
}

// Ctrl-C ends it as --count does: the board taken back, a summary, exit 0.
TEST_F(ToolsShared, CtrlCEndsTheMonitor) {
  auto m = monitor({});
  kill(m->pid(), SIGINT);
  Result r = m->finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("monitor: restored: switched the receiver off\n"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("monitor: 0 events in [0-9.]+ s")));
}

// The system stopped under a waiting monitor: it says the board is gone
// and exits 1.
TEST_F(ToolsShared, MonitorNoticesTheBoardGone) {
  auto m = monitor({});
  shared::stop(name_);
  Result r = m->finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("zelt-evr: " + EVR0 + ": " + GONE + "\n"), std::string::npos) << r.err;
}

// A chain whose board vanishes while it waits prints no all-ones values
// after it: each command first looks whether the board is still there.
TEST_F(ToolsShared, ChainNoticesTheBoardGoneAndPrintsNothingOfIt) {
  const struct {
    const std::string &tool, &node;
    std::string name;
    std::vector<std::string> after;
  } cases[] = {{EVR, EVR0, "zelt-evr", {"status", "+", "fifo", "read"}},
               {EVG, EVG0, "zelt-evg", {"status"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (!shared::running(name_)) start();
    std::vector<std::string> args{c.node, "wait", "60000", "+"};
    args.insert(args.end(), c.after.begin(), c.after.end());
    Running t(c.tool, args, env());
    // Stopped once the tool has its board open.
    const std::string open_by = "pid " + std::to_string(t.pid()) + ": ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shared::status(name_).find(open_by) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shared::stop(name_);
    Result r = t.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.name + ": " + c.node + ": " + GONE + "\n");
  }
}

}  // namespace
