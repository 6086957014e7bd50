/*
 * Ties the steps around a visit to the lifetime of a ModelSession, most of them passed on to the
 * HostedSystem and the driver. The queue of SIGIO owners belongs to this process and has no lock
 * of its own, so it is filled and emptied under the model lock.
 */
#include "host/session.h"

#include <signal.h>

#include "host/driver.h"
#include "host/hosted_system.h"

namespace zelt::sim {

namespace session {

namespace {
constexpr int kQueued = 64;
pid_t queued[kQueued];
int n_queued = 0;
}  // namespace

void repair(HostedSystem &sys) {
  sys.repair();
  driver::release_dead(sys);
}

void catch_up(HostedSystem &sys) {
  if (sys.wall_clock()) sys.catch_up();
}

void run_due(HostedSystem &sys) { sys.clock.run_until(sys.now()); }

void deliver_interrupts(HostedSystem &sys) { driver::deliver_interrupts(sys); }

void queue_sigio(pid_t owner) {
  for (int i = 0; i < n_queued; ++i)
    if (queued[i] == owner) return;  // one signal per owner is enough
  if (n_queued < kQueued) queued[n_queued++] = owner;
}

// A negative entry is a process group: -1234 signals group 1234.
void send_sigio() {
  for (int i = 0; i < n_queued; ++i)
    queued[i] > 0 ? kill(queued[i], SIGIO) : killpg(-queued[i], SIGIO);
  n_queued = 0;
}

}  // namespace session

// system_ is declared before lock_, so it is set when the lock needs it.
ModelSession::ModelSession() : system_(current_system()), lock_(system_) {
  if (!system_) return;
  if (lock_.owner_died()) session::repair(*system_);
  session::catch_up(*system_);
}

ModelSession::~ModelSession() {
  if (system_) {
    session::run_due(*system_);
    session::deliver_interrupts(*system_);
  }
  session::send_sigio();
}

}  // namespace zelt::sim
