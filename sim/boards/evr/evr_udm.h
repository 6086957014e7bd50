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

#include <array>
#include <cstdint>

namespace zelt::sim {

class Evr;

class EvrUdm {
 public:
  static constexpr int MODULES = 2;

  struct Module {
    std::uint32_t shift = 0;  // the shift register
    std::uint32_t word = 0;   // the word last latched
    unsigned dly0 = 0, dly1 = 0;
    int latches = 0;
    bool enabled = false;
    std::uint32_t lines = 0;  // din, sclk, lclk, enable_n as the module sees them
  };

  explicit EvrUdm(Evr &evr);

  const Module &module(int m) const { return modules_[m]; }

 private:
  void lines_changed();
  Evr &evr_;
  std::array<Module, MODULES> modules_;
};

}  // namespace zelt::sim

#endif
