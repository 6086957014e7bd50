#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include "own_board.h"

namespace zelt::tools {

// What the whole line asks for beside its commands.
struct LineOptions {
  bool verbose = false;
  std::string vcd;  // a waveform of the simulated boards while the commands run
};

// Everything one command line owns while it is parsed.
class Session {
 public:
  std::deque<Command> commands;
  std::deque<Value> values;
  std::deque<bool> flags;
  std::deque<std::vector<std::string>> lists;
  std::vector<Step> plan;
  LineOptions line;
};

// What the steps of the run learn of it.
static struct {
  const Tool *tool = nullptr;
  std::string device;
  bool verbose = false;
  bool note_own_boards = false;  // the note is yet to be said
} the_run;

Step changing(Step step) {
  return [step] {
    if (the_run.note_own_boards) {
      the_run.note_own_boards = false;
      std::fprintf(stderr,
                   "%s: note: no shared system runs, so %s is a simulated board of this process "
                   "alone and what this command changes ends with it; for boards that keep their "
                   "state, start a shared system first: zelt-sim start\n",
                   the_run.tool->name, shown(the_run.device).c_str());
    }
    step();
  };
}

bool board_vanished() { return the_run.tool && the_run.tool->vanished && the_run.tool->vanished(); }

void check_board() {
  if (board_vanished())
    throw BoardError(shown(the_run.device) +
                     ": the board no longer answers, its registers read all ones: removed, or "
                     "its simulated system was stopped");
}

bool line_verbose() { return the_run.verbose; }

bool parse_number(const std::string &text, std::uint32_t &value) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::size_t start = hex ? 2 : 0;
  if (text.size() == start) return false;
  std::uint64_t v = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + digit;
    if (v > 0xFFFFFFFFu) return false;
  }
  value = static_cast<std::uint32_t>(v);
  return true;
}

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, value);
  return text;
}

std::string range(std::uint32_t lo, std::uint32_t hi) {
  const bool word_wide = hi >= 0xFFFF && (hi & (hi + 1)) == 0;  // 0xffff, 0xffffffff
  char text[32];
  std::snprintf(text, sizeof text, word_wide ? "%u..0x%x" : "%u..%u", lo, hi);
  return text;
}

std::string out_of_range(const std::string &name, std::uint32_t lo, std::uint32_t hi,
                         const std::string &text) {
  return name + " must be " + range(lo, hi) + ", got " + shown(text);
}

std::string shown(const std::string &text) {
  constexpr std::size_t kShown = 64;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    }
  }
  if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

Command::Command(Session &session, CLI::App *app, std::string path)
    : session_(session), app_(app), path_(std::move(path)) {}

Command *Command::command(const std::string &name, const std::string &about) {
  CLI::App *sub = app_->add_subcommand(name, about)->group("Commands");
  return &session_.commands.emplace_back(session_, sub, path_.empty() ? name : path_ + " " + name);
}

// "read, dump, reset": the commands of a level.
static std::string command_names(const CLI::App *app) {
  std::string names;
  for (const CLI::App *sub : app->get_subcommands({}))
    names += (names.empty() ? "" : ", ") + sub->get_name();
  return names;
}

// At most one subcommand per level; a missing one is reported by name.
static void require_one(CLI::App *app, const std::string &path) {
  app->require_subcommand(0, 1);
  app->callback([app, path] {
    if (!app->get_subcommands().empty()) return;
    throw UsageError((path.empty() ? "" : path + ": ") +
                     "COMMAND is required, one of: " + command_names(app));
  });
}

Command *Command::group(const std::string &name, const std::string &about) {
  Command *g = command(name, about);
  require_one(g->app_, g->path_);
  return g;
}

const Value *Command::arg(const std::string &name, const std::string &help,
                          const std::string &type) {
  const Value *v = optional_arg(name, help, type);
  v->option->required();
  return v;
}

const Value *Command::optional_arg(const std::string &name, const std::string &help,
                                   const std::string &type) {
  Value &v = session_.values.emplace_back();
  v.name = name;
  v.option = app_->add_option(name, v.text, help)->type_name(type);
  return &v;
}

// CLI11 tells an option from a positional value by the dashes of its name.
const Value *Command::option(const std::string &name, const std::string &help,
                             const std::string &type) {
  return optional_arg(name, help, type);
}

