// zelt-sim: runs a virtual timing system that every program of this user
// shares, as they would share real boards.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/web/address.h"
#include "zelt_sim.h"

namespace {

namespace shared = zelt::sim::shared;

const char *const kUsage =
    "Usage: zelt-sim COMMAND [OPTIONS]\n"
    "\n"
    "Runs a virtual timing system (one event generator and N event receivers)\n"
    "that every program of this user shares, as it would share real boards:\n"
    "their state lasts until the system stops, events and interrupts cross\n"
    "processes. Programs reach it with the simulator preloaded\n"
    "(LD_PRELOAD=libzelt-sim.so) through /dev/zelt-sim/evg0 and\n"
    "/dev/zelt-sim/evr<N>.\n"
    "\n"
    "Commands:\n"
    "  start     start a system in the background; returns once it accepts programs\n"
    "  run       the same in the foreground, until Ctrl-C\n"
    "  status    show its boards, programs, board time and event counts\n"
    "  stop      stop it; programs still attached then see their boards gone\n"
    "  advance   move board time of a system with manual time\n"
    "\n"
    "Every command acts on the system that --name NAME gives, or else\n"
    "ZELT_SIM_SYSTEM names, or else the system \"default\". A program preloaded\n"
    "with the simulator uses the same choice: ZELT_SIM_SYSTEM=NAME that system\n"
    "(opening a board fails while it does not run), ZELT_SIM_SYSTEM=private boards\n"
    "of its own, and unset the default system when it runs, boards of its own\n"
    "otherwise.\n"
    "\n"
    "zelt-sim COMMAND --help tells more. Exit status: 0 done, 1 the system did not\n"
    "do it (it does not run, runs already, ...), 2 bad command line.\n";

struct Command {
  const char *about;
  const char *usage;
  bool options;  // takes --receivers, --manual-time, --trace, --vcd and --web
  const char *arg;
};

const std::map<std::string, Command> kCommands = {
    {"start",
     {"Start a system in the background and return once programs can attach to it.",
      "zelt-sim start [--name NAME] [--receivers N] [--manual-time] [--trace FILE] [--vcd FILE]\n"
      "                [--web [ADDRESS:]PORT [--web-public]]\n"
      "                [--link-serve ADDR:PORT] [--link-from HOST:PORT [--link-delay TICKS]]",
      true, nullptr}},
    {"run",
     {"Run a system in the foreground until it is stopped or Ctrl-C.",
      "zelt-sim run [--name NAME] [--receivers N] [--manual-time] [--trace FILE] [--vcd FILE]\n"
      "                [--web [ADDRESS:]PORT [--web-public]]\n"
      "                [--link-serve ADDR:PORT] [--link-from HOST:PORT [--link-delay TICKS]]",
      true, nullptr}},
    {"status",
     {"Show the system's boards, the programs attached and their board descriptors, "
      "board time and event counts. Exit status 0 while it runs, 1 when it does not.",
      "zelt-sim status [--name NAME]", false, nullptr}},
    {"stop",
     {"Stop the system. Programs still attached see their boards gone: reads show all "
      "ones, writes are dropped, new opens fail.",
      "zelt-sim stop [--name NAME]", false, nullptr}},
    {"advance",
     {"Move board time of a system started with --manual-time forward by TICKS event-clock "
      "ticks (125,000,000 a second); everything due meanwhile happens.",
      "zelt-sim advance TICKS [--name NAME]", false, "TICKS"}},
};

const char *const kOptionHelp =
    "  --name NAME      the system (1 to 64 letters, digits, '.', '_', '-')\n"
    "  --receivers N    receivers, 0..64 (start, run; default 1)\n"
    "  --manual-time    board time moves only with zelt-sim advance (start, run)\n"
    "  --trace FILE     every program's register accesses in FILE, each line with\n"
    "                   its pid (start, run)\n"
    "  --vcd FILE       a waveform of every output, event and bus bit in FILE, a\n"
    "                   Value Change Dump in event-clock ticks (start, run)\n"
    "  --link-serve ADDR:PORT  serve the generator's link to other systems over TCP\n"
    "                   at that address alone (port 0: any free port, status shows it)\n"
    "  --link-from HOST:PORT   the receivers take their link from the system served\n"
    "                   there; its evg0 does not open here, board time follows its\n"
    "                   generator's (either may start first)\n"
    "  --link-delay TICKS  from the generator's send to arrival here, 1..7500000000\n"
    "                   (default 125000, 1 ms); silent longer, the link is lost (start, run)\n"
    "  --web [ADDRESS:]PORT\n"
    "                   a live, read-only view of the boards in a browser at\n"
    "                   http://ADDRESS:PORT/ (default address 127.0.0.1), and its\n"
    "                   JSON at /api/status (start, run)\n"
    "  --web-public     let --web name an address outside loopback: whoever reaches\n"
    "                   it sees every board of this user (start, run)\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Line {
  std::string command, name, arg;
  shared::Options options;
};

std::string default_name() {
  const char *env = std::getenv("ZELT_SIM_SYSTEM");
  return env && *env ? env : "default";
}

