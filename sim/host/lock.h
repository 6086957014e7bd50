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

#include <atomic>
#include <cstdint>

namespace zelt::sim {

class HostedSystem;

// This process's visits to the model: the number begun (above the low 16
// bits) and those under way (the low 16 bits). A read that goes around the
// model (host/access/plain_read.h) keeps its place in the trace when the
// number stood still and none was under way while it read. Visits under
// the model lock are counted by its holder alone (no bus lock needed);
// visits of a part, under that part's lock, apart.
extern std::atomic<std::uint64_t> model_visits, part_visits;
[[gnu::always_inline]] inline std::uint64_t visits() {
  return model_visits.load(std::memory_order_acquire) + part_visits.load(std::memory_order_acquire);
}
constexpr std::uint64_t VISITS_UNDER_WAY = 0xFFFF, VISIT_BEGUN = VISITS_UNDER_WAY + 1;

// After a long hold (a step of a long advance), with the lock released: a
// moment for a thread or process that waits for it to take it, before the
// holder takes it again (a lock that is free when asked for goes to whoever
// asks first, so the holder would keep it for good).
void let_others_in(HostedSystem *sys);

// A visit to one part of a board under that part's own lock
// (boards/part_lock.h), which the part takes: the program's signal handlers
// wait meanwhile, as for the model lock, and it counts among the visits.
class PartVisit {
 public:
  PartVisit();
  ~PartVisit();
  PartVisit(const PartVisit &) = delete;
  PartVisit &operator=(const PartVisit &) = delete;
};

// With the model lock held, after a change that the parts' own readers
// look at (a waveform or web view starts watching): each part lock taken
// once, so that every read that began before the change has ended, and
// none that takes no lock takes a record out after it.
void wait_for_part_readers(HostedSystem &sys);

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
