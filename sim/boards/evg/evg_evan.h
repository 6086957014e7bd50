// The generator's Evan unit: while EVANENA is set, every event the generator
// sends is recorded with a 64-bit timestamp, the ticks since power-on or the
// last EVANRSTCNT, in a queue of DEPTH records (when it is full, new records
// are dropped). EVANRST reads 1 while a record is available; EvanCode,
// EvanTimeH and EvanTimeL show the oldest record, and a read of EvanTimeL
// takes it out. Writing EVANRST as 1 empties the queue; EVANRSTCNT written 1
// restarts the timestamp and reads back 0.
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

  explicit EvgEvan(Evg &evg);

  void capture(std::uint8_t code);
  std::size_t size() const { return queue_.size(); }

 private:
  struct Record {
    std::uint32_t code;
    std::uint64_t time;
  };
  void pop();
  void show_available();

  Evg &evg_;
  RecordQueue<Record, DEPTH> queue_;
  std::uint64_t count_start_ = 0;
};

}  // namespace zelt::sim

#endif
