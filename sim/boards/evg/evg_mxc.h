// The generator's 16 MXC counters. Counter n with prescaler P (MXC[n]
// .Prescaler) fires every P event-clock ticks, counted from its start: power-
// on, the last write of its prescaler, or the last MXCSYNC, whichever is
// latest; it first fires P ticks after the start. P = 0 stops it. A firing
// fires the trigger events of the counter's trigger map (Control bits 15..0).
// MXCSYNC (generator Control bit 24) written 1 restarts every counter at that
// tick and reads back 0. The state (Control bit 31) belongs to the board: it
// is the counter's output, high for the first (P + 1) / 2 ticks of each
// period and low for the rest (always low while stopped). Its firings are
// run only while they would send an event (its trigger map names an
// enabled trigger event with a code, MASTEREN set); its state and next
// firing are worked out from its timing, so a counter idle that way costs
// nothing over any run of board time.
#ifndef ZELT_SIM_EVG_MXC_H
#define ZELT_SIM_EVG_MXC_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "boards/clock.h"
#include "egbits.h"

namespace zelt::sim {

class Evg;

class EvgMxc {
 public:
  static constexpr int COUNT = EVG_MXC_COUNT;
  static constexpr int TIMERS = COUNT;
  static constexpr int AC_SYNC = 7;  // the counter the AC input can wait for

  struct Counter {
    TimerState firing;
    std::uint64_t start;
  };
  struct State {
    Counter counters[COUNT];
  };

  // A counter's period in ticks (its prescaler; 0 while stopped) and start.
  struct Timing {
    std::uint64_t period, start;
  };

  EvgMxc(Evg &evg, State &state);

  bool state(int n) const;
  // The first tick at or after t at which counter n (of this timing) fires;
  // none while stopped.
  std::optional<std::uint64_t> next_firing(int n, std::uint64_t t) const;
  static std::optional<std::uint64_t> next_firing(const Timing &c, std::uint64_t t);
  Timing timing(int n) const;
  std::uint32_t trigger_map(int n) const;

  // The state of a counter of this timing at tick t (not before its start),
  // and the first tick after t at which it changes; none when it never does.
  static bool level(const Timing &c, std::uint64_t t);
  static std::optional<std::uint64_t> next_change(const Timing &c, std::uint64_t t);

 private:
  void restart(int n, std::uint64_t period_before);
  void arm(int n);  // only a counter whose firings send needs them run
  void fire(int n);

  Evg &evg_;
  State &state_;
  std::vector<std::unique_ptr<Timer>> timers_;
};

}  // namespace zelt::sim

#endif
