// Shared by zelt-evg and zelt-evr: the command tree on CLI11, argument
// checks made before any board is touched, and the run of a chain of
// commands ("+" between them) against one board in one process.
#ifndef ZELT_TOOLS_CLI_H
#define ZELT_TOOLS_CLI_H

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "open_problem.h"

namespace zelt::tools {

// Bad input on the command line or in a file the command reads: exit 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The board did not do what was asked: exit 1.
struct BoardError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a command does to the board, planned while the line is parsed.
using Step = std::function<void()>;

// A step that changes the board's state (writes its registers). On simulated
// boards of the process's own, the first such step of a run says once on
// standard error that the change ends with the process.
Step changing(Step step);

// Whether the open board reads as a removed board does, all ones (as a
// shared simulated system stopped under the tool does); check_board()
// throws BoardError saying so.
bool board_vanished();
void check_board();

// Whether the line asked for --verbose.
bool line_verbose();

// Decimal or 0x hexadecimal, unsigned, at most 32 bits.
bool parse_number(const std::string &text, std::uint32_t &value);
// 0x and at least `digits` hexadecimal digits.
std::string hex(std::uint32_t value, int digits = 8);
// "LO..HI"; word-wide bounds (0xffff, 0xffffffff) in hexadecimal.
std::string range(std::uint32_t lo, std::uint32_t hi);
// "NAME must be LO..HI, got TEXT".
std::string out_of_range(const std::string &name, std::uint32_t lo, std::uint32_t hi,
                         const std::string &text);
// Text from the user or a file as a message may echo it: bytes other than
// printable ASCII as \xNN, and cut after a few dozen with its length told.
std::string shown(const std::string &text);

// Polls `done` until it returns true or `ms` milliseconds have passed;
// returns its last result. A board that vanishes meanwhile ends it with
// check_board()'s error. `done` is called every `poll`.
bool wait_for(std::uint32_t ms, const std::function<bool()> &done,
              std::chrono::microseconds poll = std::chrono::microseconds(200));

// One raw command-line value, converted and checked when its command is planned.
struct Value {
  std::string name;  // "GEN", "--presc": how messages call it
  std::string text;
  CLI::Option *option = nullptr;
  bool given() const { return option->count() > 0; }
};

class Session;

// A command or a group of commands on the line, with its values.
class Command {
 public:
  Command(Session &session, CLI::App *app, std::string path);

  // A group takes exactly one of its subcommands.
  Command *group(const std::string &name, const std::string &about);
  Command *command(const std::string &name, const std::string &about);

  const Value *arg(const std::string &name, const std::string &help, const std::string &type = "N");
  const Value *optional_arg(const std::string &name, const std::string &help,
                            const std::string &type = "N");
  const Value *option(const std::string &name, const std::string &help,
                      const std::string &type = "N");
  // One or more positional values.
  const std::vector<std::string> *args(const std::string &name, const std::string &help);
  // An option of one or more values, repeated or separated by commas.
  const std::vector<std::string> *list_option(const std::string &name, const std::string &help);
  const bool *flag(const std::string &name, const std::string &help);

  // The value as a number within lo..hi.
  std::uint32_t number(const Value *v, std::uint32_t lo, std::uint32_t hi) const;
  // "on" or "off" (1 or 0) as 1 or 0.
  int state(const Value *v) const;
  // The state if given, otherwise -1: the board's "leave it as it is".
  int state_or_keep(const Value *v) const;
  // Throws the usage error "PATH: MESSAGE".
  [[noreturn]] void fail(const std::string &message) const;

  // Called once the line is parsed: checks the values and returns the step.
  void on_parse(std::function<Step()> plan);
  // A command that prints or acts without arguments.
  void on_run(Step step);

  CLI::App *app() const { return app_; }

 private:
  Session &session_;
  CLI::App *app_;
  std::string path_;
};

// A switch with an optional STATE: given, it sets the function; omitted, it
// prints "on" or "off" as the getter reports.
void add_switch(Command *parent, const std::string &name, const std::string &about,
                std::function<void(int)> set, std::function<bool()> get);

// How a tool reaches its board.
struct Tool {
  const char *name;  // "zelt-evr"
  const char *about;
  const char *example;  // a chain that shows the tool's use
  zelt_board_kind kind;
  std::function<void(Command &root)> commands;
  std::function<int(const char *path)> open;  // board descriptor, or -1 with errno
  std::function<void(int fd)> close;
  // True while the open board reads as a removed board does.
  std::function<bool()> vanished;
  // Switches the library's debug lines; with it the tool takes --verbose.
  std::function<void(bool on)> debug = nullptr;
};

// Parses every command of the chain, then opens DEVICE and runs them in
// order. Returns the exit status: 0, 1 (device, board or standard output)
// or 2 (bad input).
int run(const Tool &tool, int argc, char **argv);

}  // namespace zelt::tools

#endif