long number(const std::string &what, const std::string &text, long lo, long hi) {
  char *end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    throw UsageError(what + " must be " + std::to_string(lo) + ".." + std::to_string(hi) +
                     ", got '" + text.substr(0, 40) + "'");
  return static_cast<long>(v);
}

// Returns false when help was asked for (and printed).
bool parse(int argc, char **argv, Line &line) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) throw UsageError("a COMMAND is required: start, run, status, stop or advance");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return false;
  }
  const auto it = kCommands.find(args[0]);
  if (it == kCommands.end())
    throw UsageError("unknown command '" + args[0].substr(0, 40) +
                     "'; the commands are start, run, status, stop and advance");
  line.command = args[0];
  const Command &c = it->second;
  line.name = default_name();
  bool delay_given = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string &a = args[i];
    const auto value = [&]() -> const std::string & {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::printf("%s\n\n  %s\n\n%s\n%s", c.usage, c.about, c.options ? "Options:" : "Option:",
                  c.options ? kOptionHelp : "  --name NAME      the system\n");
      return false;
    } else if (a == "--name") {
      line.name = value();
    } else if (c.options && a == "--receivers") {
      line.options.receivers = static_cast<int>(number("--receivers", value(), 0, 64));
    } else if (c.options && a == "--manual-time") {
      line.options.manual_time = true;
    } else if (c.options && a == "--trace") {
      line.options.trace = value();
    } else if (c.options && a == "--vcd") {
      line.options.vcd = value();
    } else if (c.options && a == "--link-serve") {
      line.options.link_serve = value();
    } else if (c.options && a == "--link-from") {
      line.options.link_from = value();
    } else if (c.options && a == "--link-delay") {
      line.options.link_delay =
          static_cast<std::uint64_t>(number("--link-delay", value(), 1, 7500000000L));
      delay_given = true;
    } else if (c.options && a == "--web") {
      line.options.web = value();
      if (line.options.web.empty()) throw UsageError("--web needs [ADDRESS:]PORT");
    } else if (c.options && a == "--web-public") {
      line.options.web_public = true;
    } else if (c.arg && line.arg.empty() && a.rfind("-", 0) != 0) {
      line.arg = a;
    } else {
      throw UsageError(line.command + ": unexpected argument '" + a.substr(0, 40) + "'");
    }
  }
  if (delay_given && line.options.link_from.empty())
    throw UsageError("--link-delay is the delay of a link taken with --link-from");
  if (line.options.manual_time && !line.options.link_from.empty())
    throw UsageError("a system with --link-from follows its generator's time: no --manual-time");
  if (c.arg && line.arg.empty()) throw UsageError(line.command + ": " + c.arg + " is required");
  zelt::sim::web::Address where;
  std::string why;
  if (!line.options.web.empty() &&
      !zelt::sim::web::parse_address(line.options.web, line.options.web_public, where, why))
    throw UsageError(why);
  if (line.options.web_public && line.options.web.empty())
    throw UsageError("--web-public goes with --web");
  if (line.name == "private")
    throw UsageError("'private' names boards of one process, not a shared system; give --name");
  return true;
}

// Where the web view listens, as a browser is pointed there.
std::string web_url(const Line &l) {
  zelt::sim::web::Address a;
  std::string why;
  zelt::sim::web::parse_address(l.options.web, true, a, why);
  const bool v6 = a.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port) + "/";
}

int run(const Line &l) {
  if (l.command == "start") {
    shared::start(l.name, l.options);
    std::printf("zelt-sim: system '%s' started: %d receiver%s, %s\n", l.name.c_str(),
                l.options.receivers, l.options.receivers == 1 ? "" : "s",
                !l.options.link_from.empty() ? ("link from " + l.options.link_from).c_str()
                : l.options.manual_time      ? "manual time"
                                             : "wall-clock time");
    if (!l.options.web.empty()) std::printf("zelt-sim: web view at %s\n", web_url(l).c_str());
  } else if (l.command == "run") {
    std::printf("zelt-sim: system '%s' runs; Ctrl-C stops it\n", l.name.c_str());
    if (!l.options.web.empty()) std::printf("zelt-sim: web view at %s\n", web_url(l).c_str());
    std::fflush(stdout);
    shared::run(l.name, l.options);
  } else if (l.command == "status") {
    if (!shared::running(l.name)) {
      std::printf("system %s: not running\n", l.name.c_str());
      return 1;
    }
    std::fputs(shared::status(l.name).c_str(), stdout);
  } else if (l.command == "stop") {
    shared::stop(l.name);
    std::printf("zelt-sim: system '%s' stopped\n", l.name.c_str());
  } else {
    const long ticks = number("TICKS", l.arg, 0, 0x7FFFFFFFFFFFFFFFL);
    shared::advance(l.name, static_cast<std::uint64_t>(ticks));
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Line line;
  try {
    if (!parse(argc, argv, line)) return 0;
  } catch (const UsageError &e) {
    std::fprintf(stderr, "zelt-sim: %s\nzelt-sim --help tells more.\n", e.what());
    return 2;
  }
  try {
    const int status = run(line);
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zelt-sim: cannot write the output: %s\n", std::strerror(errno));
      return 1;
    }
    return status;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