const std::vector<std::string> *Command::args(const std::string &name, const std::string &help) {
  std::vector<std::string> &list = session_.lists.emplace_back();
  app_->add_option(name, list, help)->required()->type_name("N");
  return &list;
}

const std::vector<std::string> *Command::list_option(const std::string &name,
                                                     const std::string &help) {
  std::vector<std::string> &list = session_.lists.emplace_back();
  app_->add_option(name, list, help)->delimiter(',')->type_name("N");
  return &list;
}

const bool *Command::flag(const std::string &name, const std::string &help) {
  bool &b = session_.flags.emplace_back(false);
  app_->add_flag(name, b, help);
  return &b;
}

std::uint32_t Command::number(const Value *v, std::uint32_t lo, std::uint32_t hi) const {
  std::uint32_t n;
  if (!parse_number(v->text, n) || n < lo || n > hi) fail(out_of_range(v->name, lo, hi, v->text));
  return n;
}

int Command::state(const Value *v) const {
  if (v->text == "on" || v->text == "1") return 1;
  if (v->text == "off" || v->text == "0") return 0;
  fail(v->name + " must be on or off, got " + shown(v->text));
}

int Command::state_or_keep(const Value *v) const { return v->given() ? state(v) : -1; }

void Command::fail(const std::string &message) const { throw UsageError(path_ + ": " + message); }

void Command::on_parse(std::function<Step()> plan) {
  app_->callback([this, plan] { session_.plan.push_back(plan()); });
}

void Command::on_run(Step step) {
  on_parse([step] { return step; });
}

void add_switch(Command *parent, const std::string &name, const std::string &about,
                std::function<void(int)> set, std::function<bool()> get) {
  Command *c = parent->command(name, about + "; without STATE, print on or off");
  const Value *state = c->optional_arg("STATE", "on or off", "on|off");
  c->on_parse([=]() -> Step {
    if (!state->given()) return [get] { std::puts(get() ? "on" : "off"); };
    int s = c->state(state);
    return changing([set, s] { set(s); });
  });
}

// How often a wait looks whether the board is still there.
constexpr std::chrono::milliseconds kPresenceCheck{100};

bool wait_for(std::uint32_t ms, const std::function<bool()> &done, std::chrono::microseconds poll) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(ms);
  auto next_check = start;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_check) {
      check_board();
      next_check = now + kPresenceCheck;
    }
    if (done()) return true;
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= left.zero()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(poll, left));
  }
}

// Pausing between commands: on the simulated boards, board time runs on.
static void add_wait(Command &root) {
  Command *c = root.command("wait", "Pause for MS milliseconds (board time runs on meanwhile)");
  const Value *ms = c->arg("MS", "milliseconds, 0..600000");
  c->on_parse([=]() -> Step {
    std::uint32_t n = c->number(ms, 0, 600000);
    // In slices, so that a board that vanishes meanwhile ends the wait.
    return [n] {
      wait_for(
          n, [] { return false; }, kPresenceCheck);
    };
  });
}

// The simulator beside the library this tool runs with, looked up once,
// though the help of every command of a chain names it.
static const std::string &simulator_library() {
  static const std::string found = [] {
    char path[PATH_MAX];
    return std::string(zelt_simulator_library(path, sizeof path));
  }();
  return found;
}

// The tool's own usage line: DEVICE, then a chain of commands.
class ToolFormatter : public CLI::Formatter {
 public:
  explicit ToolFormatter(const Tool &tool)
      : tool_(std::string(tool.name) + " "),
        usage_(std::string("Usage: ") + tool.name + (tool.debug ? " [--verbose]" : "") +
               " [--vcd FILE] DEVICE COMMAND [ARGS] [+ COMMAND [ARGS]]...\n") {}
  // A command's usage names the DEVICE it follows: "zelt-evr DEVICE fifo dump".
  std::string make_usage(const CLI::App *app, std::string name) const override {
    if (!app->get_parent()) return usage_;
    std::string usage = CLI::Formatter::make_usage(app, name);
    const std::size_t at = usage.find(tool_);
    if (at != std::string::npos) usage.insert(at + tool_.size(), "DEVICE ");
    return usage;
  }

 private:
  std::string tool_, usage_;
};

