/*
 * Moves manual time forward in short steps, each inside a ModelSession of its own, so that others
 * can take the lock in between. An advance first waits for the turn kept in the region's header,
 * then steps until board time reaches its target. The turn and the status slots carry their
 * owner's pid, so what a dead process left behind can be taken over.
 */
#include "host/shared/advance.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

#include "host/hosted_system.h"
#include "host/lock.h"
#include "host/process_alive.h"
#include "host/session.h"
#include "host/shared/watch.h"
#include "host/systems.h"
#include "host/wallclock.h"

namespace zelt::sim::shared {

namespace {
constexpr std::uint64_t kStepNs = 5000000;  // an advance holds the boards this long at a time
constexpr std::uint64_t kStepTicks = 256;   // ticks with actions between looks at the time

std::string called_off(std::uint64_t now, std::uint64_t from, std::uint64_t ticks) {
  return "the system was stopped at board time " + std::to_string(now) + ", after " +
         std::to_string(now - from) + " of " + std::to_string(ticks) + " ticks";
}

// The turn of this thread's advance, and its line in status, while it
// runs: taken and given back with the model lock held (given back without
// it only when something unforeseen throws).
class Turn {
 public:
  explicit Turn(HostedSystem &sys) : sys_(sys) {}
  ~Turn() { give_back(); }
  Turn(const Turn &) = delete;
  Turn &operator=(const Turn &) = delete;

  bool take(std::uint64_t ticks, std::uint64_t from) {
    if (!take_advance_turn(sys_)) return false;
    held_ = true;
    // A slot whose process has died counts as free. With no slot to be had the advance still runs,
    // only without its line in status.
    for (AdvanceHere &a : sys_.header().advances)
      if (a.pid == 0 || !process_alive(a.pid)) {
        a = {self_pid(), 0, ticks, from};
        line_ = &a;
        break;
      }
    return true;
  }
  // Clears what it has given back, so the destructor does nothing after an explicit call.
  void give_back() {
    if (line_) __atomic_store_n(&line_->pid, 0, __ATOMIC_RELAXED);
    line_ = nullptr;
    if (held_) give_advance_turn(sys_);
    held_ = false;
  }

 private:
  HostedSystem &sys_;
  bool held_ = false;
  AdvanceHere *line_ = nullptr;
};

// Waiting for the turn: a moment for its holder to go on, then a
// millisecond's sleep.
void wait_a_little(HostedSystem &sys) {
  let_others_in(&sys);
  const timespec ms = {0, 1000000};
  nanosleep(&ms, nullptr);
}

}  // namespace

std::string advance_refused(const HostedSystem &sys, std::uint64_t now, std::uint64_t ticks) {
  if (sys.wall_clock()) return "the system runs with the wall clock; start it with --manual-time";
  // Compared by subtraction because now + ticks could wrap: 10 ticks before the maximum, 10 more
  // are accepted and 11 refused.
  if (ticks > UINT64_MAX - now)
    return "TICKS " + std::to_string(ticks) + " is too many: at board time " + std::to_string(now) +
           ", " + std::to_string(UINT64_MAX - now) + " more at most";
  return "";
}

bool take_advance_turn(HostedSystem &sys) {
  AdvanceTurn &t = sys.header().advance_turn;
  const AdvanceTurn me = {self_pid(), 0, static_cast<std::uint64_t>(pthread_self())};
  // Only another thread's turn in a live process refuses; this thread's own turn is granted again,
  // and a dead process's is overwritten.
  if (t.pid != 0 && !(t.pid == me.pid && t.thread == me.thread) && process_alive(t.pid))
    return false;
  t = me;
  return true;
}

void give_advance_turn(HostedSystem &sys) {
  AdvanceTurn &t = sys.header().advance_turn;
  if (t.pid == self_pid() && t.thread == static_cast<std::uint64_t>(pthread_self()))
    __atomic_store_n(&t.pid, 0, __ATOMIC_RELAXED);
}

bool advance_step(HostedSystem &sys, std::uint64_t to) {
  const std::uint64_t until = wallclock::monotonic_ns() + kStepNs;
  bool done;
  // The time is looked at after each batch, so even a late step does one batch of work, and a step
  // can overrun its 5 ms by the length of a batch.
  do done = sys.clock.run_until(to, kStepTicks);
  while (!done && wallclock::monotonic_ns() < until);
  return done;
}

bool advances_here(const HostedSystem &sys, const std::string &name) {
  const RegionHeader &h = sys.header();
  return sys.shared() && name == h.name && !h.stopped && !h.link.origin && !h.link.remote &&
         !server_gone(sys);
}

std::uint64_t advance_here(HostedSystem &sys, std::uint64_t ticks,
                           const volatile std::sig_atomic_t *interrupted) {
  // Counted from the board time at which the turn was won: from 100, 1000 ticks aim at 1100, and
  // an interrupt seen at 400 returns 300.
  std::uint64_t from = 0, to = 0;
  Turn turn(sys);
  for (bool first = true, running = false;; first = false) {
    // The previous round's session has ended here, so the lock is free while this thread yields or
    // sleeps; a continue below releases it the same way.
    if (!first) running ? let_others_in(&sys) : wait_a_little(sys);
    // Looked at before the session, which locks whatever system is current and not necessarily
    // sys.
    if (current_system() != &sys)
      throw std::runtime_error("this process's boards were replaced during the advance");
    ModelSession session;
    const std::uint64_t now = sys.now();
    // Other advances may move board time while this one waits, so the limit and the starting point
    // are worked out anew until the turn is won.
    if (!running) {
      if (const std::string why = advance_refused(sys, now, ticks); !why.empty())
        throw std::runtime_error(why);
      from = now;
    }
    if (sys.header().stopped) throw std::runtime_error(called_off(now, from, ticks));
    if (interrupted && *interrupted) return now - from;
    if (!running && !(running = turn.take(ticks, from))) continue;
    if (!to) to = from + ticks;
    if (advance_step(sys, to)) {
      // Given back while the session still holds the lock, not left to the destructor, which runs
      // after the session has ended.
      turn.give_back();
      return ticks;
    }
  }
}

std::string advances_listed(const HostedSystem &sys) {
  std::string out;
  for (const AdvanceHere &a : sys.header().advances)
    if (a.pid != 0 && process_alive(a.pid))
      out += "advance: " + std::to_string(a.ticks) + (a.ticks == 1 ? " tick" : " ticks") +
             " for pid " + std::to_string(a.pid) + ", " + std::to_string(sys.now() - a.from) +
             " done\n";
  return out;
}

}  // namespace zelt::sim::shared
