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
// receivers never wait for each other or for the sender. What both sides
// touch is the ring and the readers' count: a record shows it is there by
// its own sequence word, so that a reader polling for the next record
// looks at the one cache line the sender writes it into, not at a count
// of the sender's as well (on a shared system that line moves between
// CPUs with every event).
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

  // Record n (counted since power-on) lies in slot n % SLOTS; its seq is
  // n + 1 from the moment it is whole, written last.
  struct Record {
    std::uint32_t code, seconds, timestamp;
    std::uint32_t seq;
  };
  static constexpr std::uint32_t SLOTS = 512;
  static_assert(SLOTS > DEPTH && (SLOTS & (SLOTS - 1)) == 0);
  // Each side's counts on a cache line of their own.
  struct State {
    Record ring[SLOTS];
    alignas(64) std::uint64_t put;  // records put in since power-on (the model's alone)
    std::uint64_t taken_seen;       // taken, as the model last looked
    std::uint64_t dropped;
    alignas(64) std::uint64_t taken;   // records taken out (readers, under lock)
    alignas(64) pthread_mutex_t lock;  // the readers' (boards/part_lock.h)
  };

  EvrFifo(Evr &evr, State &state);
  void power_on();

  void save(std::uint8_t code);
  // After a process died holding the model lock: a record it made whole
  // counts as put in.
  void repair();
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
  // Record n is in the ring.
  bool holds(std::uint64_t n) const;

  Evr &evr_;
  State &state_;
};

}  // namespace zelt::sim

#endif
