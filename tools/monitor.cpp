#include "monitor.h"

#include <erbits.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "event_lines.h"
#include "fifo_record.h"
#include "irq_wait.h"
#include "monitor_setup.h"

namespace zelt::tools {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest --timeout: a week.
constexpr std::uint64_t kLongestTimeoutMs = 7ull * 24 * 3600 * 1000;
// How long the monitor waits at most before it looks whether the board is
// still there (a board that vanished sends no interrupt).
constexpr milliseconds kSlice{100};

struct Options {
  std::uint32_t count = 0;  // 0: no limit
  std::optional<milliseconds> timeout;
  std::vector<int> codes;    // the codes watched, 1..255
  std::vector<bool> wanted;  // by code: shown
  bool json = false;
  bool verbose = false;
};

// "S" or "S.FFF" seconds, as milliseconds.
bool parse_seconds(const std::string &text, std::uint64_t &ms) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || whole.size() > 9 || (dot != std::string::npos && frac.empty()) ||
      frac.size() > 3 || (whole + frac).find_first_not_of("0123456789") != std::string::npos)
    return false;
  ms = std::stoull(whole) * 1000 + (frac.empty() ? 0 : std::stoull((frac + "00").substr(0, 3)));
  return true;
}

std::string plural(std::uint64_t n, const char *what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// One monitoring run on an open receiver.
class Monitor {
 public:
  Monitor(volatile ZeltErRegs *er, int fd, const Options &o)
      : er_(er), o_(o), irq_(fd), setup_(er, o.codes, o.verbose), lines_(o.json) {}

  void run() {
    // Armed first, so that a Ctrl-C while the board is set up waits until
    // the setup is taken back; taken back before the signals are unblocked:
    // a SIGPIPE or second Ctrl-C held meanwhile ends the process only then.
    try {
      irq_.arm();
      setup_.apply();
      say(o_.verbose, "listening for " + named_codes(o_.codes) + "; Ctrl-C ends");
      watch();
    } catch (const BoardError &) {
      if (!board_vanished()) setup_.undo();
      irq_.disarm();
      throw;
    }
    setup_.undo();
    summary();
    irq_.disarm();
    if (!output_ok_) return;  // the run reports standard output's error
    if (timed_out_ && o_.count && shown_ < o_.count)
      throw BoardError("monitor: " + std::to_string(shown_) + " of " + plural(o_.count, "event") +
                       " within " + seconds(*o_.timeout));
  }

 private:
  static std::string seconds(Clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
    return text;
  }

  bool done() const { return !output_ok_ || (o_.count && shown_ >= o_.count); }

  // Until --count, --timeout, a stopping signal or a failed write.
  void watch() {
    start_ = Clock::now();
    const std::optional<Clock::time_point> end =
        o_.timeout ? std::optional(start_ + *o_.timeout) : std::nullopt;
    // An interrupt that brought no event comes from a source another
    // program handles: acknowledged at once, it would come back at once, so
    // it is acknowledged at the next slice instead.
    bool ack_due = false;
    while (!done()) {
      const Clock::time_point now = Clock::now();
      if (end && now >= *end) {
        timed_out_ = true;
        return;
      }
      const milliseconds most =
          end ? std::min(kSlice, std::chrono::ceil<milliseconds>(*end - now)) : kSlice;
      const IrqWait::Wake wake = irq_.wait(most);
      if (wake == IrqWait::Wake::Stop) return;
      if (wake == IrqWait::Wake::Timeout) check_board();
      if (wake == IrqWait::Wake::Timeout && !ack_due) continue;
      const int taken = drain();
      ack_due = wake == IrqWait::Wake::Interrupt && taken == 0 && !ack_due;
      if (!ack_due) irq_.acknowledge();
    }
  }

  // Every record the FIFO holds (up to --count shown), each taken out once;
  // returns how many were taken.
  int drain() {
    const std::uint32_t flags = static_cast<std::uint32_t>(EvrGetIrqFlags(er_));
    if (flags == 0xFFFFFFFFu) check_board();
    if (flags & EVR_IRQFLAG_FF) {
      // Full: the board dropped events since the flag was last cleared.
      EvrClearIrqFlags(er_, EVR_IRQFLAG_FF);
      ++overflows_;
      overflow_ = true;
    }
    int taken = 0;
    FIFOEvent fe;
    while (!done() && take_record(er_, fe)) {
      ++taken;
      if (!o_.wanted[fe.EventCode]) {
        ++others_;
        continue;
      }
      output_ok_ = lines_.write(fe, overflow_);
      overflow_ = false;
      ++shown_;
    }
    return taken;
  }

  void summary() const {
    const Clock::duration took = Clock::now() - start_;
    const double s = std::chrono::duration<double>(took).count();
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", s > 0 ? shown_ / s : 0.0);
    std::fprintf(
        stderr, "zelt-evr: monitor: %s in %s (%s per second), %s%s\n",
        plural(shown_, "event").c_str(), seconds(took).c_str(), rate,
        plural(overflows_, "FIFO overflow").c_str(),
        others_ ? (", " + plural(others_, "record") + " of other codes not shown").c_str() : "");
  }

  volatile ZeltErRegs *er_;
  const Options &o_;
  IrqWait irq_;
  MonitorSetup setup_;
  EventLines lines_;
  Clock::time_point start_ = Clock::now();
  std::uint64_t shown_ = 0, overflows_ = 0, others_ = 0;
  bool overflow_ = false;  // to mark on the next event shown
  bool output_ok_ = true, timed_out_ = false;
};

}  // namespace

