// The model lock, and only that. A private system's lock is this process's;
// a shared system's lives in the system's memory, robust, so that a process
// that dies holding it wedges nobody: the next holder is told, and must
// repair what the dead one may have left half done (host/session.h does).
// While a thread holds it, the application's signal handlers wait
// (host/signals/signals.h), so a SIGIO handler that touches a board can
// never find its own thread inside the model.
#ifndef ZELT_SIM_LOCK_H
#define ZELT_SIM_LOCK_H

#include <pthread.h>

namespace zelt::sim {

class HostedSystem;

class ModelLock {
 public:
  // The lock of sys (null: a process that has no system yet).
  explicit ModelLock(HostedSystem *sys);
  ~ModelLock();
  ModelLock(const ModelLock &) = delete;
  ModelLock &operator=(const ModelLock &) = delete;

  // The previous holder died holding it.
  bool owner_died() const { return owner_died_; }

 private:
  pthread_mutex_t *mutex_;
  bool owner_died_;
};

}  // namespace zelt::sim

#endif
