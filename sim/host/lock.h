// The model lock. Every path into the boards (a trapped access, a driver
// call, the simulation API, the wall clock) holds it; signal handlers of the
// application wait while their thread holds it (host/signals.h), so a SIGIO
// handler that touches a board can never find its own thread inside the
// model. A private system's lock is this process's; a shared system's lives
// in the system's memory, robust, so that a process that dies holding it
// wedges nobody: the next holder repairs what the dead one left. Interrupt
// signals that the model raises go out before the lock is released.
#ifndef ZELT_SIM_LOCK_H
#define ZELT_SIM_LOCK_H

#include <pthread.h>
#include <sys/types.h>

#include "host/signals/signals.h"

namespace zelt::sim {

class HostedSystem;

class ModelLock {
 public:
  ModelLock();
  ~ModelLock();
  ModelLock(const ModelLock &) = delete;
  ModelLock &operator=(const ModelLock &) = delete;

 private:
  HostedSystem *system_;
  pthread_mutex_t *mutex_;
};

// Queues SIGIO for `owner` (a process, or a process group when negative);
// sent when the model lock is released. Call with the lock held.
void queue_sigio(pid_t owner);

}  // namespace zelt::sim

#endif
