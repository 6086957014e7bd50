// A visit to the boards: what every path into the model (a trapped or
// patched access, a driver call, the simulation API, a step of the wall
// clock, the server) does around its work, as named steps. On entry: take
// the model lock, repair what a dead holder left, catch board time up with
// the wall clock. On exit: run what is due now, deliver interrupts, send
// the SIGIO they raised, release the lock.
//
// Signals go out while the lock is held: a thread that closes a board
// after this cannot miss one that was already decided for it, and the
// sending thread's own handlers wait until it has left the model.
#ifndef ZELT_SIM_SESSION_H
#define ZELT_SIM_SESSION_H

#include <sys/types.h>

#include "host/lock.h"

namespace zelt::sim {

class HostedSystem;

namespace session {

// The steps, each with the model lock held.

// After a process died holding the lock: the boards and the recording made
// whole again, the dead process's descriptors freed.
void repair(HostedSystem &sys);
// Board time up to the wall clock's, for a system that follows it.
void catch_up(HostedSystem &sys);
// What is due at the current tick happens (before the access returns).
void run_due(HostedSystem &sys);
// Interrupt requests to the descriptors they concern (driver.h), as SIGIO
// queued for their owners.
void deliver_interrupts(HostedSystem &sys);
// Queues SIGIO for `owner` (a process, or a process group when negative).
void queue_sigio(pid_t owner);
// Sends what was queued.
void send_sigio();

}  // namespace session

class ModelSession {
 public:
  ModelSession();
  ~ModelSession();
  ModelSession(const ModelSession &) = delete;
  ModelSession &operator=(const ModelSession &) = delete;

 private:
  HostedSystem *system_;
  ModelLock lock_;
};

}  // namespace zelt::sim

#endif
