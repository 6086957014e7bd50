// The receiver's 32 pulse generators and the outputs they drive.
// A trigger (accepted with ENA and MAPTRIG) makes the output active Delay x
// max(1, Prescaler) ticks later and inactive again Width x max(1, Prescaler)
// ticks after that (a width of 0 makes no pulse); a new trigger makes the
// output inactive and starts the pulse over. Set and clear (with ENA and
// MAPSET, MAPRES) make it active or inactive at once and drop a pending
// pulse; clearing ENA does the same as a clear. OUTSTATE shows the output
// level: active, inverted when NEG is set. FP, universal and TB outputs
// whose map code is n (0..31) carry pulse generator n; other codes keep
// their output low.
#ifndef ZELT_SIM_EVR_PULSE_H
#define ZELT_SIM_EVR_PULSE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "boards/clock.h"
#include "erbits.h"

namespace zelt::sim {

class Evr;

class EvrPulses {
 public:
  static constexpr int COUNT = EVR_PULSE_COUNT;
  static constexpr int TIMERS = 2 * COUNT;

  struct Generator {
    TimerState rise, fall;
    std::uint64_t width;  // ticks of the pending pulse
    std::uint32_t active;
    std::uint32_t pad;
  };
  struct State {
    Generator gen[COUNT];
  };

  EvrPulses(Evr &evr, State &state);

  // Requests from the mapping RAM, each honoured only if the generator
  // accepts it.
  void trigger(int n);
  void set(int n);
  void clear(int n);

  bool level(int n) const;  // OUTSTATE
  // The pulse generator that FP ('F', 0..31), universal ('U', 0..31) or TB
  // ('T', 0..63) output n carries; LOW for an output kept low, NO_OUTPUT
  // when there is no such output.
  static constexpr int LOW = -1, NO_OUTPUT = -2;
  int carried(char group, int n) const;
  // Its level; -1 when there is no such output.
  int output_level(char group, int n) const;

 private:
  struct Timers {
    Timers(EvrPulses &p, int n);
    Timer rise, fall;
  };
  std::uint32_t control(int n) const;
  bool accepts(int n, std::uint32_t bit) const;
  void stop(int n);  // drops a pending pulse
  void drive(int n, bool active);
  void show(int n);

  Evr &evr_;
  State &state_;
  std::vector<std::unique_ptr<Timers>> timers_;
};

}  // namespace zelt::sim

#endif
