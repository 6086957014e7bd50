// The generator's Evan unit: while EVANENA is set, every event the generator
// sends is recorded with a 64-bit timestamp, the ticks since power-on or the
// last EVANRSTCNT, in a queue of DEPTH records (when it is full, new records
// are dropped, and counted). EVANRST reads 1 while a record is available;
// EvanCode, EvanTimeH and EvanTimeL show the oldest record, and a read of
// EvanTimeL takes it out. Writing EVANRST as 1 empties the queue; EVANRSTCNT
// written 1 restarts the timestamp and reads back 0.
#ifndef ZELT_SIM_EVG_EVAN_H
#define ZELT_SIM_EVG_EVAN_H

#include <cstddef>
#include <cstdint>

#include "boards/record_queue.h"

namespace zelt::sim {

class Evg;

class EvgEvan {
 public:
  static constexpr std::size_t DEPTH = 1024;

  struct Record {
    std::uint32_t code;
    std::uint32_t pad;
    std::uint64_t time;
  };
  struct State {
    RecordQueue<Record, DEPTH> queue;
    std::uint64_t count_start;
  };

  EvgEvan(Evg &evg, State &state);

  void capture(std::uint8_t code);
  std::size_t size() const { return state_.queue.size(); }
  std::uint64_t dropped() const { return state_.queue.dropped(); }

 private:
  void pop();
  void show_available();

  Evg &evg_;
  State &state_;
};

}  // namespace zelt::sim

#endif
