#include "host/shared/advance.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "host/hosted_system.h"
#include "host/lock.h"
#include "host/session.h"
#include "host/wallclock.h"

namespace zelt::sim::shared {

namespace {
constexpr std::uint64_t kStepNs = 5000000;  // an advance holds the boards this long at a time
constexpr std::uint64_t kStepTicks = 256;   // ticks with actions between looks at the time

std::string called_off(std::uint64_t now, std::uint64_t from, std::uint64_t ticks) {
  return "the system was stopped at board time " + std::to_string(now) + ", after " +
         std::to_string(now - from) + " of " + std::to_string(ticks) + " ticks";
}
bool alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// This advance in the system's list while it runs (none when the list is
// full: status then does not show it). With the model lock held.
class Listed {
 public:
  Listed() = default;
  Listed(const Listed &) = delete;
  Listed &operator=(const Listed &) = delete;
  void list(HostedSystem &sys, std::uint64_t ticks, std::uint64_t from) {
    for (AdvanceHere &a : sys.header().advances)
      if (a.pid == 0 || !alive(a.pid)) {
        a = {getpid(), 0, ticks, from};
        slot_ = &a;
        return;
      }
  }
  void unlist() {
    if (slot_) slot_->pid = 0;
    slot_ = nullptr;
  }

 private:
  AdvanceHere *slot_ = nullptr;
};

}  // namespace

std::string advance_refused(const HostedSystem &sys, std::uint64_t now, std::uint64_t ticks) {
  if (sys.wall_clock()) return "the system runs with the wall clock; start it with --manual-time";
  if (ticks > UINT64_MAX - now)
    return "TICKS " + std::to_string(ticks) + " is too many: at board time " + std::to_string(now) +
           ", " + std::to_string(UINT64_MAX - now) + " more at most";
  return "";
}

bool advance_step(HostedSystem &sys, std::uint64_t to) {
  const std::uint64_t until = wallclock::monotonic_ns() + kStepNs;
  bool done;
  do done = sys.clock.run_until(to, kStepTicks);
  while (!done && wallclock::monotonic_ns() < until);
  return done;
}

bool advances_here(const HostedSystem &sys, const std::string &name) {
  const RegionHeader &h = sys.header();
  return sys.shared() && name == h.name && !h.link.origin && !h.link.remote;
}

std::uint64_t advance_here(HostedSystem &sys, std::uint64_t ticks,
                           const volatile std::sig_atomic_t *interrupted) {
  std::uint64_t from = 0, to = 0;
  Listed listed;
  for (bool first = true;; first = false) {
    if (!first) let_others_in(&sys);
    ModelSession session;
    const std::uint64_t now = sys.now();
    if (first) {
      if (const std::string why = advance_refused(sys, now, ticks); !why.empty())
        throw std::runtime_error(why);
      from = now;
      to = now + ticks;
      listed.list(sys, ticks, from);
    }
    if (sys.header().stopped) {
      listed.unlist();
      throw std::runtime_error(called_off(now, from, ticks));
    }
    if (interrupted && *interrupted) {
      listed.unlist();
      return now - from;
    }
    if (advance_step(sys, to)) {
      listed.unlist();
      return ticks;
    }
  }
}

std::string advances_listed(const HostedSystem &sys) {
  std::string out;
  for (const AdvanceHere &a : sys.header().advances)
    if (a.pid != 0 && alive(a.pid))
      out += "advance: " + std::to_string(a.ticks) + (a.ticks == 1 ? " tick" : " ticks") +
             " for pid " + std::to_string(a.pid) + ", " + std::to_string(sys.now() - a.from) +
             " done\n";
  return out;
}

}  // namespace zelt::sim::shared
