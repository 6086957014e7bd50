// The model lock. Every path into the boards (a trapped access, a driver
// call, the simulation API, the wall clock) holds it, with every signal
// blocked in its thread: a SIGIO handler that touches a board can then never
// find its own thread inside the model. Interrupt signals that the model
// raises while locked go out when the lock is released.
#ifndef ZELT_SIM_LOCK_H
#define ZELT_SIM_LOCK_H

#include <signal.h>
#include <sys/types.h>

namespace zelt::sim {

class ModelLock {
 public:
  enum Mode { Thread, InTrap };
  // InTrap: taken from the trap handler, whose signal mask already blocks
  // every signal.
  explicit ModelLock(Mode mode = Thread);
  ~ModelLock();
  ModelLock(const ModelLock &) = delete;
  ModelLock &operator=(const ModelLock &) = delete;

 private:
  sigset_t saved_;
  bool restore_;
};

// Queues SIGIO for `owner` (a process, or a process group when negative);
// sent once the model lock is released. Call with the lock held.
void queue_sigio(pid_t owner);

}  // namespace zelt::sim

#endif
