// The tools as a new user meets them, before any board is reached: help on
// every level, bad input refused with one line and exit 2, a device that
// cannot be opened refused with exit 1, and the sequence file checks.
#include <gtest/gtest.h>

#include <set>

#include "run_tool.h"

using namespace tools_test;

namespace {

// Both macros hold a path to the tool's program: the tests take the part after the last '/' as the
// name that starts its messages. The test tables keep pointers to these two strings, so they have
// to live as long as the tests run.
const std::string EVG = ZELT_EVG, EVR = ZELT_EVR;
// Never opened: every run here stops before the board.
const std::string NODEV = "/nonexistent/zelt0";
// Compared as part of whole messages, so names, order and separators must match what the tool
// prints. A command added to the receiver's tool, or moved in its list, has to be changed here
// too.
const std::string EVR_COMMANDS =
    "status, hexdump, enable, forward, violation, fracdiv, map, fifo, time, pulse, prescaler, "
    "out, irq, dbuf, input, diag, delay, monitor, wait";
// The generator's list has no "fifo" and the receiver's has no "seq". The bad input table relies
// on this when it gives each tool a command of the other.
const std::string EVG_COMMANDS =
    "status, enable, rx, violation, fracdiv, rf, swevent, seq, trigger, univin, dbus, univout, "
    "mxc, ac, evan, dbuf, wait";

// The space goes in only once something is in the string: {} gives "" and {"map", "set"} gives
// "map set". The result serves as trace text, as part of the expected usage line and as the key in
// the set of seen paths.
std::string join(const std::vector<std::string> &words) {
  std::string s;
  for (const std::string &w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// The names under "Commands:" in a help text.
std::vector<std::string> commands_in(const std::string &help) {
  std::vector<std::string> names;
  // Set by the heading, so indented lines above "Commands:" are not taken for commands.
  bool in = false;
  for (const std::string &line : split_lines(help)) {
    if (line == "Commands:") {
      in = true;
    } else if (in && line.rfind("  ", 0) == 0) {
      // The name runs from column 2 to the next space: in "  status  text" that space is at 8, so
      // 6 characters are taken. With no space after the name the count is huge and substr stops at
      // the end of the line. A deeper indent would give an empty name, so names have to start
      // right after the two spaces.
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (in) {
      // The first line without the indent, a blank one included, ends the list. Indented options
      // further down are thus not walked as commands.
      break;
    }
  }
  // Empty for a command without subcommands, which is what ends the recursion in walk().
  return names;
}

// Walks the command tree by its own help texts; returns every path seen.
void walk(const std::string &tool, std::vector<std::string> path, std::set<std::string> &seen) {
  // The device comes first although it does not exist: help has to be answered before the tool
  // tries to open it, or the status below would be 1.
  std::vector<std::string> args{NODEV};
  args.insert(args.end(), path.begin(), path.end());
  args.push_back("--help");
  Result r = run(tool, args);
  SCOPED_TRACE(tool + " " + join(path));
  // A failed ASSERT leaves this call only. The branch below this path is skipped, since its help
  // text can't be relied on, while the callers go on with the sibling commands.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Below the top level the full path must appear, as in "Usage: zelt-evr DEVICE map set", so a
  // subcommand that answers with its parent's help is noticed. The top level has a longer usage
  // line of its own, checked in another test.
  std::string usage = path.empty()
                          ? "Usage: "
                          : "Usage: " + tool.substr(tool.rfind('/') + 1) + " DEVICE " + join(path);
  EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
  // Recorded only after the status check passed, so a path in the set did answer help. The top
  // level goes in as "".
  seen.insert(join(path));
  for (const std::string &name : commands_in(r.out)) {
    // A fresh copy for each child: pushing onto path itself would leave the name of one sibling in
    // front of the next.
    std::vector<std::string> sub = path;
    sub.push_back(name);
    walk(tool, sub, seen);
  }
}

TEST(ToolHelp, EveryCommandOfBothToolsAnswersHelp) {
  std::set<std::string> evr, evg;
  walk(EVR, {}, evr);
  walk(EVG, {}, evg);
  // Samples from the tree, needed because walk() alone would pass on a help text in which
  // commands_in() finds nothing: it would then see just the top level. They cover one, two and
  // three words, "out tb set" being the deepest.
  for (const char *path : {"map set", "fifo read", "pulse dump", "out tb set", "irq pulse-map",
                           "dbuf receive", "input back", "diag read", "delay set", "wait"})
    EXPECT_TRUE(evr.count(path)) << path;
  for (const char *path : {"seq load", "seq control", "trigger dump", "univin set", "dbus set",
                           "univout", "mxc sync", "ac set", "rf", "evan dump", "swevent send"})
    EXPECT_TRUE(evg.count(path)) << path;
}

// The top-level help has one usage line, the tool's own; every list of
// values is named by its kind.
TEST(ToolHelp, TopLevelUsageOnceAndArgumentsNamed) {
  for (const std::string *tool : {&EVG, &EVR}) {
    Result r = run(*tool, {"--help"});
    std::string name = tool->substr(tool->rfind('/') + 1);
    // First and last match at the same place means there is no second one. It would also hold with
    // no match at all, so the next check has to find the line itself.
    EXPECT_EQ(r.out.find("Usage: "), r.out.rfind("Usage: ")) << r.out;
    // The newlines at both ends pin the whole line, so extra words before or after it fail. The
    // --verbose option belongs to the receiver's tool alone.
    EXPECT_NE(r.out.find("\nUsage: " + name + (name == "zelt-evr" ? " [--verbose]" : "") +
                         " [--vcd FILE] DEVICE COMMAND [ARGS] [+ COMMAND [ARGS]]...\n"),
              std::string::npos)
        << r.out;
  }
  Result r = run(EVG, {NODEV, "swevent", "send", "--help"});
  EXPECT_NE(r.out.find("  CODE N ..."), std::string::npos) << r.out;
  r = run(EVR, {NODEV, "hexdump", "--help"});
  EXPECT_NE(r.out.find("FIFOEvent (0x078) shows as --------"), std::string::npos) << r.out;
}

TEST(ToolHelp, HelpInALaterCommandOfAChainRunsNothing) {
  // The first command is valid and would need the board. Status 0 and an empty stderr show that
  // the whole chain is parsed, and the help answered, before anything is opened.
  Result r = run(EVR, {NODEV, "enable", "on", "+", "map", "set", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: zelt-evr DEVICE map set"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// One run and the error line it must give, without the final newline. The tool is a pointer to one
// of the constants above, so a row does not own it. Whether args include the device depends on the
// test: the first table leaves it out, the one for unknown options spells it out.
struct BadInput {
  const std::string *tool;
  std::vector<std::string> args;
  std::string message;
};

TEST(ToolInput, BadInputExits2WithOneLineNamingTheArgument) {
  // Shared by the rows on --timeout, which differ just in the value echoed at the end. They cover
  // a negative value, a fourth decimal, one step past the limit (604800.001), a missing leading
  // digit and an exponent.
  const std::string TIMEOUT =
      "zelt-evr: monitor: --timeout must be seconds, 0..604800 in steps of 0.001, got ";
  // Numeric rows mostly sit one past a limit, such as 32 for 0..31 or 0 for 1..255, so a limit
  // that is off by one shows. Values are echoed as typed: 0x20 stays 0x20 and is not turned into
  // 32. When a range or an option changes in a tool, its row here has to follow.
  const BadInput cases[] = {
      {&EVR,
       {"pulse", "set", "32", "--enable", "on"},
       "zelt-evr: pulse set: GEN must be 0..31, got 32"},
      {&EVR,
       {"pulse", "set", "x", "--enable", "on"},
       "zelt-evr: pulse set: GEN must be 0..31, got x"},
      {&EVR,
       {"pulse", "set", "1", "--presc", "1"},
       "zelt-evr: pulse set: --presc, --delay and --width go together"},
      {&EVR,
       {"pulse", "set", "1", "--polarity", "up"},
       "zelt-evr: pulse set: --polarity must be pos or neg, got up"},
      {&EVR, {"map", "set", "0", "0", "--fifo"}, "zelt-evr: map set: CODE must be 1..255, got 0"},
      {&EVR, {"map", "clear", "2", "1", "--fifo"}, "zelt-evr: map clear: RAM must be 0..1, got 2"},
      {&EVR, {"map", "set", "0", "-1", "--fifo"}, "zelt-evr: map set: CODE must be 1..255, got -1"},
      {&EVR,
       {"map", "set", "0", "1", "--trig", "0x20"},
       "zelt-evr: map set: --trig must be 0..31, got 0x20"},
      {&EVR,
       {"map", "set", "0", "1"},
       "zelt-evr: map set: give --trig, --set, --clear, --fifo, --latch, --led, --forward or "
       "--stop-fifo"},
      {&EVR, {"enable", "maybe"}, "zelt-evr: enable: STATE must be on or off, got maybe"},
      {&EVR, {"out", "tb", "set", "64", "1"}, "zelt-evr: out tb set: OUTPUT must be 0..63, got 64"},
      {&EVR,
       {"out", "fp", "set", "0", "0x10000"},
       "zelt-evr: out fp set: MAP must be 0..0xffff, got 0x10000"},
      {&EVR, {"out", "univ", "dump", "33"}, "zelt-evr: out univ dump: COUNT must be 1..32, got 33"},
      {&EVR, {"prescaler", "64", "1"}, "zelt-evr: prescaler: PRESC must be 0..63, got 64"},
      {&EVR,
       {"irq", "enable", "0x100000000"},
       "zelt-evr: irq enable: MASK must be 0..0xffffffff, got 0x100000000"},
      {&EVR, {"input", "ext", "16", "on"}, "zelt-evr: input ext: INPUT must be 0..15, got 16"},
      {&EVR, {"input", "dbus", "0", "256"}, "zelt-evr: input dbus: MASK must be 0..255, got 256"},
      {&EVR, {"diag", "read", "32"}, "zelt-evr: diag read: IDX must be 0..31, got 32"},
      {&EVR,
       {"delay", "set", "0", "1024", "0"},
       "zelt-evr: delay set: DLY0 must be 0..1023, got 1024"},
      {&EVR, {"delay", "enable", "2", "on"}, "zelt-evr: delay enable: MODULE must be 0..1, got 2"},
      {&EVR,
       {"fifo", "bogus"},
       "zelt-evr: fifo: unknown command 'bogus', one of: read, dump, reset, enable, stop-event"},
      {&EVR, {"bogus"}, "zelt-evr: unknown command 'bogus', one of: " + EVR_COMMANDS},
      {&EVG, {"fifo", "read"}, "zelt-evg: unknown command 'fifo', one of: " + EVG_COMMANDS},
      {&EVR,
       {"fifo"},
       "zelt-evr: fifo: COMMAND is required, one of: read, dump, reset, enable, stop-event"},
      {&EVR, {"enable", "on", "status"}, "zelt-evr: enable: unexpected argument: status"},
      {&EVR, {"enable", "on", "+"}, "zelt-evr: a command must follow '+'"},
      {&EVR, {"seq", "load", "0", "f"}, "zelt-evr: unknown command 'seq', one of: " + EVR_COMMANDS},
      {&EVR, {"map", "dump", "0", "1", "2"}, "zelt-evr: map dump: unexpected arguments: 1 2"},
      // What a message echoes is escaped and cut.
      {&EVR,
       {"enable", "\x1b[2J\x7f"},
       "zelt-evr: enable: STATE must be on or off, got \\x1b[2J\\x7f"},
      {&EVR,
       {"pulse", "set", std::string(100000, '7'), "--enable", "on"},
       "zelt-evr: pulse set: GEN must be 0..31, got " + std::string(64, '7') +
           "... (100000 bytes)"},
      {&EVR,
       {"\x1b]0;title\x07"},
       "zelt-evr: unknown command '\\x1b]0;title\\x07', one of: " + EVR_COMMANDS},
      {&EVR, {"map", "set", "0"}, "zelt-evr: map set: CODE is required"},
      {&EVR, {"map", "dump", "0", "--x"}, "zelt-evr: map dump: unexpected argument: --x"},
      {&EVR, {"wait", "600001"}, "zelt-evr: wait: MS must be 0..600000, got 600001"},
      {&EVR,
       {"monitor", "--count", "0"},
       "zelt-evr: monitor: --count must be 1..0xffffffff, got 0"},
      {&EVR,
       {"monitor", "--code", "0x7d,256"},
       "zelt-evr: monitor: --code must be 1..255, got 256"},
      {&EVR, {"monitor", "--code", "0"}, "zelt-evr: monitor: --code must be 1..255, got 0"},
      {&EVR,
       {"monitor", "--format", "xml"},
       "zelt-evr: monitor: --format must be text or json, got xml"},
      {&EVR, {"monitor", "7"}, "zelt-evr: monitor: unexpected argument: 7"},
      {&EVR, {"monitor", "--timeout", "-1"}, TIMEOUT + "-1"},
      {&EVR, {"monitor", "--timeout", "1.2345"}, TIMEOUT + "1.2345"},
      {&EVR, {"monitor", "--timeout", "604800.001"}, TIMEOUT + "604800.001"},
      {&EVR, {"monitor", "--timeout", ".5"}, TIMEOUT + ".5"},
      {&EVR, {"monitor", "--timeout", "1e3"}, TIMEOUT + "1e3"},
      // A bad command later in a chain stops the whole run before the board.
      {&EVR,
       {"enable", "on", "+", "pulse", "set", "40", "--enable", "on"},
       "zelt-evr: pulse set: GEN must be 0..31, got 40"},
      {&EVG,
       {"seq", "control", "0", "--enable", "--disable"},
       "zelt-evg: seq control: give --enable or --disable, not both"},
      {&EVG,
       {"seq", "control", "0", "--trigsel", "32"},
       "zelt-evg: seq control: --trigsel must be 0..31, got 32"},
      {&EVG, {"seq", "trigger", "2"}, "zelt-evg: seq trigger: RAM must be 0..1, got 2"},
      {&EVG, {"mxc", "set", "16", "--trig", "1"}, "zelt-evg: mxc set: MXC must be 0..15, got 16"},
      {&EVG,
       {"mxc", "set", "0", "--trig", "16"},
       "zelt-evg: mxc set: --trig must be 0..15, got 16 or none"},
      {&EVG, {"ac", "set", "--div", "0"}, "zelt-evg: ac set: --div must be 1..255, got 0"},
      {&EVG, {"ac", "set", "--map", "17"}, "zelt-evg: ac set: --map must be 0..16, got 17 or none"},
      {&EVG,
       {"dbus", "set", "0", "bus"},
       "zelt-evg: dbus set: SOURCE must be off, ext, mxc, fwd or 0..3, got bus"},
      {&EVG, {"dbus", "set", "8", "ext"}, "zelt-evg: dbus set: BIT must be 0..7, got 8"},
      {&EVG,
       {"swevent", "send", "1", "256"},
       "zelt-evg: swevent send: CODE must be 0..255, got 256"},
      {&EVG,
       {"trigger", "set", "8", "--code", "1"},
       "zelt-evg: trigger set: TRIG must be 0..7, got 8"},
      {&EVG,
       {"univin", "set", "0", "--dbus", "8"},
       "zelt-evg: univin set: --dbus must be 0..7, got 8"},
      {&EVG, {"univout", "32", "0"}, "zelt-evg: univout: OUTPUT must be 0..31, got 32"},
      {&EVG, {"rf", "--div", "64"}, "zelt-evg: rf: --div must be 0..63, got 64"},
      {&EVG, {"rf"}, "zelt-evg: rf: give STATE, --div or both"},
      {&EVG,
       {"evan", "dump", "--count", "0"},
       "zelt-evg: evan dump: --count must be 1..65536, got 0"},
  };
  for (const BadInput &c : cases) {
    // The missing device is put in front of each row. Had a tool tried to open it before checking
    // the arguments, the run would end with status 1 and another message.
    std::vector<std::string> args{NODEV};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run(*c.tool, args);
    SCOPED_TRACE(join(c.args));
    EXPECT_EQ(r.status, 2);
    // Equality, not a search: a second line, a usage text or a raw control byte on stderr fails
    // the row.
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(ToolInput, MissingDeviceOrCommand) {
  Result r = run(EVR, {});
  EXPECT_EQ(r.status, 2);
  // Without any arguments a second line points to --help, unlike the single line that other bad
  // input gets.
  EXPECT_EQ(r.err, "zelt-evr: DEVICE is required\nzelt-evr --help tells more.\n");
  r = run(EVG, {NODEV});
  EXPECT_EQ(r.status, 2);
  // rfind with position 0 matches at the start only, so this is a prefix test. The rest of the
  // command list is left open here.
  EXPECT_EQ(r.err.rfind("zelt-evg: COMMAND is required, one of: status, enable,", 0), 0u) << r.err;
}

// An option the tool does not know, anywhere before the command, is named
// as the tool's own (not blamed on the command), ahead of what it may have
// left missing; options after the command stay the command's.
TEST(ToolInput, UnknownOptionBeforeTheCommandIsNamed) {
  const std::string EVR_OPTIONS = ", one of: --help, --verbose, --vcd";
  // These rows hold the full command line, because the place of the option relative to DEVICE, the
  // command and '+' decides whose option it is. After a '+' the tool's own options are expected
  // again until the next command name, while the same word after "status" is an unexpected
  // argument of that command. With several unknown options, the known one between them is not
  // listed.
  const BadInput cases[] = {
      {&EVR, {"--bogus"}, "zelt-evr: unknown option '--bogus'" + EVR_OPTIONS},
      {&EVG, {"--bogus"}, "zelt-evg: unknown option '--bogus', one of: --help, --vcd"},
      {&EVR, {"--bogus", NODEV, "status"}, "zelt-evr: unknown option '--bogus'" + EVR_OPTIONS},
      {&EVR, {NODEV, "--bogus", "status"}, "zelt-evr: unknown option '--bogus'" + EVR_OPTIONS},
      {&EVR, {"-x", NODEV}, "zelt-evr: unknown option '-x'" + EVR_OPTIONS},
      {&EVR,
       {"--bogus", NODEV, "map", "set", "0"},
       "zelt-evr: unknown option '--bogus'" + EVR_OPTIONS},
      {&EVR,
       {"--verbos", "--verbose", "-q", NODEV, "status"},
       "zelt-evr: unknown options '--verbos', '-q'" + EVR_OPTIONS},
      {&EVR,
       {"--\x1b[2J=1", NODEV, "status"},
       "zelt-evr: unknown option '--\\x1b[2J=1'" + EVR_OPTIONS},
      {&EVG,
       {NODEV, "status", "+", "--bogus", "status"},
       "zelt-evg: unknown option '--bogus', one of: --help, --vcd"},
      {&EVR, {NODEV, "status", "--bogus"}, "zelt-evr: status: unexpected argument: --bogus"},
      {&EVR, {NODEV, "map", "dump", "0", "--x"}, "zelt-evr: map dump: unexpected argument: --x"},
  };
  for (const BadInput &c : cases) {
    Result r = run(*c.tool, c.args);
    SCOPED_TRACE(join(c.args));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
  // The tool's own options, before or after DEVICE, reach the open.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--verbose", NODEV, "status"}, {NODEV, "--verbose", "status"}}) {
    Result r = run(EVR, args);
    SCOPED_TRACE(join(args));
    // Status 1 with the open error is the proof that the option was accepted: a refused option
    // would give 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zelt-evr: " + NODEV + ": No such file or directory\n");
  }
}

TEST(ToolInput, DeviceThatCannotBeOpenedExits1NamingPathAndError) {
  // Status 1 is kept for trouble with the device and 2 for bad input. Many tests here tell from
  // this difference how far a run got.
  for (const std::string *tool : {&EVG, &EVR}) {
    Result r = run(*tool, {NODEV, "status"});
    EXPECT_EQ(r.status, 1);
    std::string name = tool->substr(tool->rfind('/') + 1);
    EXPECT_EQ(r.err, name + ": " + NODEV + ": No such file or directory\n");
    EXPECT_EQ(r.out, "");
  }
}

// Regular files stand in for boards only when they hold the register
// window; anything else is refused with the reason, and left as it was.
TEST(ToolDevice, FileTooSmallOrNoBoardIsRefusedAndKept) {
  TempDir tmp;
  // The sizes sit below each window. The 32768 zero bytes would be enough for a receiver but are
  // half of what the generator needs, so the limit must depend on the tool. The last two rows are
  // no regular files and are refused for their kind, not for their size.
  struct Case {
    const std::string *tool;
    std::string path, message;
  } cases[] = {
      {&EVR, tmp.file("notes.txt", std::string(100, 'n')),
       "a file of 100 bytes, smaller than an event receiver's register window (32768 bytes)"},
      {&EVR, tmp.file("empty", ""),
       "a file of 0 bytes, smaller than an event receiver's register window (32768 bytes)"},
      {&EVG, tmp.file("evr.img", std::string(32768, '\0')),
       "a file of 32768 bytes, smaller than an event generator's register window (65536 bytes)"},
      {&EVG, tmp.path(""), "Is a directory"},
      {&EVR, "/dev/null", "No such device: not a board's device node"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = slurp(c.path);
    // A command that writes, so that a tool which refused the file too late would leave a trace in
    // it.
    Result r = run(*c.tool, {c.path, "enable", "on"});
    std::string name = c.tool->substr(c.tool->rfind('/') + 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, name + ": " + c.path + ": " + c.message + "\n");
    EXPECT_EQ(slurp(c.path), before);
  }
}

TEST(ToolDevice, RegisterImageAsLargeAsTheWindowIsABoard) {
  TempDir tmp;
  std::string image = tmp.file("evr.img", std::string(32768, '\0'));
  // Setting prints nothing and asking prints the state, so "on" comes from the second command,
  // which reads back what the first one wrote.
  Result r = run(EVR, {image, "enable", "on", "+", "enable"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "on\n");
  // The register takes bytes 4 to 7 of the image, highest byte first, so its top bit shows as 0x80
  // in byte 4. The explicit length 4 is needed: without it the string would end at the first NUL.
  EXPECT_EQ(slurp(image).substr(4, 4), std::string("\x80\0\0\0", 4));  // Control: MSEN
}

// An image delivers no interrupts: the monitor says so, exits 1 and leaves
// the registers as they were, its setup taken back; a board that reads all
// ones is no board.
TEST(ToolDevice, MonitorOnAnImageAndAnImageOfAllOnes) {
  TempDir tmp;
  const std::string zeros(32768, '\0');
  std::string image = tmp.file("evr.img", zeros);
  // The timeout bounds the run should the monitor start waiting after all, in which case the
  // status and message below would not match.
  Result r = run(EVR, {image, "monitor", "--timeout", "5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "zelt-evr: monitor: the device delivers no interrupts: Inappropriate ioctl for device\n");
  // Compared as a bool, so a failure doesn't print two strings of 32768 bytes.
  EXPECT_TRUE(slurp(image) == zeros);

  // As large as the window, so the size check passes and the refusal has to come from what the
  // registers read.
  std::string ones = tmp.file("ones.img", std::string(32768, '\xff'));
  r = run(EVR, {ones, "status"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(": the board no longer answers, its registers read all ones"),
            std::string::npos)
      << r.err;
}

// Output that could not be written fails the run, with the reason.
TEST(ToolOutput, LostOutputExits1) {
  TempDir tmp;
  // 65536 bytes is the generator's full window, so "status" gets past the open and fails at its
  // output alone.
  std::string image = tmp.file("evg.img", std::string(65536, '\0'));
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{image, "status"}}) {
    SCOPED_TRACE(args.back());
    // Every write to /dev/full fails with "No space left on device". The arguments after args are
    // the environment, standard input and standard output; stderr is still captured. Since output
    // is usually buffered, a tool has to check the final flush as well to notice the loss.
    Result r = run(EVG, args, {}, "/dev/null", "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zelt-evg: standard output: No space left on device\n");
  }
  // A setter prints nothing, so nothing is lost.
  EXPECT_EQ(run(EVG, {image, "enable", "on"}, {}, "/dev/null", "/dev/full").status, 0);
}

TEST(ToolInput, DataBufferFileMustHoldWholeWords) {
  TempDir tmp;
  for (const std::string *tool : {&EVG, &EVR}) {
    std::string name = tool->substr(tool->rfind('/') + 1);
    // Six bytes lie within 4..2048, so it is the multiple of 4 that fails.
    Result r = run(*tool, {NODEV, "dbuf", "send", tmp.file("odd", "abcdef")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, name + ": dbuf send: FILE must hold 4..2048 bytes, a multiple of 4, got 6\n");
    // 2052 is a multiple of 4, so here the upper limit alone is at fault. The message gives no
    // size, just "more than 2048", which also fits input without an end.
    r = run(*tool, {NODEV, "dbuf", "send", tmp.file("big", std::string(2052, 'x'))});
    EXPECT_EQ(
        r.err,
        name + ": dbuf send: FILE must hold 4..2048 bytes, a multiple of 4, got more than 2048\n");
    r = run(*tool, {NODEV, "dbuf", "send", tmp.path("none")});
    // A missing data file is bad input and gives 2, although the text is the same as for a missing
    // device, which gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, name + ": dbuf send: " + tmp.path("none") + ": No such file or directory\n");
    r = run(*tool, {NODEV, "dbuf", "send", tmp.path("")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, name + ": dbuf send: " + tmp.path("") + ": Is a directory\n");
    // This input has no end: the tool has to stop reading once it is past the limit, or the run
    // would hang.
    r = run(*tool, {NODEV, "dbuf", "send", "/dev/zero"});
    EXPECT_EQ(
        r.err,
        name + ": dbuf send: FILE must hold 4..2048 bytes, a multiple of 4, got more than 2048\n");
  }
}

// Every bad line is reported with its number; the run stops before the board
// is opened (else the missing device would exit 1).
TEST(ToolSeqFile, EveryBadLineIsReportedByNumber) {
  TempDir tmp;
  std::string f = tmp.file("bad.seq",
                           "# a sequence with faults\n"
                           "100 0x01\n"
                           "\n"
                           "200 300\n"
                           "0x12g 2\n"
                           "150 3   # fine: after 100\n"
                           "150 4\n"
                           "300\n"
                           "400 5 6\n"
                           "500 0\n");
  Result r = run(EVG, {NODEV, "seq", "load", "0", f});
  EXPECT_EQ(r.status, 2);
  std::string at = "zelt-evg: seq load: " + f + ":";
  EXPECT_EQ(split_lines(r.err),
            (std::vector<std::string>{
                at + "4: code must be 1..255, got 300",
                at + "5: timestamp must be 0..0xffffffff, got 0x12g",
                at + "7: timestamps must rise from line to line, got 150 after 150",
                at + "8: expected TIMESTAMP CODE, got '300'",
                at + "9: expected TIMESTAMP CODE, got '400 5 6'",
                at + "10: code must be 1..255, got 0",
            }));
  EXPECT_EQ(r.out, "");
}

// A file that is no sequence file: read no further than a sequence file may
// be, and echo nothing raw.
TEST(ToolSeqFile, FilesThatAreNoSequenceFiles) {
  TempDir tmp;
  // The length 6 keeps the NUL and what follows it in the string. Columns count from 1, so "2 "
  // puts the NUL at column 3.
  const std::string bad = tmp.file("bad.seq", "1 1\n" + std::string("2 \0 2\n", 6) +
                                                  "3 x\x1b[2J\n" + std::string(3000, 'y') + " 4\n");
  const std::string at = "zelt-evg: seq load: " + bad + ":";
  // The directory and the two endless devices each give one message, as reading stops before any
  // line is judged. /dev/zero is thus reported for its size and not for its NUL bytes, and the
  // random content of /dev/urandom can't change the expected text. The file with bad lines gives
  // one message for each of them, with the 3000 letters cut to 64.
  const struct {
    std::string file, err;
  } cases[] = {
      {tmp.path(""), "zelt-evg: seq load: " + tmp.path("") + ": Is a directory\n"},
      {"/dev/zero",
       "zelt-evg: seq load: /dev/zero: more than 1048576 bytes, the most a sequence file may "
       "hold\n"},
      {"/dev/urandom",
       "zelt-evg: seq load: /dev/urandom: more than 1048576 bytes, the most a sequence file may "
       "hold\n"},
      {bad, at + "2: NUL byte at column 3\n" + at + "3: code must be 1..255, got x\\x1b[2J\n" + at +
                "4: timestamp must be 0..0xffffffff, got " + std::string(64, 'y') +
                "... (3000 bytes)\n"},
  };
  for (const auto &c : cases) {
    Result r = run(EVG, {NODEV, "seq", "load", "0", c.file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ToolSeqFile, StandardInputAsFile) {
  TempDir tmp;
  // The name "-" stands for standard input, which the fourth argument of run() supplies from a
  // file. Messages then say "standard input" where the file name would be.
  Result r = run(EVG, {NODEV, "seq", "load", "0", "-"}, {}, tmp.file("in", "100 1\n100 2\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "zelt-evg: seq load: standard input:2: timestamps must rise from line to line, got 100 "
            "after 100\n");
  // Good lines go on to the device.
  r = run(EVG, {NODEV, "seq", "load", "0", "-"}, {}, tmp.file("good", "100 1\n"));
  // Status 1 means the entries were accepted and the missing device stopped the run; a fault in
  // the entries would give 2.
  EXPECT_EQ(r.status, 1);
}

TEST(ToolSeqFile, FileLimits) {
  TempDir tmp;
  std::string full;
  for (int i = 0; i < 2049; ++i) full += std::to_string(10 * (i + 1)) + " 1\n";
  std::string f = tmp.file("long.seq", full);
  Result r = run(EVG, {NODEV, "seq", "load", "1", f});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zelt-evg: seq load: " + f + ":2049: a sequence RAM holds 2048 entries\n");

  // Nothing is wrong with either line, but a file without entries is refused as a whole, so the
  // message carries no line number.
  f = tmp.file("empty.seq", "# nothing\n\n");
  r = run(EVG, {NODEV, "seq", "load", "0", f});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zelt-evg: seq load: " + f + ": no entries\n");

  r = run(EVG, {NODEV, "seq", "load", "0", tmp.path("missing.seq")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "zelt-evg: seq load: " + tmp.path("missing.seq") + ": No such file or directory\n");

  // f is still the file without entries. That the message speaks of RAM alone shows the arguments
  // are checked before the file is.
  r = run(EVG, {NODEV, "seq", "load", "2", f});
  EXPECT_EQ(r.err, "zelt-evg: seq load: RAM must be 0..1, got 2\n");

  // A file of 2048 good entries passes the checks and goes on to the device.
  full.erase(full.rfind("20490 1\n"));
  // The erase above cut the string from its last entry on, leaving 2048 lines that end with "20480
  // 1". This is the exact limit, so status 1 shows that a full RAM is allowed.
  r = run(EVG, {NODEV, "seq", "load", "0", tmp.file("full.seq", full)});
  EXPECT_EQ(r.status, 1);
}

}  // namespace
