// Every command group of both tools against the simulated boards, the tools
// run as a user runs them: LD_PRELOAD of the simulator, one process per run,
// so each run chains what belongs together with '+'.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>

#include "run_tool.h"

using namespace tools_test;

namespace {

const std::string EVG = ZELT_EVG, EVR = ZELT_EVR;
const std::string PRELOAD = std::string("LD_PRELOAD=") + ZELT_SIM_LIB;
const std::string PRIVATE = "ZELT_SIM_SYSTEM=private";

std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Runs `tool` on its simulated board with the chain written as one string.
Result on_sim(const std::string &tool, const std::string &chain,
              const std::vector<std::string> &env = {}) {
  std::vector<std::string> args{tool == EVG ? "/dev/zelt-sim/evg0" : "/dev/zelt-sim/evr0"};
  for (const std::string &w : words(chain)) args.push_back(w);
  std::vector<std::string> e{PRELOAD, PRIVATE};
  e.insert(e.end(), env.begin(), env.end());
  return run(tool, args, e);
}

// The writes of a run, as trace lines.
std::vector<std::string> writes_in(const std::string &trace) {
  std::vector<std::string> out;
  for (const std::string &line : split_lines(slurp(trace)))
    if (line.find(" W ") != std::string::npos) out.push_back(line);
  return out;
}

// Each pattern matches a whole line of `out`, the patterns in order.
::testing::AssertionResult lines_match(const std::string &out,
                                       const std::vector<std::string> &patterns) {
  std::vector<std::string> lines = split_lines(out);
  std::size_t at = 0;
  for (const std::string &p : patterns) {
    std::regex re(p);
    while (at < lines.size() && !std::regex_match(lines[at], re)) ++at;
    if (at == lines.size())
      return ::testing::AssertionFailure() << "no line matches '" << p << "' in:\n" << out;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

struct Case {
  const std::string *tool;
  std::string chain;
  std::vector<std::string> lines;
  // A chain that prints nothing is checked by what it wrote to the board:
  // exactly these writes, as trace lines.
  std::vector<std::string> writes = {};
};

// The chain succeeds, prints nothing on stderr and its lines match.
void expect_runs(const Case &c) {
  SCOPED_TRACE(c.chain);
  TempDir tmp;
  const std::string trace = tmp.path("trace");
  Result r = on_sim(*c.tool, c.chain, {"ZELT_SIM_TRACE=" + trace});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(lines_match(r.out, c.lines));
  if (c.lines.empty()) {
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(c.writes.empty()) << "a chain that prints nothing needs its writes";
    EXPECT_EQ(writes_in(trace), c.writes);
  }
}

const std::string HEX8 = "[0-9a-f]{8}";

TEST(ToolsOnSim, EveryReceiverGroup) {
  TempDir tmp;
  std::string payload = tmp.file("payload", "0123456789abcdef");
  const Case cases[] = {
      {&EVR,
       "status",
       {"Status " + HEX8 + " .*", "Control " + HEX8 + ": .*", "IRQ Flag " + HEX8 + ": .*VIO ",
        "DataBufControl " + HEX8, "FormFactor [0-9]+", "FracDiv " + HEX8}},
      {&EVR,
       "enable on + enable + status + enable off + enable",
       {"on", "Control 8[0-9a-f]{7}: MSEN .*", "off"}},
      {&EVR, "forward on + forward + forward off + forward", {"on", "off"}},
      {&EVR, "violation --clear + violation", {"1", "0"}},
      {&EVR, "fracdiv 0x12345678 + fracdiv", {"12345678"}},
      {&EVR,
       "map set 0 0x7d --fifo --latch --trig 1 --set 2 + map set 1 255 --led --forward "
       "--stop-fifo --clear 31 + map clear 0 0x7d --latch --set 2 + map dump 0 + map dump 1 + "
       "map enable 1 + status",
       {"Code 0x7d \\(125\\): SAVE Trig 00000002",
        "Code 0xff \\(255\\): LED FWD STOPFIFO Clear 80000000",
        "Control " + HEX8 + ": .*MAPENA MAPSEL "}},
      {&EVR,
       "fifo enable on + fifo enable + fifo stop-event on + fifo stop-event + fifo read + "
       "fifo dump + fifo reset + fifo stop-event off + fifo stop-event + fifo enable off + fifo "
       "enable",
       {"on", "on", "FIFO empty", "off", "off"}},
      {&EVR,
       "time --divider 1 --dbus on + status",
       {"Counter " + HEX8 + ":" + HEX8, "Latch " + HEX8 + ":" + HEX8,
        "Control " + HEX8 + ": .*DSDBUS "}},
      {&EVR,
       "--verbose pulse set 3 --presc 1 --delay 2 --width 3 --polarity neg --map-trig on "
       "--enable on + pulse set 0 --presc 5 --delay 0 --width 0 + pulse dump 4",
       {"EvrSetPulseParams Pulse 0: Success! prescaler is now 5",
        "Pulse 00 Presc 00000005 Delay 00000000 Width 00000000 Output [01]",
        "Pulse 03 Presc 00000001 Delay 00000002 Width 00000003 Output [01] NEG MAPTRIG ENA"}},
      {&EVR, "prescaler 63 1000 + wait 0", {}, {"evr0 W 32 0x01fc 0x000003e8"}},
      {&EVR,
       "out fp set 2 0x3f + out univ set 0 0x123 + out tb set 63 1 + out fp dump 3 + "
       "out univ dump 1 + out tb dump",
       {"FPOut\\[0\\] [0-9a-f]{2,4}", "FPOut\\[2\\] 3f", "UnivOut\\[0\\] 123", "TBOut\\[63\\] 01"}},
      {&EVR,
       "dbuf send " + payload + " + dbuf status + dbuf receive on + dbuf receive",
       {"TX 0x" + HEX8, "on"}},
      // Inputs 3's word at 0x50c: enables, back DBus, back and external code.
      {&EVR,
       "input ext 3 on --code 0x12 + input back 3 on --code 0x34 + input dbus 3 0xff + hexdump",
       {"00000500: (" + HEX8 + " ){3}03ff3412 .*"}},
      {&EVR,
       "diag enable on + diag clear + diag read 31 + diag read",
       {"DiagCounter\\[31\\] " + HEX8, "DiagCounter\\[0\\] " + HEX8,
        "DiagCounter\\[31\\] " + HEX8}},
      // GPIODir at 0x90 and GPIOOut at 0x98: module 1's enable line high when off.
      {&EVR,
       "delay enable 1 off + delay set 1 709 419 + hexdump",
       {"00000080: (" + HEX8 + " ){4}000000ff " + HEX8 + " 00000080 .*"}},
  };
  for (const Case &c : cases) expect_runs(c);
}

TEST(ToolsOnSim, EveryGeneratorGroup) {
  TempDir tmp;
  std::string payload = tmp.file("payload", "0123456789abcdef");
  std::string seq = tmp.file("seq", "100 0x01\n200 2 # second\n");
  const Case cases[] = {
      {&EVG,
       "enable on + rx off + status + enable + rx",
       {"Enable on", "Receive off", "Violation [01]", "SWEvent off", "Evan off", "TX " + HEX8, "on",
        "off"}},
      {&EVG, "violation --clear + violation", {"[01]", "0"}},
      {&EVG,
       "fracdiv 0x1234 + rf on --div 3 + rf off + wait 0",
       {},
       {"evg0 W 32 0x0080 0x00001234", "evg0 W 32 0x0050 0x01030000",
        "evg0 W 32 0x0050 0x00030000"}},
      {&EVG,
       "enable on + swevent enable on + swevent enable + evan enable on + evan enable + "
       "swevent send 0x7d 16 + evan dump --count 2",
       {"on", "on", "Code 0000007d, " + HEX8 + ":" + HEX8, "Code 00000010, " + HEX8 + ":" + HEX8}},
      {&EVG,
       "seq load 0 " + seq +
           " + seq control 0 --enable --single on --recycle off --trigsel 5 + "
           "seq status 0 + seq dump 0 + seq status + seq dump",
       {"RAM0: ENA SINGLE Trigsel 05", "Ram0: Timestamp 00000064 Code 01",
        "Ram0: Timestamp 000000c8 Code 02", "RAM0: .*", "RAM1: .*",
        "Ram0: Timestamp 00000064 Code 01"}},
      {&EVG,
       "trigger set 2 --code 0x22 --enable on + trigger set 3 --enable off + trigger dump",
       {"Trigger2 code 22 ENABLED", "Trigger3 code [0-9a-f]{2} DISABLED"}},
      {&EVG,
       "univin set 3 --trig 15 --dbus 7 + univin set 4 + univin dump",
       {"UnivIn3 Mapped to Trig 00008000, DBus 80", "UnivIn4 Mapped to Trig 00000000, DBus 00"}},
      {&EVG, "dbus set 0 2 + dbus set 7 fwd + dbus dump", {"DBUS0 MXC", "DBUS7 FWD"}},
      {&EVG, "univout 31 0x12", {}, {"evg0 W 16 0x047e 0x00000012"}},
      {&EVG,
       "mxc set 1 --trig none + mxc set 2 --presc 0x100 --trig 3 + mxc sync + mxc dump",
       {"MXC1 Prescaler " + HEX8 + " \\(-?[0-9]+\\) Trig 00000000 State [01]",
        "MXC2 Prescaler 00000100 \\(256\\) Trig 00000008 State [01]"}},
      {&EVG,
       "ac set --div 10 --delay 5 --bypass on --sync off --map 16 + ac dump",
       {"AC Input div 10 delay 5 BYPASS"}},
      // Enable, then reset and count reset written as 1 with the enable kept.
      {&EVG,
       "evan enable on + evan reset + evan reset-count + evan dump",
       {},
       {"evg0 W 32 0x0060 0x00000002", "evg0 W 32 0x0060 0x0000000a",
        "evg0 W 32 0x0060 0x00000003"}},
      {&EVG, "dbuf send " + payload + " + dbuf status", {"TX 0x" + HEX8}},
  };
  for (const Case &c : cases) expect_runs(c);
}

TEST(ToolsOnSim, InterruptFlagsReadAndCleared) {
  // A simulated receiver starts with VIO set.
  Result r = on_sim(EVR, "irq enable 0 + irq pulse-map 1 + irq flags + irq clear 1 + irq flags");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(std::stoul(lines[0], nullptr, 16) & 1, 1u);
  EXPECT_EQ(std::stoul(lines[1], nullptr, 16) & 1, 0u);
}

TEST(ToolsOnSim, HexdumpCoversTheRegisterBlock) {
  Result r = on_sim(EVR, "hexdump");
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines.back().substr(0, 10), "000005e0: ");
}

// The file's entries go out in order, as far apart in board time as their
// timestamps; Evan shows what was sent.
TEST(ToolsOnSim, SequenceLoadedAndPlayedInOneRun) {
  TempDir tmp;
  std::string seq = tmp.file("play.seq",
                             "# three events\n"
                             "1000   0x01\n"
                             "2500   0x02   # 1500 ticks later\n"
                             "10000  0x7d\n");
  Result r = on_sim(EVG, "enable on + evan enable on + seq load 0 " + seq +
                             " + seq control 0 --enable --single on + seq trigger 0 + "
                             "evan dump --count 3");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  std::regex re("Code (" + HEX8 + "), (" + HEX8 + "):(" + HEX8 + ")");
  std::vector<std::uint64_t> codes, times;
  for (const std::string &line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, re)) << line;
    codes.push_back(std::stoull(m[1], nullptr, 16));
    times.push_back(std::stoull(m[2], nullptr, 16) << 32 | std::stoull(m[3], nullptr, 16));
  }
  EXPECT_EQ(codes, (std::vector<std::uint64_t>{0x01, 0x02, 0x7D}));
  EXPECT_EQ(times[1] - times[0], 1500u);
  EXPECT_EQ(times[2] - times[1], 7500u);
}