static std::string footer(const Tool &tool) {
  return "\nNumbers are decimal or 0x hexadecimal. STATE is on or off. A FILE of - is standard\n"
         "input (standard output for --out).\n"
         "Commands separated by '+' run in one process, in order; every command is checked\n"
         "before the first one touches the board. The simulated boards, /dev/zelt-sim/evg0 and\n"
         "/dev/zelt-sim/evr0, need the simulator preloaded:\n  LD_PRELOAD=" +
         simulator_library() + " " + tool.name +
         " ...\nUnless a shared system runs (zelt-sim start), the boards are the process's own\n"
         "and their registers last only as long as it, so chain what belongs together:\n  " +
         tool.example +
         "\n\nExit status: 0 done; 1 the device cannot be opened, the board refused or vanished\n"
         "(it reads all ones) or the output could not be written; 2 bad input (the message names\n"
         "the argument and its allowed range).";
}

static void print_error(const Tool &tool, const std::string &message) {
  // One line per problem, each naming the tool.
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::fprintf(stderr, "%s: %s\n", tool.name, message.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// "map set: ", the command the parse had reached, for messages.
static std::string parsed_path(const CLI::App &app) {
  std::string path;
  for (const CLI::App *a = &app; !a->get_subcommands().empty();) {
    a = a->get_subcommands().front();
    path += (path.empty() ? "" : " ") + a->get_name();
  }
  return path.empty() ? path : path + ": ";
}

// The deepest command the parse reached.
static const CLI::App *parsed_command(const CLI::App &app) {
  const CLI::App *a = &app;
  while (!a->get_subcommands().empty()) a = a->get_subcommands().front();
  return a;
}

// Extra words on the line: a word in place of a group's command is an
// unknown command, anything else an unexpected argument.
static UsageError extras_error(const CLI::App &app) {
  std::vector<std::string> extra = app.remaining(true);
  const CLI::App *at = parsed_command(app);
  if (!at->get_subcommands({}).empty() && !extra.empty() && extra[0].rfind("-", 0) != 0)
    return UsageError(parsed_path(app) + "unknown command '" + shown(extra[0]) +
                      "', one of: " + command_names(at));
  // Named in command-line order (CLI11's own message reverses them).
  std::string list;
  for (const std::string &a : extra) list += " " + shown(a);
  return UsageError(parsed_path(app) +
                    (extra.size() == 1 ? "unexpected argument:" : "unexpected arguments:") + list);
}

// Options the tool does not know, given before its command (before or
// after DEVICE): named with the tool's own; none, "".
static std::string unknown_options(const CLI::App &app) {
  std::vector<std::string> unknown;
  for (const std::string &w : app.remaining(false)) {
    if (w == "--") break;  // what follows is no option
    if (w.size() > 1 && w[0] == '-') unknown.push_back("'" + shown(w) + "'");
  }
  if (unknown.empty()) return "";
  std::string named, known;
  for (const std::string &w : unknown) named += (named.empty() ? "" : ", ") + w;
  for (const CLI::Option *o : app.get_options())
    if (o->nonpositional()) known += (known.empty() ? "" : ", ") + o->get_name();
  return (unknown.size() == 1 ? "unknown option " : "unknown options ") + named +
         ", one of: " + known;
}

// Parses one command of the chain; its step joins `plan`.
static void parse_command(const Tool &tool, std::vector<std::string> args, std::string &device,
                          std::vector<Step> &plan, LineOptions &line) {
  Session session;
  CLI::App app(tool.about, tool.name);
  app.formatter(std::make_shared<ToolFormatter>(tool));
  app.add_option("DEVICE", device, "device node of the board")->required()->type_name("PATH");
  if (tool.debug)
    app.add_flag("--verbose", session.line.verbose,
                 "print the library's debug lines (the prescaler read back by pulse set) and "
                 "what monitor sets up");
  app.add_option("--vcd", session.line.vcd,
                 "record every signal of the simulated boards in FILE (a VCD waveform) while the "
                 "commands run; on the simulated boards only")
      ->type_name("FILE");
  auto labels = app.get_formatter();
  labels->label("SUBCOMMAND", "COMMAND");
  labels->label("Positionals", "Arguments");
  labels->label("REQUIRED", "");
  Command root(session, &app, "");
  tool.commands(root);
  add_wait(root);
  require_one(&app, "");
  // Set last: subcommands would inherit it.
  app.footer(footer(tool));
  try {
    std::reverse(args.begin(), args.end());
    app.parse(args);
  } catch (const CLI::CallForHelp &e) {
    app.exit(e);
    throw;
  } catch (const CLI::CallForAllHelp &e) {
    app.exit(e);
    throw;
  } catch (const CLI::ParseError &e) {
    // An unknown option of the tool's is the first thing wrong: it may be
    // what left DEVICE or a command's argument missing.
    if (const std::string unknown = unknown_options(app); !unknown.empty())
      throw UsageError(unknown);
    if (dynamic_cast<const CLI::ExtrasError *>(&e)) throw extras_error(app);
    throw UsageError(parsed_path(app) + e.what());
  }
  for (Step &s : session.plan) plan.push_back(std::move(s));
  line.verbose = line.verbose || session.line.verbose;
  if (!session.line.vcd.empty()) line.vcd = session.line.vcd;
}

// The waveform calls of the simulator, when it is in the process.
struct Waveform {
  int (*start)(const char *path);
  int (*stop)();
  const char *(*error)();
  explicit operator bool() const { return start && stop && error; }
};

static Waveform simulator_waveform() {
  return {reinterpret_cast<int (*)(const char *)>(dlsym(RTLD_DEFAULT, "zelt_sim_vcd_start")),
          reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "zelt_sim_vcd_stop")),
          reinterpret_cast<const char *(*)()>(dlsym(RTLD_DEFAULT, "zelt_sim_error"))};
}

