// The receiver's event FIFO: records of (code, seconds, timestamp), DEPTH
// deep. It is stopped at power-on; FIFOEN starts it, FIFODIS stops it,
// FIFORST empties it (the three act and read back 0) and Status FIFOSTOP
// shows the stopped state. While it runs, a SAVE event queues a record; a
// full FIFO sets FF and drops the new record (and counts it). A read of
// FIFOEvent shows the oldest record's code, takes it out, and leaves its
// seconds and timestamp in FIFOSeconds and FIFOTimestamp. IrqFlag's EVENT
// is up exactly while it holds a record.
//
// The model (under the model lock) puts records in; readers take them out
// under the FIFO's own lock alone, so that programs draining their own
// receivers never wait for each other or for the sender: the records and
// the two counts are the only state both sides touch, each count written
// by one side.
#ifndef ZELT_SIM_EVR_FIFO_H
#define ZELT_SIM_EVR_FIFO_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace zelt::sim {

class Evr;

class EvrFifo {
 public:
  static constexpr std::uint32_t DEPTH = 511;

  struct Record {
    std::uint32_t code, seconds, timestamp;
  };
  // Each side's counts on a cache line of their own.
  struct State {
    Record ring[DEPTH];
    alignas(64) std::uint64_t put;  // records put in since power-on (the model)
    std::uint64_t taken_seen;       // taken, as the model last looked
    std::uint64_t dropped;
    alignas(64) std::uint64_t taken;   // records taken out (readers, under lock)
    alignas(64) pthread_mutex_t lock;  // the readers' (boards/part_lock.h)
  };

  EvrFifo(Evr &evr, State &state);
  void power_on();

  void save(std::uint8_t code);
  void stop() { set_running(false); }
  bool running() const;
  std::uint32_t size() const;
  std::uint64_t dropped() const { return state_.dropped; }
  // The readers' lock (a fork takes it, host/lock.cpp).
  pthread_mutex_t &lock() { return state_.lock; }

 private:
  void set_running(bool on);
  void empty();
  void pop();

  Evr &evr_;
  State &state_;
};

}  // namespace zelt::sim

#endif
