// The lean read: a patched site's read of plain storage (or of a word with
// a bit shown from counts, or of a receiver's FIFO: its latched words, and
// the oldest record taken out), done before the
// trampoline saves any vector register. It is compiled with the general
// registers alone and runs nothing else (what it uses is inlined, and it
// calls no function), so that a program's polling loop pays for the
// general registers and the flags only. Anything else (a write, a register
// with behaviour, something falling due on the wall clock soon, a trace
// file or the system-wide trace, a record whose memory is not mapped yet,
// another thread of the process inside the model) it leaves to the full
// path (host/access/plain_read.h, then the model), which saves everything.
// With the wall clock it reads the time from the CPU's counter
// (host/tsc_clock.h).
#ifndef ZELT_SIM_LEAN_READ_H
#define ZELT_SIM_LEAN_READ_H

#include <cstdint>

#include "boards/evr/evr_fifo.h"
#include "boards/system.h"
#include "host/access/trampoline.h"
#include "host/tsc_clock.h"
#include "host/wallclock.h"

namespace zelt::sim::lean {

// What the lean read needs of the current system, in plain words: each
// board's window, which of its words read as plain storage, and the bits
// its words show from counts.
struct Board {
  const std::uint8_t *bytes;
  const std::uint32_t *raw;  // RegisterFile::raw_reads
  const CountBit *counted;   // RegisterFile::count_bits
  std::size_t n_counted;
  EvrFifo::State *fifo;  // a receiver's FIFO (its words shown from the ring), else null
  SeenWhile fifo_seen;   // when watchers see a record taken out (RegisterFile::seen_while)
};
struct View {
  const std::uint64_t *wall_start;    // not 0: board time follows the wall clock
  const Clock *clock;                 // what falls due, and when
  const std::uint32_t *system_trace;  // not 0: every access goes to the system-wide trace
  const std::uint32_t *removed;       // not 0: the boards are gone
  const std::uint32_t *vcd_on;        // not 0: a waveform is recorded
  const std::uint32_t *web_watching;  // not 0: a web view watches the waveform strip
  bool take_out;  // a FIFO's records may be taken out here (restartable sequences)
  int boards;
  Board board[MAX_RECEIVERS + 1];
};

// Nothing on v's boards falls due by the moment the counter reads (`counts`
// gives that reading; it is asked only with the wall clock, as a read of
// the counter costs more than the rest of a lean read): with the wall
// clock, p's estimate of the monotonic clock then (never earlier than it)
// lies before the next action. (Inlined where it is used.)
template <class Counts>
[[gnu::always_inline]] inline bool nothing_due(const View &v, const tsc::Published &p,
                                               Counts counts) {
  const std::uint64_t start = __atomic_load_n(v.wall_start, __ATOMIC_RELAXED);
  std::uint64_t ns;
  return start == 0 || (tsc::upper_bound_ns(p, counts(), ns) && ns > start &&
                        v.clock->next_due() > (ns - start) / wallclock::NS_PER_TICK);
}

// Whether this process's threads can take a FIFO's records out in a lean
// read: the C library registers a restartable sequence area for each.
bool can_take_out();

// The system whose boards the lean read reads from now on (null: none).
void publish(const View *v);

// The access of the patched site that s's stub serves, done: true when it
// read plain storage (or went to ordinary memory, through the stub's copy).
bool read(trampoline::Saved *s) noexcept;

}  // namespace zelt::sim::lean

#endif
