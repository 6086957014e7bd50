// A timing system as this process hosts it: the boards (boards/system.h)
// over the region their state lives in, with the link to other hosts, the
// observers that record its waveform and feed a web view, and board time
// that follows the wall clock.
#ifndef ZELT_SIM_HOSTED_SYSTEM_H
#define ZELT_SIM_HOSTED_SYSTEM_H

#include <memory>

#include "boards/system.h"
#include "host/access/lean_read.h"
#include "host/link/port.h"
#include "host/region.h"
#include "host/systems.h"
#include "host/vcd/recorder.h"
#include "host/web/tap.h"

namespace zelt::sim {

// The region comes first: the boards live in it, and it is unmapped only
// after they are gone.
struct RegionOwner {
  std::unique_ptr<Region> region_;
};

class HostedSystem : private RegionOwner, public System {
 public:
  // Over a region laid out for its receivers; fresh: a new system.
  HostedSystem(std::unique_ptr<Region> region, bool fresh);
  // A fresh system over a new region (Region::create); null with errno
  // when the region cannot be made.
  static HostedSystem *create(int receivers, const char *name, bool shared);
  ~HostedSystem() override;
  // Bytes of the system's block in a region, for this many receivers.
  static std::size_t bytes(int receivers) { return System::bytes(receivers, link::Port::TIMERS); }

  Region &region() const { return *region_; }
  RegionHeader &header() const { return region_->header(); }
  bool shared() const { return region_->shared(); }

  link::Port link;    // the generator's link to other hosts (host/link/)
  vcd::Recorder vcd;  // the boards' signals, while a waveform is recorded
  web::Tap web;       // what a web view shows

  // With the wall clock, board time is the time since the system started.
  bool wall_clock() const {
    return __atomic_load_n(&header().wall_start_ns, __ATOMIC_RELAXED) != 0;
  }
  // The board time the wall clock has reached.
  std::uint64_t wall_ticks() const;
  void start_wall_clock();
  void catch_up();

  // The boards' repair, the link's and the recording's.
  void repair();

  // What the lean read reads of the boards (host/access/lean_read.h).
  const lean::View &lean_view() const { return lean_; }

 private:
  Pair<web::Tap, vcd::Recorder> watchers_;                  // the view's tap, then the recorder
  Pair<decltype(watchers_), link::Port::Watch> observers_;  // and the link
  lean::View lean_;
};

}  // namespace zelt::sim

#endif
