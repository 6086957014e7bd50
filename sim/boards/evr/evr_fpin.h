// The receiver's 16 FP inputs, input group 'F' of the simulation API, each
// with its mapping word FPInMap[n]. A rising edge on input n, with EXTEN
// set, makes EXTCODE arrive at the receiver itself as an event from the
// link would (diagnostic counters, mapping RAM, FIFO, pulses); with BACKEN
// set it sends BACKCODE upstream to the generator. While the input is high,
// its BACKDBUS bits are driven upstream. Code 0 is no event.
#ifndef ZELT_SIM_EVR_FPIN_H
#define ZELT_SIM_EVR_FPIN_H

#include <cstdint>

#include "boards/mapped_inputs.h"
#include "erbits.h"

namespace zelt::sim {

class Evr;

class EvrFpIn {
 public:
  static constexpr int COUNT = EVR_FPIN_COUNT;
  static constexpr char GROUP = 'F';

  explicit EvrFpIn(Evr &evr);

  // The back DBus bits (bit b for bus bit b) that the high inputs drive.
  std::uint32_t back_dbus() const;

 private:
  static void rise(Evr &evr, std::uint32_t word);
  MappedInputs inputs_;
};

}  // namespace zelt::sim

#endif
