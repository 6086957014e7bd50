// zelt-sim: runs a virtual timing system that every program of this user
// shares, as they would share real boards.
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/link/endpoint.h"
#include "host/web/address.h"
#include "zelt_sim.h"

namespace {

namespace shared = zelt::sim::shared;

const char *const kAbout =
    "Runs a virtual timing system (one event generator and N event receivers)\n"
    "that every program of this user shares, as it would share real boards:\n"
    "their state lasts until the system stops, events and interrupts cross\n"
    "processes. Programs reach it with the simulator preloaded\n"
    "(LD_PRELOAD=libzelt-sim.so) through /dev/zelt-sim/evg0 and\n"
    "/dev/zelt-sim/evr<N>.\n";

const char *const kChoice =
    "Every command acts on the system that --name NAME gives, or else\n"
    "ZELT_SIM_SYSTEM names, or else the system \"default\". A program preloaded\n"
    "with the simulator uses the same choice: ZELT_SIM_SYSTEM=NAME that system\n"
    "(opening a board fails while it does not run), ZELT_SIM_SYSTEM=private boards\n"
    "of its own, and unset the default system when it runs, boards of its own\n"
    "when no server runs.\n";

// main() returns 2 for a UsageError and 1 for other failures; 130 comes from advance().
const char *const kExit =
    "Exit status: 0 done, 1 the system did not do it (it does not run, runs\n"
    "already, ...), 2 bad command line, 130 an advance called off with Ctrl-C.\n";

// Thrown while the command line is read, and caught apart from other exceptions so that main() can
// exit with 2 before any system is touched.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What parse() fills and run() acts on. arg keeps the text of the command's argument, and ticks
// its value, set for advance alone.
struct Line {
  std::string command, name, arg;
  std::uint64_t ticks = 0;
  shared::Options options;
  // Needed because link_delay has a default: its value alone does not tell whether --link-delay
  // was given, which parse() must know to refuse it without --link-from.
  bool delay_given = false;
};

// A command with an arg requires exactly one: parse() refuses the line when it is missing and when
// a second one follows.
struct Command {
  const char *name;
  const char *summary;  // for the list of commands
  const char *about;
  const char *arg;  // the argument it takes, or null
};

const Command kCommands[] = {
    {"start", "start a system in the background; returns once it accepts programs",
     "Start a system in the background and return once programs can attach to it.", nullptr},
    {"run", "the same in the foreground, until Ctrl-C",
     "Run a system in the foreground until it is stopped or Ctrl-C.", nullptr},
    {"status", "show its boards, programs, board time and event counts",
     "Show the system's boards, the programs attached and their board descriptors, "
     "board time, event counts and an advance that runs. Exit status 0 while it runs, 1 "
     "when it does not.",
     nullptr},
    {"list", "name the systems running for this user",
     "Name each system running for this user, with the first line of its status. Exit "
     "status 0, also when none runs.",
     nullptr},
    {"stop", "stop it; programs still attached then see their boards gone",
     "Stop the system. Programs still attached see their boards gone: reads show all "
     "ones, writes are dropped, new opens fail.",
     nullptr},
    {"advance", "move board time of a system with manual time",
     "Move board time of a system started with --manual-time forward by TICKS event-clock "
     "ticks (125,000,000 a second); everything due meanwhile happens, and an advance costs "
     "what happens in it. Other programs use the boards meanwhile; Ctrl-C calls it off at "
     "the tick it reached and says how far it got.",
     "TICKS"}};

// Parses text as a decimal number within lo..hi, or throws a UsageError that quotes at most 40
// characters of it.
std::uint64_t number(const std::string &what, const std::string &text, std::uint64_t hi,
                     std::uint64_t lo = 0) {
  errno = 0;
  // strtoull alone would accept "-5", " 5" and "5x", so the text must also be digits throughout. A
  // number beyond 64 bits comes back as the largest value with ERANGE, which v > hi cannot notice
  // when hi is UINT64_MAX.
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      errno == ERANGE || v > hi || v < lo)
    throw UsageError(what + " must be a whole number " + std::to_string(lo) + ".." +
                     std::to_string(hi) + ", got '" + text.substr(0, 40) + "'");
  return v;
}

// The options, in one table: which commands take each (none listed: every
// one), the value it takes and what it sets.
struct Option {
  const char *name;
  const char *value;  // null for a flag
  std::vector<std::string> commands;
  const char *help;
  // Called by parse() once the command is known to take the option, in the order given, so the
  // last of a repeated option wins. It may throw UsageError; a flag gets an empty value.
  void (*set)(Line &, const std::string &);
};

