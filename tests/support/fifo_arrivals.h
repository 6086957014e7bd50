// What a simulated receiver's FIFO holds, taken out oldest first. With the
// receiver's counters on board ticks (divider 0), a record's (seconds,
// timestamp) is the tick it arrived at.
#ifndef ZELT_TEST_FIFO_ARRIVALS_H
#define ZELT_TEST_FIFO_ARRIVALS_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "erapi.h"
#include "zelt_sim.h"

struct Arrival {
  unsigned code;
  std::uint64_t tick;
  bool operator==(const Arrival &o) const { return code == o.code && tick == o.tick; }
};

inline std::ostream &operator<<(std::ostream &os, const Arrival &a) {
  return os << "code 0x" << std::hex << a.code << std::dec << " at tick " << a.tick;
}

inline std::vector<Arrival> fifo_arrivals(volatile ZeltErRegs *er) {
  std::vector<Arrival> out;
  FIFOEvent fe;
  while (EvrGetFIFOEvent(er, &fe) == 0)
    out.push_back({fe.EventCode, std::uint64_t{fe.TimestampHigh} * zelt::sim::TICKS_PER_SECOND +
                                     fe.TimestampLow});
  return out;
}

#endif
