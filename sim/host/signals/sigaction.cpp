// The interposed sigaction and signal: the application's actions go to
// host/actions, which installs them behind the simulator's dispatch.
#include <signal.h>

#include "host/signals/actions.h"

#define ZELT_SIM_EXPORT extern "C" __attribute__((visibility("default")))

ZELT_SIM_EXPORT int sigaction(int sig, const struct sigaction *act,
                              struct sigaction *old) noexcept {
  return zelt::sim::actions::set(sig, act, old);
}

// The C library's signal(): BSD semantics, the signal blocked in its
// handler, interrupted calls restarted.
ZELT_SIM_EXPORT sighandler_t signal(int sig, sighandler_t handler) noexcept {
  struct sigaction act = {}, old;
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  sigaddset(&act.sa_mask, sig);
  act.sa_flags = SA_RESTART;
  return zelt::sim::actions::set(sig, &act, &old) == 0 ? old.sa_handler : SIG_ERR;
}
