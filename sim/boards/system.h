// The simulated timing system: one generator and N receivers on one link,
// one board time. Every event the generator sends reaches every receiver at
// the tick it is sent. Its state lives in one block of plain memory that
// its host gives it (a process's own, or one that several processes map);
// each process builds this object over the block, with the boards'
// behaviour. Those who watch the boards attach as its observer.
#ifndef ZELT_SIM_SYSTEM_H
#define ZELT_SIM_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boards/board.h"
#include "boards/clock.h"
#include "boards/observer.h"
#include "boards/remote_link.h"

namespace zelt::sim {

class Evg;
class Evr;

constexpr int MAX_RECEIVERS = 64;

// What the system keeps in its block besides the boards and the heap.
struct SystemState {
  ClockState clock;
  std::uint32_t irq_dirty;  // something that decides about interrupts changed
  std::uint32_t pad;
};

// Where a system lives: `bytes` (System::bytes(receivers, host_timers) of
// them, zero for a new system, page-aligned: the boards' windows start it);
// the timers that parts of its host add to the boards' (made after the
// boards, in the same order in every process); and, for boards that can be
// taken away, the flag set once they are gone (null: never).
struct SystemMemory {
  std::uint8_t *bytes;
  int receivers;
  std::uint32_t host_timers;
  const std::uint32_t *removed;
  bool processes;  // other processes map the memory too
};

class System {
 public:
  // Bytes of a system's block for this many receivers.
  static std::size_t bytes(int receivers, std::uint32_t host_timers = 0);

  // Over its memory; fresh: a new system, every board at its power-on
  // state and time 0.
  System(const SystemMemory &memory, bool fresh);
  virtual ~System();
  System(const System &) = delete;
  System &operator=(const System &) = delete;

  Clock clock;
  std::uint64_t now() const { return clock.now(); }

  Evg &evg();
  Evr &evr(int n);
  int receivers() const { return static_cast<int>(boards_.size()) - 1; }
  Board *board(int id) {
    return id >= 0 && static_cast<std::size_t>(id) < boards_.size() ? boards_[id].get() : nullptr;
  }
  Board *board(const std::string &name);

  // The link: an event at every receiver, now; a data buffer likewise (and
  // on the remote link, when the host attached one).
  void distribute(std::uint8_t code);
  void distribute_dbuf(const std::uint8_t *data, std::size_t size);
  void attach(RemoteLink &l) { link_ = &l; }
  RemoteLink &remote_link() const { return *link_; }

  // The observer told of every change from now on (one: several attach as
  // a Pair); it outlives the system.
  void observe(Observer &o) { observer_ = &o; }
  template <class... Hook, class... Given>
  void notify(void (Observer::*hook)(Hook...), const Given &...given) {
    (observer_->*hook)(given...);
  }
  bool followed_all() const { return observer_->follows_all(); }

  // Something that decides about interrupts changed (a flag, an enable, a
  // descriptor's state); the driver looks again when the lock is released.
  // Both under the model lock; the word is written only when it changes.
  void interrupts_changed() { state_.irq_dirty = 1; }
  bool take_interrupts_changed() {
    if (!state_.irq_dirty) return false;
    state_.irq_dirty = 0;
    return true;
  }

  // Set once the boards are gone (their system stopped).
  const std::uint32_t &removed() const { return *removed_; }
  // Other processes map the system's memory (its locks are robust).
  bool shared_by_processes() const { return processes_; }

  // After a process died in the middle of a change: whatever it left half
  // done is made whole again (the schedule rebuilt, queues within their
  // bounds).
  void repair();

 private:
  System(const SystemMemory &memory, SystemState &state, bool fresh);

  SystemState &state_;
  const std::uint32_t *removed_;
  bool processes_;
  RemoteLink *link_;
  Observer *observer_;
  std::vector<std::unique_ptr<Board>> boards_;  // evg0, then evr0 ...
};

}  // namespace zelt::sim

#endif