const std::vector<Option> kOptions = {
    {"--name",
     "NAME",
     {"start", "run", "status", "stop", "advance"},
     "the system (1 to 64 letters, digits, '.', '_', '-')",
     [](Line &l, const std::string &v) { l.name = v; }},
    {"--receivers",
     "N",
     {"start", "run"},
     "receivers, 0..64 (default 1)",
     [](Line &l, const std::string &v) {
       // The limit of 64 is checked before the cast, so the int holds the value unchanged.
       l.options.receivers = static_cast<int>(number("--receivers", v, 64));
     }},
    {"--manual-time",
     nullptr,
     {"start", "run"},
     "board time moves only with zelt-sim advance",
     [](Line &l, const std::string &) { l.options.manual_time = true; }},
    {"--trace",
     "FILE",
     {"start", "run"},
     "every program's accesses in FILE, each line with its pid",
     [](Line &l, const std::string &v) { l.options.trace = v; }},
    {"--vcd",
     "FILE",
     {"start", "run"},
     "a waveform of every signal in FILE (a Value Change Dump)",
     [](Line &l, const std::string &v) { l.options.vcd = v; }},
    {"--link-serve",
     "ADDR:PORT",
     {"start", "run"},
     "serve the generator's link to other systems over TCP at that address alone (port 0: "
     "any free port, status shows it)",
     [](Line &l, const std::string &v) { l.options.link_serve = v; }},
    {"--link-from",
     "HOST:PORT",
     {"start", "run"},
     "the receivers take their link from the system served there; its evg0 does not open "
     "here, board time follows its generator's (either may start first)",
     [](Line &l, const std::string &v) { l.options.link_from = v; }},
    {"--link-delay",
     "TICKS",
     {"start", "run"},
     "from the generator's send to arrival here, 1..7500000000 (default 125000, 1 ms); "
     "silent longer, the link is lost",
     [](Line &l, const std::string &v) {
       l.options.link_delay = number("--link-delay", v, 7500000000ull, 1);
       l.delay_given = true;
     }},
    {"--web",
     "[ADDRESS:]PORT",
     {"start", "run"},
     "a live, read-only view of the boards in a browser at http://ADDRESS:PORT/ (default "
     "address 127.0.0.1), and its JSON at /api/status",
     [](Line &l, const std::string &v) {
       // An empty web means no view, so "--web=" would otherwise start the system without the view
       // that was asked for.
       if (v.empty()) throw UsageError("--web needs [ADDRESS:]PORT");
       l.options.web = v;
     }},
    {"--web-public",
     nullptr,
     {"start", "run"},
     "let --web name an address outside loopback: whoever reaches it sees every board of "
     "this user",
     [](Line &l, const std::string &) { l.options.web_public = true; }},
};

// Used both to refuse an option and to choose those a command's help shows, so the two agree.
bool takes(const Option &o, const std::string &command) {
  if (o.commands.empty()) return true;
  for (const std::string &c : o.commands)
    if (c == command) return true;
  return false;
}

