// The example programs and the demo, run as their own processes on the
// simulated boards (preloaded, board time following the wall clock). What
// they print is checked where it does not depend on the wall clock: which
// events arrived, in what order, their distances in board ticks, the dumps
// and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/run_tool.h"

namespace {

using tools_test::Result;
using tools_test::split_lines;

const std::string kPreload = std::string("LD_PRELOAD=") + ZELT_SIM_LIB;
const std::string kLib = ZELT_SIM_LIB;
// The simulator as the programs name it.
const std::string kSimLibrary = kLib.substr(0, kLib.rfind('/')) + "/libzelt-sim.so";

std::string example_path(const std::string &name) {
  return std::string(ZELT_EXAMPLES_DIR) + "/" + name;
}

Result run_example(const std::string &name, const std::vector<std::string> &args = {},
                   bool preload = true) {
  return tools_test::run(example_path(name), args,
                         preload ? std::vector<std::string>{kPreload, "ZELT_SIM_SYSTEM=private"}
                                 : std::vector<std::string>{});
}

struct Event {
  unsigned code, seconds, timestamp;
  std::string rest;  // what the program printed after the time
};

// The "Event 0x.. seconds .. timestamp .." lines, and the line after each.
std::vector<Event> events(const std::string &out, std::vector<std::string> *next = nullptr) {
  std::vector<Event> found;
  const std::vector<std::string> lines = split_lines(out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Event e;
    int used = 0;
    if (std::sscanf(lines[i].c_str(), "Event 0x%x seconds %u timestamp %u%n", &e.code, &e.seconds,
                    &e.timestamp, &used) != 3)
      continue;
    e.rest = lines[i].substr(static_cast<std::size_t>(used));
    found.push_back(e);
    if (next) next->push_back(i + 1 < lines.size() ? lines[i + 1] : "");
  }
  return found;
}

bool has_line(const std::string &out, const std::string &line) {
  for (const std::string &l : split_lines(out))
    if (l == line) return true;
  return false;
}

TEST(Demo, PlaysItsRunsAndEndsWithTheReceiverDumps) {
  const Result r = run_example("zelt-demo");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> after;
  const std::vector<Event> got = events(r.out, &after);
  const struct {
    unsigned code;
    const char *into_run;
  } run[] = {
      {0x7D, "  +0.000 s"}, {0x10, "  +0.200 s"}, {0x7D, "  +0.400 s"}, {0x11, "  +0.600 s"}};
  ASSERT_EQ(got.size(), 12u) << r.out;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got[i].code, run[i % 4].code);
    EXPECT_EQ(got[i].rest, run[i % 4].into_run);
    EXPECT_EQ(after[i].rfind("Pulse 00 Presc 00000001 Delay 00000000 Width 00bebc20 Output ", 0),
              0u)
        << after[i];
    if (i > 0) {
      EXPECT_TRUE(got[i - 1].seconds < got[i].seconds || (got[i - 1].seconds == got[i].seconds &&
                                                          got[i - 1].timestamp < got[i].timestamp));
    }
  }
  const Event &last_pulse = got[10];
  EXPECT_TRUE(has_line(r.out, "Latched at the last 0x7d: seconds " +
                                  std::to_string(last_pulse.seconds) + "  timestamp " +
                                  std::to_string(last_pulse.timestamp)))
      << r.out;
  for (const char *line : {"sigaction returned 0", "RAM0: ENA Trigsel 00", "Status 00000000 ",
                           "Control 80000200: MSEN MAPENA ", "Code 0x10 ( 16): SAVE ",
                           "Code 0x11 ( 17): SAVE ", "Code 0x7d (125): SAVE LTS Trig 00000001",
                           "FPOut[0] 00", "12 of 12 events received in 3 runs"})
    EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
}

