// The receiver's event FIFO: records of (code, seconds, timestamp), DEPTH
// deep. It is stopped at power-on; FIFOEN starts it, FIFODIS stops it,
// FIFORST empties it (the three act and read back 0) and Status FIFOSTOP
// shows the stopped state. While it runs, a SAVE event queues a record; a
// full FIFO sets FF and drops the new record (and counts it). A read of
// FIFOEvent shows the oldest record's code, takes it out, and leaves its
// seconds and timestamp in FIFOSeconds and FIFOTimestamp.
#ifndef ZELT_SIM_EVR_FIFO_H
#define ZELT_SIM_EVR_FIFO_H

#include <cstddef>
#include <cstdint>

#include "boards/record_queue.h"

namespace zelt::sim {

class Evr;

class EvrFifo {
 public:
  static constexpr std::size_t DEPTH = 511;

  struct Record {
    std::uint32_t code, seconds, timestamp;
  };
  struct State {
    RecordQueue<Record, DEPTH> queue;
  };

  EvrFifo(Evr &evr, State &state);

  void save(std::uint8_t code);
  void stop() { set_running(false); }
  bool running() const;
  std::size_t size() const { return state_.queue.size(); }
  std::uint64_t dropped() const { return state_.queue.dropped(); }

 private:
  void set_running(bool on);
  void empty();
  void pop();

  Evr &evr_;
  State &state_;
};

}  // namespace zelt::sim

#endif
