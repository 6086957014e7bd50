#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace zelt::tools {

// Everything one command line owns while it is parsed.
class Session {
 public:
  std::deque<Command> commands;
  std::deque<Value> values;
  std::deque<bool> flags;
  std::deque<std::vector<std::string>> lists;
  std::vector<Step> plan;
};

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

std::string out_of_range(const std::string &name, std::uint32_t lo, std::uint32_t hi,
                         const std::string &text) {
  // Word-wide bounds (0xffff, 0xffffffff) read better in hexadecimal.
  bool hex = hi >= 0xFFFF && (hi & (hi + 1)) == 0;
  char range[32];
  std::snprintf(range, sizeof range, hex ? "%u..0x%x" : "%u..%u", lo, hi);
  return name + " must be " + range + ", got " + text;
}

Command::Command(Session &session, CLI::App *app, std::string path)
    : session_(session), app_(app), path_(std::move(path)) {}

Command *Command::command(const std::string &name, const std::string &about) {
  CLI::App *sub = app_->add_subcommand(name, about)->group("Commands");
  return &session_.commands.emplace_back(session_, sub, path_.empty() ? name : path_ + " " + name);
}

// At most one subcommand per level; a missing one is reported by name.
static void require_one(CLI::App *app, const std::string &path) {
  app->require_subcommand(0, 1);
  app->callback([app, path] {
    if (!app->get_subcommands().empty()) return;
    std::string names;
    for (const CLI::App *sub : app->get_subcommands({}))
      names += (names.empty() ? "" : ", ") + sub->get_name();
    throw UsageError((path.empty() ? "" : path + ": ") + "COMMAND is required, one of: " + names);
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
  app_->add_option(name, list, help)->required();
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
  fail(v->name + " must be on or off, got " + v->text);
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
    return [set, s] { set(s); };
  });
}

bool wait_for(std::uint32_t ms, const std::function<bool()> &done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Pausing between commands: on the simulated boards, board time runs on.
static void add_wait(Command &root) {
  Command *c = root.command("wait", "Pause for MS milliseconds (board time runs on meanwhile)");
  const Value *ms = c->arg("MS", "milliseconds, 0..600000");
  c->on_parse([=]() -> Step {
    std::uint32_t n = c->number(ms, 0, 600000);
    return [n] { std::this_thread::sleep_for(std::chrono::milliseconds(n)); };
  });
}

static std::string footer(const Tool &tool) {
  std::string name = tool.name;
  return "\nUsage: " + name +
         " DEVICE COMMAND [ARGS] [+ COMMAND [ARGS]]...\n"
         "Numbers are decimal or 0x hexadecimal. STATE is on or off.\n"
         "Commands separated by '+' run in one process, in order; every command is checked\n"
         "before the first one touches the board. On the simulated boards (LD_PRELOAD=\n"
         "libzelt-sim.so, devices /dev/zelt-sim/evg0 and /dev/zelt-sim/evr0) register state\n"
         "lasts only as long as the process, so chain what belongs together:\n  " +
         tool.example +
         "\n\nExit status: 0 done; 1 the device cannot be opened or the board refused;\n"
         "2 bad input (the message names the argument and its allowed range).";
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

// Parses one command of the chain; its step joins `plan`.
static void parse_command(const Tool &tool, std::vector<std::string> args, std::string &device,
                          std::vector<Step> &plan) {
  Session session;
  CLI::App app(tool.about, tool.name);
  app.add_option("DEVICE", device, "device node of the board")->required()->type_name("PATH");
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
  } catch (const CLI::ExtrasError &) {
    // Named in command-line order (CLI11's own message reverses them).
    std::vector<std::string> extra = app.remaining(true);
    std::string list;
    for (const std::string &a : extra) list += " " + a;
    throw UsageError(parsed_path(app) +
                     (extra.size() == 1 ? "unexpected argument:" : "unexpected arguments:") + list);
  } catch (const CLI::ParseError &e) {
    throw UsageError(parsed_path(app) + e.what());
  }
  for (Step &s : session.plan) plan.push_back(std::move(s));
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
  try {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (i > 0) {
        if (chain[i].empty()) throw UsageError("a command must follow '+'");
        chain[i].insert(chain[i].begin(), device);
      }
      parse_command(tool, chain[i], device, plan);
    }
  } catch (const CLI::CallForHelp &) {
    return 0;
  } catch (const CLI::CallForAllHelp &) {
    return 0;
  } catch (const UsageError &e) {
    print_error(tool, e.what());
    return 2;
  }

  int fd = tool.open(device.c_str());
  if (fd < 0) {
    print_error(tool, device + ": " + std::strerror(errno));
    return 1;
  }
  int status = 0;
  try {
    for (Step &step : plan) step();
  } catch (const BoardError &e) {
    std::fflush(stdout);
    print_error(tool, e.what());
    status = 1;
  }
  std::fflush(stdout);
  tool.close(fd);
  return status;
}

}  // namespace zelt::tools
