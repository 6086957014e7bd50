// Two universal delay modules on the receiver's general-purpose I/O lines
// 0..7 (module m on lines 4m..4m+3: din, sclk, lclk, enable active low). A
// line is driven with its GPIOOut bit while its GPIODir bit makes it an
// output; otherwise it floats high (pulled up), so at power-on both modules
// are disabled. Each module shifts din into a 24-bit register on every
// rising sclk edge (most significant bit first) and, on a rising lclk edge,
// loads its two 10-bit delays from that word: dly0 from bits 15..12 (its
// bits 3..0) and 5..0 (its bits 9..4), dly1 from bits 23..16 (its bits 7..0)
// and 9..8 (its bits 9..8). Bits 11 and 7, which mark the second frame of a
// load, and bits 10 and 6 are no part of either delay: every latched frame
// loads the delays it carries. A module is enabled while its enable line is
// low.
#ifndef ZELT_SIM_EVR_UDM_H
#define ZELT_SIM_EVR_UDM_H

#include <cstdint>

#include "erbits.h"

namespace zelt::sim {

class Evr;

class EvrUdm {
 public:
  static constexpr int MODULES = EVR_DELAY_MODULES;

  struct Module {
    std::uint32_t shift;  // the shift register
    std::uint32_t word;   // the word last latched
    std::uint32_t dly0, dly1;
    std::uint32_t latches;
    std::uint32_t enabled;
    std::uint32_t lines;  // din, sclk, lclk, enable_n as the module sees them
  };
  struct State {
    Module modules[MODULES];
  };

  EvrUdm(Evr &evr, State &state);
  void power_on();  // the lines float high

  const Module &module(int m) const { return state_.modules[m]; }

 private:
  void lines_changed();
  Evr &evr_;
  State &state_;
};

}  // namespace zelt::sim

#endif
