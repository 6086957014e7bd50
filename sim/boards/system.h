// The simulated timing system: one generator and N receivers on one link,
// one board time. Every event the generator sends reaches every receiver at
// the tick it is sent. Its state lives in a region of memory (host/region.h)
// that one process owns (a private system) or several share; each process
// builds this object over the region, with the boards' behaviour.
#ifndef ZELT_SIM_SYSTEM_H
#define ZELT_SIM_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boards/board.h"
#include "host/clock.h"
#include "host/link/port.h"
#include "host/region.h"
#include "host/systems.h"
#include "host/vcd/recorder.h"

namespace zelt::sim {

class Evg;
class Evr;

constexpr int MAX_RECEIVERS = 64;

class System {
  std::unique_ptr<Region> region_;  // first: the clock and the boards live in it

 public:
  // Bytes of the boards' part of a region for this many receivers.
  static std::size_t boards_bytes(int receivers);

  // Over a region laid out for its receivers (boards_bytes); fresh: a new
  // system, every board at its power-on state and time 0.
  System(std::unique_ptr<Region> region, bool fresh);
  // A fresh system over a new region (Region::create); null with errno
  // when the region cannot be made.
  static System *create(int receivers, const char *name, bool shared);
  ~System();

  Region &region() const { return *region_; }
  RegionHeader &header() const { return region_->header(); }
  bool shared() const { return region_->shared(); }

  Clock clock;
  std::uint64_t now() const { return clock.now(); }
  link::Port link;    // the generator's link to other hosts (host/link/)
  vcd::Recorder vcd;  // the boards' signals, while a waveform is recorded

  Evg &evg();
  Evr &evr(int n);
  int receivers() const { return static_cast<int>(boards_.size()) - 1; }
  Board *board(int id) {
    return id >= 0 && static_cast<std::size_t>(id) < boards_.size() ? boards_[id].get() : nullptr;
  }
  Board *board(const std::string &name);

  // The link: an event at every receiver, now; a data buffer likewise (and
  // to other hosts, when the system serves its link).
  void distribute(std::uint8_t code);
  void distribute_dbuf(const std::uint8_t *data, std::size_t size);

  // With the wall clock, board time is the time since the system started.
  bool wall_clock() const { return header().wall_start_ns != 0; }
  void start_wall_clock();
  void catch_up();

  // Something that decides about interrupts changed (a flag, an enable, a
  // descriptor's state); the driver looks again when the lock is released.
  void interrupts_changed() { header().irq_dirty = 1; }
  bool take_interrupts_changed() {
    const bool d = header().irq_dirty != 0;
    header().irq_dirty = 0;
    return d;
  }

  // Set once the system is stopped: its boards are gone.
  const std::uint32_t &removed() const { return header().stopped; }

  // After a process died holding the lock: whatever it left half done is
  // made whole again (the schedule rebuilt, queues within their bounds).
  void repair();

 private:
  std::vector<std::unique_ptr<Board>> boards_;  // evg0, then evr0 ...
};

}  // namespace zelt::sim

#endif
