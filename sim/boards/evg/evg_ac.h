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
//
// The mains is stepped pulse by pulse only while it drives something (a
// pulse that comes through would send an event, or a waveform is
// recorded). Otherwise it sleeps, and when it may matter again (a write of
// ACMap, a trigger event or Control; a waveform), or before what decides
// about its pulses changes (ACControl, MXC counter 7, the frequency), the
// pulses since are worked out: the divider's count, and the pulses still
// on their way then (of the last REPLAY_MAX pulses at most). So a long run
// of board time costs nothing for a mains that nothing uses.
#ifndef ZELT_SIM_EVG_AC_H
#define ZELT_SIM_EVG_AC_H

#include <cstddef>
#include <cstdint>

#include "boards/clock.h"
#include "boards/evg/evg_mxc.h"

namespace zelt::sim {

class Evg;

class EvgAc {
 public:
  static constexpr int TIMERS = 2;
  static constexpr std::size_t IN_FLIGHT = 4096;
  static constexpr std::uint64_t REPLAY_MAX = 1u << 16;

  struct State {
    TimerState mains, due;
    std::uint64_t period;   // ticks of a mains period; 0: no mains
    std::uint64_t origin;   // mains pulse k (1, 2, ...) comes at origin + k x period
    std::uint64_t seen;     // the pulses up to this one are dealt with
    std::uint32_t counted;  // mains pulses since the divider last passed one
    std::uint32_t pending;  // pulses on their way, a min-heap of due ticks
    std::uint64_t due_at[IN_FLIGHT];
  };

  EvgAc(Evg &evg, State &state);

  void set_frequency(double hz);
  void repair();  // the pulses on their way, a heap again

  // Something that uses the mains may have started (ACMap, a trigger
  // event, MASTEREN, a waveform):
  // a sleeping mains is brought up to now and stepped again if it matters.
  void wake();
  // MXC counter 7 is about to change from timing `before`.
  void sync_changing(const EvgMxc::Timing &before);

 private:
  bool in_use() const;
  bool asleep() const;
  std::uint64_t pulse_tick(std::uint64_t k) const { return state_.origin + k * state_.period; }
  void mains();  // one mains period has passed
  // What one mains pulse at tick t does under ACControl `control`, MXC 7 at
  // `sync`; a pulse worked out afterwards (live false) only leaves what is
  // still on its way.
  void pulse(std::uint64_t t, std::uint32_t control, const EvgMxc::Timing &sync, bool live);
  // The pulses up to now of a sleeping mains, under the settings they had.
  void catch_up(std::uint32_t control, const EvgMxc::Timing &sync);
  void resume();   // a sleeping mains that matters again is stepped again
  void deliver();  // the delayed pulses that are due
  void pass(std::uint64_t at);

  Evg &evg_;
  State &state_;
  Timer mains_timer_, due_timer_;
};

}  // namespace zelt::sim

#endif
