// The model lock. Every path into the boards (a trapped access, a driver
// call, the simulation API, the wall clock) holds it; signal handlers of the
// application wait while their thread holds it (host/signals.h), so a SIGIO
// handler that touches a board can never find its own thread inside the
// model. Interrupt signals that the model raises while locked go out when
// the lock is released.
#ifndef ZELT_SIM_LOCK_H
#define ZELT_SIM_LOCK_H

#include <sys/types.h>

#include "host/signals.h"

namespace zelt::sim {

class ModelLock {
 public:
  ModelLock();
  ~ModelLock();
  ModelLock(const ModelLock &) = delete;
  ModelLock &operator=(const ModelLock &) = delete;
};

// Queues SIGIO for `owner` (a process, or a process group when negative);
// sent once the model lock is released. Call with the lock held.
void queue_sigio(pid_t owner);

}  // namespace zelt::sim

#endif
