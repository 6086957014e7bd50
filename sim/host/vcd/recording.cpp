#include "host/vcd/recording.h"

#include <pthread.h>

#include <cstring>

#include "boards/evg/evg_model.h"
#include "host/hosted_system.h"
#include "host/lock.h"
#include "host/session.h"
#include "host/systems.h"
#include "host/vcd/file.h"
#include "host/wallclock.h"
#include "host/write_all.h"

namespace zelt::sim::vcd {

namespace {

// Tells this recording's file apart from every other's, in any process.
std::uint64_t unique_id() {
  return wallclock::monotonic_ns() << 16 ^ static_cast<std::uint64_t>(self_pid());
}

// A private system's waveform is complete when the program exits.
struct FinishAtExit {
  ~FinishAtExit() {
    ModelSession session;
    if (HostedSystem *sys = current_system(); sys && !sys->shared()) stop(*sys);
  }
} finish_at_exit;

// A forked child has a copy of its parent's private boards, not its file.
[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, [] {
  if (HostedSystem *sys = current_system(); sys && !sys->shared()) sys->vcd.state().on = 0;
});

}  // namespace

bool start(HostedSystem &sys, const std::string &path, std::string &why) {
  const std::string file = absolute(path);
  if (file.empty() || file.size() >= PATH_MAX_LEN) {
    why = "'" + path.substr(0, 64) + "' is no file name for a waveform";
    return false;
  }
  State &s = sys.vcd.state();
  stop(sys);
  std::memcpy(s.path, file.c_str(), file.size() + 1);
  s.id = unique_id();
  s.time = sys.now();
  s.queued = s.written = 0;
  sys.vcd.sample(true);
  if (!file::create(s, sys.receivers(), why)) return false;
  s.on = 1;
  wait_for_part_readers(sys);
  sys.evg().ac.wake();  // a mains that drives nothing else is followed now
  return true;
}

void stop(HostedSystem &sys) {
  State &s = sys.vcd.state();
  if (!s.on) return;
  sys.vcd.catch_up(sys.now() + 1);
  file::finish(s, sys.now());
}

void flush(HostedSystem &sys) {
  State &s = sys.vcd.state();
  if (!s.on) return;
  sys.vcd.catch_up(sys.now());
  file::drain(s, sys.now());
}

}  // namespace zelt::sim::vcd