TEST(ToolsOnSim, BadCommandLaterInAChainLeavesTheBoardUntouched) {
  TempDir tmp;
  std::string trace = tmp.path("trace");
  Result r = on_sim(EVR, "enable on + map set 0 0x7d --fifo + pulse set 32 --enable on",
                    {"ZELT_SIM_TRACE=" + trace});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zelt-evr: pulse set: GEN must be 0..31, got 32\n");
  EXPECT_EQ(slurp(trace), "");
}

TEST(ToolsOnSim, BoardRefusalsExit1) {
  Result r = on_sim(EVR, "dbuf get");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_match(r.err, std::regex("zelt-evr: dbuf get: no good buffer received, "
                                                 "control word 0x" +
                                                 HEX8 + "\n")))
      << r.err;

  r = on_sim(EVG, "evan dump --count 1 --timeout 20");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zelt-evg: evan dump: 0 of 1 events within 20 ms\n");

  r = run(EVR, {"/dev/zelt-sim/evr9", "status"}, {PRELOAD, PRIVATE});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zelt-evr: /dev/zelt-sim/evr9: No such file or directory; no such board among the "
            "simulated boards of this process\n");
}

// A node of the other board, and the simulated nodes without the simulator:
// the message says which, and names the simulator to preload.
TEST(ToolsOnSim, WrongNodeOrNoSimulatorIsExplained) {
  Result r = run(EVR, {"/dev/zelt-sim/evg0", "status"}, {PRELOAD, PRIVATE});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zelt-evr: /dev/zelt-sim/evg0: not a receiver: it opens as an event generator\n");
  r = run(EVG, {"/dev/zelt-sim/evr0", "status"}, {PRELOAD, PRIVATE});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zelt-evg: /dev/zelt-sim/evr0: not a generator: it opens as an event receiver\n");

  const std::string lib = ZELT_SIM_LIB;
  const std::string sim = lib.substr(0, lib.rfind('/')) + "/libzelt-sim.so";
  for (const std::string *tool : {&EVG, &EVR}) {
    const std::string name = tool->substr(tool->rfind('/') + 1);
    const std::string node = name == "zelt-evg" ? "/dev/zelt-sim/evg0" : "/dev/zelt-sim/evr0";
    r = run(*tool, {node, "status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, name + ": " + node +
                         ": No such file or directory; the simulated boards need the simulator "
                         "preloaded: LD_PRELOAD=" +
                         sim + "\n");
  }
  // Preloaded, but the shared system asked for does not run: no hint to
  // preload (the simulator says which system is missing).
  r = run(EVR, {"/dev/zelt-sim/evr0", "status"}, {PRELOAD, "ZELT_SIM_SYSTEM=zelt-tools-test-none"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("LD_PRELOAD"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zelt-evr: /dev/zelt-sim/evr0: No such file or directory; the simulated "
                       "system 'zelt-tools-test-none' does not run (zelt-sim start --name "
                       "zelt-tools-test-none)\n"),
            std::string::npos)
      << r.err;
}

// A bare board name that the simulator serves as that kind of board: the
// path is suggested; a name it does not serve, or serves as the other kind,
// or no simulator, gets the system's reason alone.
TEST(ToolsOnSim, BareBoardNameSuggestsTheSimulatedNode) {
  const std::string enoent = ": No such file or directory";
  struct Case {
    const std::string *tool;
    std::string node;
    bool preloaded;
    std::string suggested;
  } cases[] = {
      {&EVR, "evr0", true, "; did you mean /dev/zelt-sim/evr0?"},
      {&EVG, "evg0", true, "; did you mean /dev/zelt-sim/evg0?"},
      {&EVR, "evr9", true, ""},
      {&EVG, "evr0", true, ""},
      {&EVR, "evr0", false, ""},
  };
  for (const Case &c : cases) {
    std::vector<std::string> env = {PRIVATE};
    if (c.preloaded) env.push_back(PRELOAD);
    Result r = run(*c.tool, {c.node, "status"}, env);
    const std::string name = c.tool->substr(c.tool->rfind('/') + 1);
    EXPECT_EQ(r.status, 1) << name << " " << c.node;
    EXPECT_EQ(r.err, name + ": " + c.node + enoent + c.suggested + "\n");
  }
}

// The library's debug line comes with --verbose only.
TEST(ToolsOnSim, DebugLinesOnlyWhenVerbose) {
  Result r = on_sim(EVR, "pulse set 0 --presc 5 --delay 0 --width 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = on_sim(EVR, "--verbose pulse set 0 --presc 5 --delay 0 --width 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "EvrSetPulseParams Pulse 0: Success! prescaler is now 5\n");
}

// --vcd records the simulated boards while the commands run; without the
// simulator it says where it works and touches nothing.
TEST(ToolsOnSim, WaveformOfTheCommandsRun) {
  TempDir tmp;
  const std::string vcd = tmp.path("run.vcd");
  Result r = on_sim(EVG, "--vcd " + vcd + " enable on + swevent enable on + swevent send 0x7d");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = slurp(vcd);
  EXPECT_NE(file.find("$timescale 8 ns $end"), std::string::npos);
  EXPECT_NE(file.find("$scope module evg0 $end"), std::string::npos);
  EXPECT_NE(file.find("\nb1111101 "), std::string::npos) << file.substr(0, 2000);
  r = run(EVR, {"--vcd", tmp.path("none.vcd"), "/dev/zelt-sim/evr0", "status"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--vcd: waveforms are recorded on the simulated boards only"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(slurp(tmp.path("none.vcd")), "");
}

// With no shared system to find (a runtime folder of its own), a command
// that changes the boards says once that the change ends with the process;
// one that only reads, or a run that asked for private boards, says nothing.
TEST(ToolsOnSim, ChangeOnBoardsOfTheProcessIsNotedOnce) {
  TempDir runtime;
  const std::vector<std::string> no_system{PRELOAD, "ZELT_SIM_SYSTEM",
                                           "XDG_RUNTIME_DIR=" + runtime.path("")};
  const std::string note =
      "note: no shared system runs, so /dev/zelt-sim/evr0 is a simulated board of this process "
      "alone and what this command changes ends with it; for boards that keep their state, start "
      "a shared system first: zelt-sim start\n";
  Result r =
      run(EVR, {"/dev/zelt-sim/evr0", "enable", "on", "+", "fifo", "enable", "on", "+", "enable"},
          no_system);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "on\n");
  EXPECT_EQ(r.err, "zelt-evr: " + note);
  r = run(EVG, {"/dev/zelt-sim/evg0", "swevent", "enable", "on"}, no_system);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("zelt-evg: note: no shared system runs, so /dev/zelt-sim/evg0 is"),
            std::string::npos)
      << r.err;
  for (const char *reader : {"status", "enable", "map dump 0", "fifo read", "wait 0"}) {
    std::vector<std::string> args{"/dev/zelt-sim/evr0"};
    for (const std::string &w : words(reader)) args.push_back(w);
    r = run(EVR, args, no_system);
    EXPECT_EQ(r.status, 0) << reader;
    EXPECT_EQ(r.err, "") << reader;
  }
  r = on_sim(EVR, "enable on");
  EXPECT_EQ(r.err, "");
}

// --timeout ends the monitor: with no --count that is its end (exit 0);
// with --count not reached, too few events (exit 1). A summary either way.
TEST(ToolsOnSim, MonitorTimeout) {
  Result r = on_sim(EVR, "monitor --timeout 0.05");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::regex_match(r.err, std::regex("zelt-evr: monitor: 0 events in [0-9.]+ "
                                                 "s \\(0\\.0 per second\\), 0 FIFO overflows\n")))
      << r.err;
  r = on_sim(EVR, "monitor --count 2 --timeout 0.05 --format json + status");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\nzelt-evr: monitor: 0 of 2 events within 0.050 s\n"), std::string::npos)
      << r.err;
}

// A sequence from standard input, loaded and dumped in one run.
TEST(ToolsOnSim, SequenceFromStandardInput) {
  TempDir tmp;
  Result r = run(EVG, {"/dev/zelt-sim/evg0", "seq", "load", "1", "-", "+", "seq", "dump", "1"},
                 {PRELOAD, PRIVATE}, tmp.file("seq", "100 0x01\n200 2\n"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Ram1: Timestamp 00000064 Code 01\nRam1: Timestamp 000000c8 Code 02\n");
}

}  // namespace

// A counter firing every tick gives the boards more work than the host can do
// in real time: board time falls behind the wall clock, but the program still
// runs to its end (it used to stall in the model for good).
TEST(ToolsOnSim, BoardsBusierThanTheHostDoNotStallTheProgram) {
  Result r = on_sim(EVG,
                    "enable on + trigger set 0 --code 0x10 --enable on + mxc set 0 --presc 1 "
                    "--trig 0 + wait 200 + mxc dump");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(lines_match(r.out, {"MXC0 Prescaler 00000001 \\(1\\) Trig 00000001 State [01]"}));
}
