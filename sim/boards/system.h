// The simulated timing system: one generator and N receivers on one link,
// one board time. Every event the generator sends reaches every receiver at
// the tick it is sent.
#ifndef ZELT_SIM_SYSTEM_H
#define ZELT_SIM_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boards/board.h"
#include "host/clock.h"

namespace zelt::sim {

class Evg;
class Evr;

class System {
 public:
  // wall_clock: board time follows the wall clock (see catch_up).
  System(int receivers, bool wall_clock);
  ~System();

  Clock clock;
  std::uint64_t now() const { return clock.now(); }

  Evg &evg();
  Evr &evr(int n);
  int receivers() const { return static_cast<int>(boards_.size()) - 1; }
  Board *board(int id) {
    return id >= 0 && static_cast<std::size_t>(id) < boards_.size() ? boards_[id].get() : nullptr;
  }
  Board *board(const std::string &name);

  // The link: an event at every receiver, now; a data buffer likewise.
  void distribute(std::uint8_t code);
  void distribute_dbuf(const std::uint8_t *data, std::size_t size);

  // With the wall clock, board time is the time since the system started.
  bool wall_clock() const { return wall_start_ns_ != 0; }
  void catch_up();

  // Something that decides about interrupts changed (a flag, an enable, a
  // descriptor's state); the driver looks again when the lock is released.
  void interrupts_changed() { irq_dirty_ = true; }
  bool take_interrupts_changed() {
    const bool d = irq_dirty_;
    irq_dirty_ = false;
    return d;
  }

 private:
  std::vector<std::unique_ptr<Board>> boards_;  // evg0, then evr0 ...
  std::uint64_t wall_start_ns_ = 0;
  bool irq_dirty_ = false;
};

// The system the boards belong to; null before the first one is created.
// Read and replaced with the model lock held.
System *current_system();
void set_current_system(System *s);  // deletes the previous one
// The system that a device open finds: the current one, or a new one of
// ZELT_SIM_RECEIVERS receivers (default 1) running with the wall clock.
System &system_for_open();

}  // namespace zelt::sim

#endif
