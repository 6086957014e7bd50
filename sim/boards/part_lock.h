// The lock of one part of a board whose state other parts never touch (the
// receiver's event FIFO, say): its readers take it alone, so programs on
// different boards never wait for each other, while the model, which holds
// the model lock, takes it inside that one. It lives in the system's memory,
// process-shared and robust on a shared system: after a process that died
// holding it, the next holder goes on with what the part holds, which each
// change leaves whole.
// Its holders are inside the model as far as signals go (the host's visit
// holds the program's handlers back).
#ifndef ZELT_SIM_PART_LOCK_H
#define ZELT_SIM_PART_LOCK_H

#include <pthread.h>

#include <cerrno>
#include <cstdint>

namespace zelt::sim {

// Made once, with the system (the shared system's model lock is made so
// too): process-shared and robust when processes share the system's memory;
// else a lock of this process alone, which dies with it.
inline void make_part_lock(pthread_mutex_t &m, bool processes) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  if (processes) {
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  }
  pthread_mutex_init(&m, &a);
  pthread_mutexattr_destroy(&a);
}

// holds (when the part has one): counted once the lock is held, for the
// part's readers that take no lock (boards/evr/evr_fifo.h).
class PartLock {
 public:
  explicit PartLock(pthread_mutex_t &m, std::uint64_t *holds = nullptr) : m_(m) {
    if (pthread_mutex_lock(&m_) == EOWNERDEAD) pthread_mutex_consistent(&m_);
    if (holds) __atomic_fetch_add(holds, 1, __ATOMIC_SEQ_CST);
  }
  ~PartLock() { pthread_mutex_unlock(&m_); }
  PartLock(const PartLock &) = delete;
  PartLock &operator=(const PartLock &) = delete;

 private:
  pthread_mutex_t &m_;
};

}  // namespace zelt::sim

#endif