// Why DEVICE did not open, in the tool's words.
static std::string open_problem(const Tool &tool, const std::string &device, int err) {
  char reason[512];
  return shown(device) + ": " +
         zelt_open_problem(reason, sizeof reason, tool.kind, device.c_str(), err,
                           simulator_library().c_str());
}

// Everything printed must have reached standard output: a run whose output
// was lost fails.
static int flushed(const Tool &tool, int status) {
  std::cout.flush();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good()) return status;
  // errno still tells why the last write failed.
  print_error(tool, std::string("standard output: ") + std::strerror(errno ? errno : EIO));
  return 1;
}

int run(const Tool &tool, int argc, char **argv) {
  std::vector<std::vector<std::string>> chain(1);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "+") == 0)
      chain.emplace_back();
    else
      chain.back().push_back(argv[i]);
  }
  std::string device;
  std::vector<Step> plan;
  LineOptions line;
  const Waveform waveform = simulator_waveform();
  try {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (i > 0) {
        if (chain[i].empty()) throw UsageError("a command must follow '+'");
        chain[i].insert(chain[i].begin(), device);
      }
      parse_command(tool, chain[i], device, plan, line);
    }
    if (!line.vcd.empty() && !waveform)
      throw UsageError("--vcd: waveforms are recorded on the simulated boards only: LD_PRELOAD=" +
                       simulator_library());
  } catch (const CLI::CallForHelp &) {
    return flushed(tool, 0);
  } catch (const CLI::CallForAllHelp &) {
    return flushed(tool, 0);
  } catch (const UsageError &e) {
    print_error(tool, e.what());
    if (argc < 2) std::fprintf(stderr, "%s --help tells more.\n", tool.name);  // ran bare
    return 2;
  }

  if (tool.debug) tool.debug(line.verbose);
  int fd = tool.open(device.c_str());
  if (fd < 0) {
    const int err = errno;
    print_error(tool, open_problem(tool, device, err));
    return 1;
  }
  // Recorded from the board's system, which the open has chosen.
  if (!line.vcd.empty() && waveform.start(line.vcd.c_str()) != 0) {
    print_error(tool, "--vcd: " + std::string(waveform.error()));
    tool.close(fd);
    return 1;
  }
  the_run.tool = &tool;
  the_run.device = device;
  the_run.verbose = line.verbose;
  the_run.note_own_boards = own_simulated_board(device);
  int status = 0;
  try {
    for (Step &step : plan) {
      check_board();
      step();
    }
    check_board();
  } catch (const BoardError &e) {
    std::fflush(stdout);
    print_error(tool, e.what());
    status = 1;
  }
  if (!line.vcd.empty()) waveform.stop();
  status = flushed(tool, status);
  tool.close(fd);
  return status;
}

}  // namespace zelt::tools
