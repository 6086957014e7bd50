#include "host/systems.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "host/access/lean_read.h"
#include "host/driver.h"
#include "host/hosted_system.h"
#include "host/shared/client.h"
#include "host/shared/watch.h"
#include "host/trace.h"
#include "host/vcd/recording.h"
#include "host/wallclock.h"

namespace zelt::sim {

namespace {

std::atomic<HostedSystem *> the_system{nullptr};
pthread_mutex_t choosing = PTHREAD_MUTEX_INITIALIZER;  // one process's first open at a time

pid_t self = getpid();
[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, [] { self = getpid(); });

void say(const std::string &line) {
  const std::string text = "zelt-sim: " + line + "\n";
  (void)!::write(STDERR_FILENO, text.data(), text.size());
}

// ZELT_SIM_RECEIVERS: 1 to 64, default 1; anything else is said and counts as 1.
int receivers_from_env() {
  const char *s = std::getenv("ZELT_SIM_RECEIVERS");
  if (!s || !*s) return 1;
  char *end = nullptr;
  const long n = std::strtol(s, &end, 10);
  if (*end == '\0' && n >= 1 && n <= MAX_RECEIVERS) return static_cast<int>(n);
  say("ZELT_SIM_RECEIVERS must be 1.." + std::to_string(MAX_RECEIVERS) + ", got '" +
      std::string(s).substr(0, 32) + "': using 1");
  return 1;
}

// A system of this process alone, running with the wall clock.
HostedSystem *make_private() {
  const int receivers = receivers_from_env();
  HostedSystem *s = HostedSystem::create(receivers, PRIVATE_SYSTEM, false);
  if (!s) return nullptr;
  std::string why;
  if (const char *path = std::getenv("ZELT_SIM_VCD"); path && *path && !vcd::start(*s, path, why))
    say("cannot record the waveform: " + why);
  s->start_wall_clock();
  return s;
}

// What a program asked of its own boards that a shared system does not do:
// said, once, when it attaches.
void say_what_does_not_apply(HostedSystem &s) {
  const std::string name = s.header().name;
  if (const char *vcd = std::getenv("ZELT_SIM_VCD"); vcd && *vcd)
    say("ZELT_SIM_VCD is not recorded: this process uses the shared system '" + name +
        "', whose waveform its server records (zelt-sim start --vcd FILE); "
        "ZELT_SIM_SYSTEM=private gives boards of its own");
  if (const char *r = std::getenv("ZELT_SIM_RECEIVERS");
      r && *r && std::string(r) != std::to_string(s.receivers()))
    say("ZELT_SIM_RECEIVERS=" + std::string(r).substr(0, 32) +
        " does not apply: the shared system '" + name + "' has " + std::to_string(s.receivers()) +
        " receiver" + (s.receivers() == 1 ? "" : "s") + " (zelt-sim start --receivers N)");
}

// The system this process's boards are from now on, for the lean read too.
HostedSystem *make_current(HostedSystem *s) {
  lean::publish(s ? &s->lean_view() : nullptr);
  return the_system.exchange(s, std::memory_order_acq_rel);
}

}  // namespace

HostedSystem *current_system() { return the_system.load(std::memory_order_acquire); }

pid_t self_pid() { return self; }

std::string chosen_system() {
  const char *s = std::getenv("ZELT_SIM_SYSTEM");
  return s && *s ? s : DEFAULT_SYSTEM;
}

void replace_system(HostedSystem *s) {
  if (current_system() != s) shared::unwatch(current_system());
  delete make_current(s);
  driver::forget();
}

HostedSystem *system_for_open() {
  if (HostedSystem *s = current_system()) return s;
  pthread_mutex_lock(&choosing);
  HostedSystem *s = current_system();
  if (!s) {
    const char *env = std::getenv("ZELT_SIM_SYSTEM");
    const std::string name = chosen_system();
    tracing::open_file_from_env();
    // Nobody reads the trace from memory in a program that did not ask for
    // the simulation API; do not let it grow.
    tracing::set_memory(false);
    std::string why;
    if (name != PRIVATE_SYSTEM) s = shared::attach_system(name, why);
    if (s) {
      say_what_does_not_apply(*s);
      make_current(s);
    } else if (name != PRIVATE_SYSTEM && (errno != ENOENT || (env && *env))) {
      // A system asked for by name must run; and a server that runs but
      // cannot be reached is said (once: a program opens several boards),
      // not replaced by boards of our own.
      static std::string said;
      const int e = errno;
      if (why != said) say(said = why);
      errno = e;
    } else if ((s = make_private())) {
      make_current(s);
      wallclock::start();
    }
  }
  pthread_mutex_unlock(&choosing);
  return s;
}

}  // namespace zelt::sim
