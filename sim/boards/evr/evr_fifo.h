// The receiver's event FIFO: records of (code, seconds, timestamp), DEPTH
// deep. It is stopped at power-on; FIFOEN starts it, FIFODIS stops it,
// FIFORST empties it (the three act and read back 0) and Status FIFOSTOP
// shows the stopped state. While it runs, a SAVE event queues a record; a
// full FIFO sets FF and drops the new record. A read of FIFOEvent shows the
// oldest record's code, takes it out, and leaves its seconds and timestamp in
// FIFOSeconds and FIFOTimestamp.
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

  explicit EvrFifo(Evr &evr);

  void save(std::uint8_t code);
  void stop() { set_running(false); }
  bool running() const { return running_; }
  std::size_t size() const { return queue_.size(); }

 private:
  struct Record {
    std::uint32_t code, seconds, timestamp;
  };
  void set_running(bool on);
  void empty();
  void pop();

  Evr &evr_;
  RecordQueue<Record, DEPTH> queue_;
  bool running_ = false;
};

}  // namespace zelt::sim

#endif
