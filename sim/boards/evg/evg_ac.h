// The generator's AC input. The mains (AC_DEFAULT_HZ unless the simulation
// API sets another frequency; 0 Hz is no mains) gives one pulse per mains
// period, periods (and the divider's count) from power-on or the last
// change of frequency. The divider (ACControl bits 15..8, 0 counts as 1) passes every divider-th
// pulse; with SYNCMXC7 a passed pulse then waits for the next firing of MXC
// counter 7 (and is lost while that counter is stopped); the delay (bits
// 7..0) then holds it for delay x AC_DELAY_TICKS ticks. BYPASS passes every
// mains pulse at once, without divider, synchronisation or delay. A pulse
// that comes through fires the trigger events of ACMap bits 0..15; bit 16
// stands for no trigger event register and fires nothing.
#ifndef ZELT_SIM_EVG_AC_H
#define ZELT_SIM_EVG_AC_H

#include <cstdint>
#include <deque>

#include "host/clock.h"

namespace zelt::sim {

class Evg;

class EvgAc {
 public:
  explicit EvgAc(Evg &evg);

  void set_frequency(double hz);

 private:
  void mains();    // one mains period has passed
  void deliver();  // the delayed pulses that are due
  void pass(std::uint64_t at);

  Evg &evg_;
  std::uint64_t period_ = 0;
  unsigned counted_ = 0;           // mains pulses since the divider last passed one
  std::deque<std::uint64_t> due_;  // passed pulses on their way, earliest first
  Timer mains_timer_, due_timer_;
};

}  // namespace zelt::sim

#endif