// What the demo prints besides the events is explained, and the library's
// debug line is off: the line the interrupt operation always prints comes
// with a word on what it is, and the violation flag every board shows until
// its link locks is named and cleared, so the final status shows none.
TEST(Demo, ExplainsWhatItPrintsAndEndsHealthy) {
  const Result r = run_example("zelt-demo");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = split_lines(r.out);
  const auto at = [&](const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const auto handler = at("The library reports how it installed the SIGIO handler:");
  ASSERT_LT(handler + 1, static_cast<long>(lines.size())) << r.out;
  EXPECT_EQ(lines[handler + 1], "sigaction returned 0");
  EXPECT_LT(at("The receiver shows a violation (VIO), as every board does from power-on"),
            at("Run 1 of 3"))
      << r.out;
  EXPECT_TRUE(has_line(r.out, "IRQ Flag 80000000: IRQEN ")) << r.out;
  EXPECT_EQ(r.out.find("EvrSetPulseParams"), std::string::npos) << r.out;
}

TEST(Demo, HelpExplainsItAndAWrongCommandLineIsRefused) {
  for (const char *help : {"--help", "-h"}) {
    const Result r = run_example("zelt-demo", {help}, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: zelt-demo [EVG_NODE EVR_NODE]\n", 0), 0u) << r.out;
    for (const char *part : {"LD_PRELOAD=", "/dev/zelt-sim/evg0", "/dev/zelt-sim/evr0", "SIGIO",
                             "sequence RAM 0", "make demo"})
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  const Result wrong = run_example("zelt-demo", {"/dev/zelt-sim/evg0"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err.rfind("Usage: zelt-demo", 0), 0u);
}

TEST(Demo, WithoutTheSimulatorSaysHowToRunIt) {
  const Result r = run_example("zelt-demo", {}, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, example_path("zelt-demo") +
                       ": cannot open /dev/zelt-sim/evg0: No such file or directory; the "
                       "simulated boards need the simulator preloaded: LD_PRELOAD=" +
                       kSimLibrary + "\n");
}

// Nodes given the wrong way round: the message says so and does not send
// the user to preload a simulator that is already there.
TEST(Examples, SwappedNodesAreNamedAsSuch) {
  for (const char *name : {"road", "sequence", "zelt-demo"}) {
    const Result r = run_example(name, {"/dev/zelt-sim/evr0", "/dev/zelt-sim/evg0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, example_path(name) +
                         ": cannot open /dev/zelt-sim/evr0: not a generator: it opens as an "
                         "event receiver\n");
  }
}

TEST(Examples, RoadPrintsEachEventWithThePulseAndTheLatch) {
  const Result r = run_example("road");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> after;
  const std::vector<Event> got = events(r.out, &after);
  ASSERT_EQ(got.size(), 5u) << r.out;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, 0x7Du);
    EXPECT_EQ(after[i].rfind("Pulse 00 ", 0), 0u) << after[i];
    EXPECT_NE(after[i].find(" MAPTRIG ENA"), std::string::npos) << after[i];
    EXPECT_TRUE(has_line(r.out, "Latch  seconds " + std::to_string(got[i].seconds) +
                                    "  timestamp " + std::to_string(got[i].timestamp)))
        << r.out;
  }
  EXPECT_TRUE(has_line(r.out, "5 of 5 events received"));
}

TEST(Examples, SequenceArrivesWithTheTableTiming) {
  const Result r = run_example("sequence");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<Event> got = events(r.out);
  const unsigned codes[] = {0x01, 0x02, 0x7D, 0x03};
  ASSERT_EQ(got.size(), 4u) << r.out;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, codes[i]);
    unsigned long long seen = 0;
    unsigned asked = 0;
    ASSERT_EQ(std::sscanf(got[i].rest.c_str(), " +%llu ticks (table +%u)", &seen, &asked), 2)
        << got[i].rest;
    EXPECT_EQ(seen, asked) << "event " << i;
  }
  EXPECT_TRUE(has_line(r.out, "RAM0: ENA SINGLE Trigsel 00"));  // before the run
  EXPECT_TRUE(has_line(r.out, "RAM0: SINGLE Trigsel 00"));      // a single run disables it
  EXPECT_TRUE(has_line(r.out, "4 of 4 events received"));
}

}  // namespace
