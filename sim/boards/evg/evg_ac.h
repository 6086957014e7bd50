// The generator's AC input. The mains (AC_DEFAULT_HZ unless the simulation
// API sets another frequency; 0 Hz is no mains) gives one pulse per mains
// period, periods (and the divider's count) from power-on or the last
// change of frequency. The divider (ACControl bits 15..8, 0 counts as 1)
// passes every divider-th pulse; with SYNCMXC7 a passed pulse then waits for
// the next firing of MXC counter 7 (and is lost while that counter is
// stopped); the delay (bits 7..0) then holds it for delay x AC_DELAY_TICKS
// ticks. BYPASS passes every mains pulse at once, without divider,
// synchronisation or delay. A pulse that comes through fires the trigger
// events of ACMap bits 0..15; bit 16 stands for no trigger event register
// and fires nothing. At most IN_FLIGHT pulses are on their way at once (a
// mains far faster than its delay); more are dropped.
#ifndef ZELT_SIM_EVG_AC_H
#define ZELT_SIM_EVG_AC_H

#include <cstddef>
#include <cstdint>

#include "boards/clock.h"

namespace zelt::sim {

class Evg;

class EvgAc {
 public:
  static constexpr int TIMERS = 2;
  static constexpr std::size_t IN_FLIGHT = 4096;

  struct State {
    TimerState mains, due;
    std::uint64_t period;   // ticks of a mains period; 0: no mains
    std::uint32_t counted;  // mains pulses since the divider last passed one
    std::uint32_t pending;  // pulses on their way, a min-heap of due ticks
    std::uint64_t due_at[IN_FLIGHT];
  };

  EvgAc(Evg &evg, State &state);

  void set_frequency(double hz);
  void repair();  // the pulses on their way, a heap again

 private:
  void mains();    // one mains period has passed
  void deliver();  // the delayed pulses that are due
  void pass(std::uint64_t at);

  Evg &evg_;
  State &state_;
  Timer mains_timer_, due_timer_;
};

}  // namespace zelt::sim

#endif