void add_monitor(Command &root, volatile ZeltErRegs *const &er, const int &fd) {
  Command *m = root.command("monitor",
                            "Print each event as it arrives, taken out of the FIFO in the "
                            "receiver's interrupt, until Ctrl-C, --count or --timeout");
  const Value *count = m->option("--count", "stop after N events shown, 1..0xffffffff");
  const Value *timeout =
      m->option("--timeout", "stop after S seconds (0.001 steps, at most 604800)", "S");
  const std::vector<std::string> *codes =
      m->list_option("--code", "show only these event codes, " + range(1, EVR_CODE_LAST) +
                                   " (several, or comma-separated); default every code");
  const Value *format = m->option("--format", "text (default) or json (JSON Lines)", "text|json");
  const bool *verbose =
      m->flag("--verbose",
              "say on standard error what it sets up and restores, and 'listening' once "
              "events can come");
  m->app()->footer(
      "\nEach event is one line on standard output, flushed at once:\n"
      "  code 0x7d (125)  seconds 2  timestamp 41667  delta 0 s 1000 ticks\n"
      "with the FIFO record's seconds and timestamp counters and, after 'delta', how far\n"
      "each counter moved since the previous event shown ('-' for the first; the timestamp\n"
      "counter starts again each second, so across one the ticks can be negative). The\n"
      "first line after the board reported its FIFO full (it dropped events) ends with\n"
      "'FIFO overflow before it'. --format json writes one object a line instead, with the numbers "
      "code,\n"
      "seconds, timestamp, delta_seconds and delta_ticks (null for the first) and the\n"
      "boolean overflow:\n"
      "  {\"code\": 125, \"seconds\": 2, \"timestamp\": 41667, \"delta_seconds\": 0, "
      "\"delta_ticks\": 1000, \"overflow\": false}\n"
      "At the end a summary goes to standard error: events shown, their rate, FIFO\n"
      "overflows. Ctrl-C, SIGTERM and SIGHUP end it as --count and --timeout do.\n"
      "\n"
      "It sets up only what is missing: the receiver on; mapping on with RAM 0 unless a\n"
      "RAM is in use; SAVE on the entries of the codes watched (every code without\n"
      "--code); the FIFO started; the interrupt master enable and EVENT added to the\n"
      "interrupt enables. Records already waiting in the FIFO are taken out first and not\n"
      "shown. On exit it takes back each change it made, and only those; killed (SIGKILL),\n"
      "it leaves them. Other programs that read the same FIFO take events away from it.\n"
      "\n"
      "Exit status 1 also when --timeout ends it before --count events were shown.");
  m->on_parse([=, &er, &fd]() -> Step {
    auto o = std::make_shared<Options>();
    if (count->given()) o->count = m->number(count, 1, 0xFFFFFFFF);
    if (timeout->given()) {
      std::uint64_t ms;
      if (!parse_seconds(timeout->text, ms) || ms > kLongestTimeoutMs)
        m->fail("--timeout must be seconds, 0..604800 in steps of 0.001, got " +
                shown(timeout->text));
      o->timeout = milliseconds(ms);
    }
    o->wanted.assign(EVR_CODE_LAST + 1, codes->empty());
    for (const std::string &t : *codes) {
      std::uint32_t c;
      if (!parse_number(t, c) || c < 1 || c > EVR_CODE_LAST)
        m->fail(out_of_range("--code", 1, EVR_CODE_LAST, t));
      o->wanted[c] = true;
    }
    for (int c = 1; c <= EVR_CODE_LAST; ++c)
      if (o->wanted[c]) o->codes.push_back(c);
    if (format->given() && format->text != "text" && format->text != "json")
      m->fail("--format must be text or json, got " + shown(format->text));
    o->json = format->given() && format->text == "json";
    const bool said = *verbose;
    return changing([o, said, &er, &fd] {
      o->verbose = said || line_verbose();
      Monitor(er, fd, *o).run();
    });
  });
}

}  // namespace zelt::tools
