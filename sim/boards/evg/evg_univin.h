// The generator's 16 universal inputs, input group 'U' of the simulation
// API. A rising edge on input n fires the trigger events of UnivInMap[n]
// bits 15..0; while the input is high it drives the DBus bits of bits
// 23..16 whose source is EXT (evg_dbus.h).
#ifndef ZELT_SIM_EVG_UNIVIN_H
#define ZELT_SIM_EVG_UNIVIN_H

#include <cstdint>

#include "boards/mapped_inputs.h"
#include "egbits.h"

namespace zelt::sim {

class Evg;

class EvgUnivIn {
 public:
  static constexpr int COUNT = EVG_UNIVIN_COUNT;
  static constexpr char GROUP = 'U';

  explicit EvgUnivIn(Evg &evg);

  // The DBus bits (bit b for bus bit b) that the high inputs drive.
  std::uint32_t dbus() const;

 private:
  MappedInputs inputs_;
};

}  // namespace zelt::sim

#endif
