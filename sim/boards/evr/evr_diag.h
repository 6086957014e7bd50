// The receiver's 32 diagnostic counters. Counter 0 counts every event that
// arrives at the receiver (from the link or from its own FP inputs, whatever
// MSEN and the mapping RAM say); counter k, 1..31, counts the arrivals of
// event code k. Counter k counts while DiagCE bit k is set and is held at 0
// while DiagReset bit k is set (so writing 0xFFFFFFFF, then 0, clears them
// all). The counters are 32 bits wide, wrap around, and belong to the board.
#ifndef ZELT_SIM_EVR_DIAG_H
#define ZELT_SIM_EVR_DIAG_H

#include <cstdint>

#include "erbits.h"

namespace zelt::sim {

class Evr;

class EvrDiag {
 public:
  static constexpr int COUNT = EVR_DIAG_COUNT;

  explicit EvrDiag(Evr &evr);

  void arrived(std::uint8_t code);

 private:
  void count(std::uint32_t counting, int k);  // counting: the DiagCE bits not held at 0
  Evr &evr_;
};

}  // namespace zelt::sim

#endif
