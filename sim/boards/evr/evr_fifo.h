// The receiver's event FIFO: records of (code, seconds, timestamp), DEPTH
// deep. It is stopped at power-on; FIFOEN starts it, FIFODIS stops it,
// FIFORST empties it (the three act and read back 0) and Status FIFOSTOP
// shows the stopped state. While it runs, a SAVE event queues a record; a
// full FIFO sets FF and drops the new record (and counts it). A read of
// FIFOEvent shows the oldest record's code, takes it out, and leaves its
// code, seconds and timestamp in FIFOEvent (while the FIFO is empty),
// FIFOSeconds and FIFOTimestamp. IrqFlag's EVENT is up exactly while it
// holds a record.
//
// The model (under the model lock) puts records in; readers take them out
// without it, so that programs draining their own receivers never wait for
// each other or for the sender. What both sides touch is the ring and the
// readers' count: a record shows it is there by its own sequence word, so
// that a reader polling for the next record looks at the one cache line
// the sender writes it into, not at a count of the sender's as well (on a
// shared system that line moves between CPUs with every event).
//
// A reader takes a record out by moving the readers' count on with one
// compare-and-swap, under the FIFO's lock or (the lean read,
// host/access/lean_read.h) without it: the latched words show the last
// record taken out, which stays in its slot (the ring has a slot more than
// the FIFO holds), so taking a record out writes nothing else. Whoever
// takes the lock counts it in `lock_holds`, beside the readers' count, so that
// a lockless reader's swap, which compares both, fails while the lock is
// held or once it has been.
#ifndef ZELT_SIM_EVR_FIFO_H
#define ZELT_SIM_EVR_FIFO_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "boards/layout.h"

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
    alignas(64) std::uint64_t taken;   // records taken out (readers)
    std::uint64_t lock_holds;          // times the lock was taken (beside taken: one 16-byte swap)
    alignas(64) pthread_mutex_t lock;  // the readers' (boards/part_lock.h)
  };

  // Record n is whole in the ring.
  [[gnu::always_inline]] static bool holds_record(const State &s, std::uint64_t n) {
    return __atomic_load_n(&s.ring[n % SLOTS].seq, __ATOMIC_ACQUIRE) ==
           static_cast<std::uint32_t>(n + 1);
  }
  // The latched word at off (FIFOEvent, FIFOSeconds, FIFOTimestamp) as the
  // record last taken out holds it, with `taken` counted before it (the
  // slot stays the record's while the count stands still; else false).
  [[gnu::always_inline]] static bool latched(const State &s, std::uint32_t off, std::uint64_t taken,
                                             std::uint32_t &value);
  // The words a read of the FIFO shows from its ring.
  [[gnu::always_inline]] static bool shows(std::uint32_t off);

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
  // Once every reader that began before has ended (the lock taken once);
  // a lockless reader that began before takes nothing out then.
  void wait_for_readers();

 private:
  void set_running(bool on);
  void empty();
  void pop();
  std::uint32_t latched(std::uint32_t off) const;
  bool holds(std::uint64_t n) const { return holds_record(state_, n); }

  Evr &evr_;
  State &state_;
};

inline bool EvrFifo::shows(std::uint32_t off) {
  return off == layout::evr::FIFOEvent || off == layout::evr::FIFOSeconds ||
         off == layout::evr::FIFOTimestamp;
}

inline bool EvrFifo::latched(const State &s, std::uint32_t off, std::uint64_t taken,
                             std::uint32_t &value) {
  const Record &r = s.ring[(taken - 1) % SLOTS];
  value = __atomic_load_n(off == layout::evr::FIFOEvent     ? &r.code
                          : off == layout::evr::FIFOSeconds ? &r.seconds
                                                            : &r.timestamp,
                          __ATOMIC_ACQUIRE);
  return __atomic_load_n(&s.taken, __ATOMIC_ACQUIRE) == taken;
}

}  // namespace zelt::sim

#endif
