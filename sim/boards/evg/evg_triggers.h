// The generator's 16 trigger events. Trigger event n, when an MXC counter,
// a universal input or the AC input fires it, sends the code in bits 7..0 of
// EventTrigger[n] while that register's TRIGENA is set (and, as every event,
// only while MASTEREN is set; code 0 is no event). A trigger map is a word
// whose bit n stands for trigger event n (bits 0..15); the events of one map
// go out at the same tick in the order of n.
#ifndef ZELT_SIM_EVG_TRIGGERS_H
#define ZELT_SIM_EVG_TRIGGERS_H

#include <cstdint>

#include "egbits.h"

namespace zelt::sim {

class Evg;

class EvgTriggers {
 public:
  static constexpr int COUNT = EVG_TRIGGER_EVENTS;

  explicit EvgTriggers(Evg &evg) : evg_(evg) {}

  void fire_map(std::uint32_t map);
  // Whether firing `map` now would send an event: a trigger event of it
  // enabled with a code, the generator on. A source that would not is idle.
  bool sends(std::uint32_t map) const;

 private:
  void fire(int n);
  Evg &evg_;
};

}  // namespace zelt::sim

#endif