// Null when no command has exactly this name. The result points into the constant table and stays
// valid.
const Command *find_command(const std::string &name) {
  for (const Command &c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Matches the whole name, dashes included; abbreviations are not accepted.
const Option *find_option(const std::string &name) {
  for (const Option &o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// text in lines of at most 78 characters, each indented by `indent`
// spaces; the first starts with `head` when given (on a line of its own
// when it is longer than the indent).
std::string wrapped(const std::string &text, std::size_t indent = 2, const std::string &head = "") {
  // A head wider than the indent loses its trailing spaces and gets its own line: "  --link-delay
  // TICKS " is 21 characters, so with an indent of 20 its help starts below it.
  std::string out =
      head.size() > indent ? head.substr(0, head.find_last_not_of(' ') + 1) + "\n" : "";
  std::string line = head.size() > indent ? "" : head;
  std::istringstream words(text);
  for (std::string w; words >> w;) {
    // A line of 70 characters still takes a word of 7, with the space making 78. A line that holds
    // only the indent is never broken, so a word too long for the width overflows instead of
    // leaving an empty line.
    if (line.size() > indent && line.size() + 1 + w.size() > 78) {
      out += line + "\n";
      line.clear();
    }
    // The first word after a break or a short head is padded out to the indent; later words follow
    // after one space.
    if (line.size() < indent)
      line.resize(indent, ' ');
    else
      line += ' ';
    line += w;
  }
  return out + line + "\n";
}

// With an empty command, lists every option and names the commands it is for; with a command,
// lists only what it takes and leaves the names out.
std::string option_help(const std::string &command) {
  std::string out;
  for (const Option &o : kOptions) {
    if (!command.empty() && !takes(o, command)) continue;
    // The trailing space keeps a gap before the help text even when the name just fills the
    // column.
    const std::string left =
        std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "") + " ";
    std::string where;
    if (command.empty() && !o.commands.empty()) {
      for (const std::string &c : o.commands) where += (where.empty() ? " [" : ", ") + c;
      where += "]";
    }
    out += wrapped(o.help + where, 20, left);
  }
  return out;
}

// Without a command, prints the general help; with one, its usage, description and options.
void print_help(const Command *c) {
  if (!c) {
    std::printf("Usage: zelt-sim [OPTIONS] COMMAND [OPTIONS]\n\n%s\nCommands:\n", kAbout);
    for (const Command &k : kCommands) {
      std::string left = std::string("  ") + k.name + (k.arg ? std::string(" ") + k.arg : "");
      // resize() also cuts: a command and argument longer than 18 characters would lose their end.
      // The longest now, "  advance TICKS", has 15.
      left.resize(18, ' ');
      std::printf("%s%s\n", left.c_str(), k.summary);
    }
    std::printf(
        "\nOptions (before or after the command):\n%s\n%s\n"
        "zelt-sim COMMAND --help tells more.\n%s",
        option_help("").c_str(), kChoice, kExit);
    return;
  }
  const std::string head =
      std::string("Usage: zelt-sim ") + c->name + (c->arg ? std::string(" ") + c->arg : "");
  std::string options;
  for (const Option &o : kOptions)
    if (takes(o, c->name))  // one word each, so that an option stays on one line
      options += std::string(" [") + o.name + (o.value ? std::string("\xA0") + o.value : "") + "]";
  // The indent is one more than the head, so continued options line up under the first one, a
  // space after the command.
  std::string usage = wrapped(options, head.size() + 1, head);
  // Only after wrapping do the placeholder bytes become spaces; put in earlier, they would let
  // wrapped() part an option from its value.
  for (std::size_t at; (at = usage.find('\xA0')) != std::string::npos;) usage[at] = ' ';
  std::printf("%s\n%s\nOptions:\n%s\n%s", usage.c_str(), wrapped(c->about).c_str(),
              option_help(c->name).c_str(), kExit);
}

// An empty ZELT_SIM_SYSTEM counts as unset.
std::string default_name() {
  const char *env = std::getenv("ZELT_SIM_SYSTEM");
  return env && *env ? env : "default";
}

// Options and the command in any order. Returns false when help was asked
// for (and printed).
bool parse(int argc, char **argv, Line &line) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Options are collected first and applied after the loop, since one may come before the command
  // that decides whether it is allowed.
  std::vector<std::pair<const Option *, std::string>> given;
  const Command *command = nullptr;
  bool help = false, have_arg = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // A TICKS of "-5" is the command's argument, refused as a number below.
    const bool negative =
        a.size() > 1 && a[0] == '-' && std::isdigit(static_cast<unsigned char>(a[1]));
    if (a == "--help" || a == "-h") {
      // Only noted here, so that a command named after --help still selects its own help. Errors
      // met in the loop are still reported instead of the help.
      help = true;
    } else if (a[0] == '-' && a.size() > 1 && !(negative && command && command->arg)) {
      // Only the first '=' separates, so a value may contain others: "--trace=a=b" sets the file
      // "a=b".
      const std::size_t eq = a.find('=');
      const std::string key = a.substr(0, eq);
      const Option *o = find_option(key);
      if (!o) throw UsageError("unknown option '" + key.substr(0, 40) + "'");
      std::string value;
      if (!o->value && eq != std::string::npos) throw UsageError(key + " takes no value");
      if (o->value && eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else if (o->value) {
        if (i + 1 >= args.size()) throw UsageError(key + " needs a value (" + o->value + ")");
        // The next argument is taken as it is, even when it starts with a dash: "--name --help"
        // asks for no help.
        value = args[++i];
      }
      given.emplace_back(o, value);
    } else if (!command) {
      command = find_command(a);
      if (!command)
        throw UsageError("unknown command '" + a.substr(0, 40) +
                         "'; the commands are start, run, status, list, stop and advance");
    } else if (command->arg && !have_arg) {
      // Kept as text, because a number is refused only after the loop, when help has had its
      // chance.
      line.arg = a;
      have_arg = true;
    } else {
      throw UsageError(std::string(command->name) + ": unexpected argument '" + a.substr(0, 40) +
                       "'");
    }
  }
  // Comes before the checks for missing parts, so "zelt-sim advance --help" works without TICKS.
  if (help) {
    print_help(command);
    return false;
  }
  if (!command)
    throw UsageError("a COMMAND is required: start, run, status, list, stop or advance");
  line.command = command->name;
  // Set before the options are applied, so that --name overrides the environment.
  line.name = default_name();
  for (const auto &[o, value] : given) {
    if (!takes(*o, line.command))
      throw UsageError(line.command + " takes no " + o->name + " (it is for " +
                       o->commands.front() + (o->commands.size() > 1 ? ", ..." : "") + ")");
    o->set(line, value);
  }
  if (command->arg && !have_arg)
    throw UsageError(line.command + ": " + command->arg + " is required");
  // Addresses are parsed here only to refuse a bad one with exit status 2 before a server starts;
  // the options keep the text, and the parsed results are dropped.
  zelt::sim::web::Address where;
  std::string why;
  if (!line.options.web.empty() &&
      !zelt::sim::web::parse_address(line.options.web, line.options.web_public, where, why))
    throw UsageError(why);
  zelt::sim::link::Endpoint endpoint;
  if (!line.options.link_serve.empty() &&
      !zelt::sim::link::parse_endpoint(line.options.link_serve, true, endpoint, why))
    throw UsageError("--link-serve: " + why);
  if (!line.options.link_from.empty() &&
      !zelt::sim::link::parse_endpoint(line.options.link_from, false, endpoint, why))
    throw UsageError("--link-from: " + why);
  // These checks compare options with each other, so they wait until all are set and the order on
  // the command line does not matter.
  if (line.options.web_public && line.options.web.empty())
    throw UsageError("--web-public goes with --web");
  if (line.delay_given && line.options.link_from.empty())
    throw UsageError("--link-delay is the delay of a link taken with --link-from");
  if (line.options.manual_time && !line.options.link_from.empty())
    throw UsageError("a system with --link-from follows its generator's time: no --manual-time");
  // The full 64-bit range is allowed, including 0.
  if (line.command == "advance") line.ticks = number("TICKS", line.arg, UINT64_MAX);
  // list acts on no single system, so a bad name in ZELT_SIM_SYSTEM must not stop it. "private"
  // may have come from that variable, hence the hint at --name, which overrides it.
  if (const std::string bad = shared::check_name(line.name); !bad.empty() && line.command != "list")
    throw UsageError(bad + (line.name == "private" ? "; give --name" : ""));
  return true;
}

// Set by the signal handler and polled by the wait in shared::advance(). volatile sig_atomic_t is
// the type a handler may write while the program reads it.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

// Runs the advance with Ctrl-C and SIGTERM turned into a request to call it off. Returns 0 when
// every tick was done, even if a signal came at the end, and 130 otherwise; other failures arrive
// as exceptions.
int advance(const Line &l) {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;  // no SA_RESTART: the wait looks at the flag
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  const std::uint64_t done = shared::advance(l.name, l.ticks, &interrupted);
  if (done == l.ticks) return 0;
  std::fprintf(stderr,
               "zelt-sim: advance called off after %llu of %llu ticks; the system stands "
               "there (zelt-sim status shows its board time)\n",
               static_cast<unsigned long long>(done), static_cast<unsigned long long>(l.ticks));
  return 130;
}

// Where the web view listens, as a browser is pointed there.
std::string web_url(const Line &l) {
  zelt::sim::web::Address a;
  std::string why;
  // Passing true skips the --web-public question, which parse() has settled already; the result
  // needs no check for the same reason.
  zelt::sim::web::parse_address(l.options.web, true, a, why);
  // A colon in the host means IPv6, which a URL puts in brackets to keep it apart from the port.
  const bool v6 = a.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port) + "/";
}

// Carries out a parsed line and returns the exit status. The last branch can assume advance,
// because parse() lets only names from kCommands through.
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
    // Without this, output to a pipe or file would stay in the buffer for as long as the system
    // runs.
    std::fflush(stdout);
    shared::run(l.name, l.options);
  } else if (l.command == "status") {
    // Asked first so that a system that is not running gives a plain line and status 1;
    // shared::status() would throw.
    if (!shared::running(l.name)) {
      std::printf("system %s: not running\n", l.name.c_str());
      return 1;
    }
    std::fputs(shared::status(l.name).c_str(), stdout);
  } else if (l.command == "list") {
    const std::vector<std::string> names = shared::systems();
    if (names.empty()) std::puts("no system running");
    // The try is inside the loop, so a system that stops between being listed and being asked is
    // left out and the others still print.
    for (const std::string &name : names) try {
        const std::string s = shared::status(name);
        std::printf("%s\n", s.substr(0, s.find('\n')).c_str());
      } catch (const std::exception &) {  // stopped meanwhile
      }
  } else if (l.command == "stop") {
    shared::stop(l.name);
    std::printf("zelt-sim: system '%s' stopped\n", l.name.c_str());
  } else {
    return advance(l);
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
    // Buffered output may fail only now, for example on a full disk; the status then becomes 1,
    // whatever the command returned.
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zelt-sim: cannot write the output: %s\n", std::strerror(errno));
      return 1;
    }
    return status;
  } catch (const std::exception &e) {
    const std::string what = e.what();
    // Messages from the shared API already start with "zelt-sim: ", so the prefix is added only
    // where it is missing.
    std::fprintf(stderr, "%s%s\n",
                 what.rfind("zelt-sim: ", 0) == 0 ? "" : "zelt-sim: ", what.c_str());
    return 1;
  }
}
