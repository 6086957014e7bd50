// Compiled with -mgeneral-regs-only (sim/CMakeLists.txt); the test
// lean_read_calls_nothing checks that its code calls no function.
#include "host/access/lean_read.h"

#include <cpuid.h>
#include <sys/mman.h>
#include <sys/rseq.h>

#include <atomic>
#include <cstddef>

#include "host/access/registers.h"
#include "host/access/stubs.h"
#include "host/lock.h"
#include "host/signals/signals.h"
#include "host/trace_records.h"
#include "host/window_index.h"

namespace zelt::sim::lean {

namespace {

namespace off = layout::evr;

std::atomic<const View *> current{nullptr};

// The bit the word at off (aligned) shows from counts, if it has one.
[[gnu::always_inline]] inline const CountBit *counted_at(const Board &b, std::uint32_t off) {
  for (std::size_t i = 0; i < b.n_counted; ++i)
    if (b.counted[i].off == (off & ~3u)) return &b.counted[i];
  return nullptr;
}

// width bits of a word's value (host order) as the bus reads them at off.
[[gnu::always_inline]] inline std::uint32_t lane(std::uint32_t word, std::uint32_t off,
                                                 unsigned width) {
  const unsigned shift = 32 - width - 8 * (off & 3);
  return width == 32 ? word : word >> shift & ((1u << width) - 1);
}

// The board's word at off (aligned), with the bit shown from counts (c, if any).
[[gnu::always_inline]] inline std::uint32_t held(const std::uint8_t *bytes, const CountBit *c,
                                                 std::uint32_t off) {
  std::uint32_t word = __builtin_bswap32(__atomic_load_n(
      reinterpret_cast<const std::uint32_t *>(bytes + (off & ~3u)), __ATOMIC_RELAXED));
  if (c) word = (word & ~c->bit) | shown_bit(*c);
  return word;
}

// The read done, and in the trace kept in memory where reads take their
// records: read(value) (false: it cannot) runs after the claim, and counts
// only when no visit to the model began meanwhile.
template <class Read>
[[gnu::always_inline]] inline bool recorded(trampoline::Saved *s, const Op &op, int board,
                                            std::uint32_t off, Read read) {
  std::uint32_t value;
  if (!tracing::records.kept.load(std::memory_order_relaxed)) {
    if (!read(value)) return false;
    take_read(op, s->gregs, value);
    return true;
  }
  const std::uint64_t before = visits();
  std::size_t at;
  if (before & VISITS_UNDER_WAY || !tracing::begin_claim_at(at, tracing::mapped)) return false;
  const bool got = read(value);
  std::atomic_thread_fence(std::memory_order_acquire);
  const bool placed = got && at != tracing::NO_RECORD && visits() == before;
  if (placed) tracing::fill(at, board, off, op.width, Dir::Read, value);
  tracing::end_claim();
  if (!placed) return false;
  take_read(op, s->gregs, value);
  return true;
}

// This thread's restartable sequence area is registered (its CPU is known).
[[gnu::always_inline]] inline bool registered(std::ptrdiff_t area) {
  std::int32_t cpu;
  asm volatile("movl %%fs:%c2(%1), %0" : "=r"(cpu) : "r"(area), "i"(offsetof(struct rseq, cpu_id)));
  return cpu >= 0;
}

// {taken, lock_holds} of a FIFO (at pair) moved from {t, h} to {t + 1, h} in one
// swap, unless an application handler began since `begun` was counted. The
// check and the swap are a restartable sequence: a signal (or preemption)
// between them sends the thread to label 4 instead, so no handler runs
// between the check and the swap.
[[gnu::always_inline]] inline bool commit_take(std::uint64_t *pair, std::uint64_t t,
                                               std::uint64_t h, std::uint64_t begun,
                                               std::ptrdiff_t area) {
  std::uint64_t seen_t = t, seen_h = h;
  bool done;
  asm volatile(
      ".pushsection .data.rel.ro, \"aw\"\n\t"
      ".balign 32\n"
      "9:\n\t"
      ".long 0, 0\n\t"             // version, flags
      ".quad 1f, 2f - 1f, 4f\n\t"  // start, length, abort
      ".popsection\n\t"
      "leaq 9b(%%rip), %%r11\n\t"
      "movq %%r11, %%fs:%c[cs](%[area])\n"  // the sequence, named in this thread's area
      "1:\n\t"
      "cmpq %[begun], %[handlers]\n\t"
      "jne 3f\n\t"
      "lock cmpxchg16b (%[pair])\n"
      "2:\n\t"
      "sete %[done]\n\t"
      "jmp 5f\n\t"
      ".long %c[signature]\n"  // the C library's, before the abort label
      "4:\n"
      "3:\n\t"
      "movb $0, %[done]\n"
      "5:\n\t"
      "movq $0, %%fs:%c[cs](%[area])"
      : [done] "=&q"(done), "+a"(seen_t), "+d"(seen_h)
      : "b"(t + 1), "c"(h), [pair] "r"(pair), [area] "r"(area), [begun] "r"(begun),
        [handlers] "m"(signals::handlers_begun), [cs] "i"(offsetof(struct rseq, rseq_cs)),
        [signature] "i"(RSEQ_SIG)
      : "r11", "memory", "cc");
  return done;
}

// FIFOEvent's read of the oldest record, t (lock_holds read as h before it):
// its code, and the record taken out, recorded in the trace before any
// access of a handler that interrupts it. Counted as a visit of a part
// (host/lock.h), so that the process's reads that take no lock and
// overlap it go to the model.
[[gnu::always_inline]] inline bool take_out(trampoline::Saved *s, const Op &op, int board,
                                            std::uint32_t off, EvrFifo::State &f, std::uint64_t h,
                                            std::uint64_t t) {
  const std::ptrdiff_t area = __rseq_offset;
  if (!registered(area)) return false;
  const std::uint32_t value =
      lane(__atomic_load_n(&f.ring[t % EvrFifo::SLOTS].code, __ATOMIC_RELAXED), off, op.width);
  const std::uint64_t begun = __atomic_load_n(&signals::handlers_begun, __ATOMIC_SEQ_CST);
  const bool kept = tracing::records.kept.load(std::memory_order_relaxed);
  std::size_t at = tracing::NO_RECORD;
  count_up(part_visits, VISIT_BEGUN + 1);  // a visit of the FIFO, to the process's other reads
  const bool claimed = !kept || tracing::begin_claim_at(at, tracing::mapped);
  const bool done =
      claimed && (!kept || at != tracing::NO_RECORD) && commit_take(&f.taken, t, h, begun, area);
  if (done && kept) tracing::fill(at, board, off, op.width, Dir::Read, value);
  if (claimed && kept) tracing::end_claim();
  count_up(part_visits, ~std::uint64_t{0});
  if (!done) return false;
  take_read(op, s->gregs, value);
  return true;
}

// Whether watchers would see a record taken out of b's FIFO: while the word
// its rule names holds every one of the rule's bits (the FIFO's model
// declares it; that word is stored under the FIFO's lock, its holds
// counted).
[[gnu::always_inline]] inline bool seen(const View &v, const Board &b) {
  const std::uint32_t word = __builtin_bswap32(__atomic_load_n(
      reinterpret_cast<const std::uint32_t *>(b.bytes + b.fifo_seen.off), __ATOMIC_ACQUIRE));
  return (__atomic_load_n(v.vcd_on, __ATOMIC_RELAXED) ||
          __atomic_load_n(v.web_watching, __ATOMIC_RELAXED)) &&
         (word & b.fifo_seen.bits) == b.fifo_seen.bits;
}

// A read of a word the FIFO shows from its ring. FIFOEvent takes the oldest
// record out, unless watchers would see that, a reader holds the FIFO's
// lock (or stores IrqEnable), or this process cannot take records out
// here; while the FIFO is empty it shows the latched code.
[[gnu::always_inline]] inline bool fifo_read(trampoline::Saved *s, const View &v, const Op &op,
                                             const Board &b, int board, std::uint32_t off) {
  EvrFifo::State &f = *b.fifo;
  const std::uint32_t word = off & ~3u;
  const std::uint64_t h = __atomic_load_n(&f.lock_holds, __ATOMIC_ACQUIRE);
  const std::uint64_t t = __atomic_load_n(&f.taken, __ATOMIC_ACQUIRE);
  if (word == off::FIFOEvent && EvrFifo::holds_record(f, t)) {
    if (!v.take_out || __atomic_load_n(&f.lock.__data.__lock, __ATOMIC_ACQUIRE) || seen(v, b))
      return false;
    return take_out(s, op, board, off, f, h, t);
  }
  return recorded(
      s, op, board, off, [&](std::uint32_t & value) __attribute__((always_inline)) {
        std::uint32_t latched;
        if (!EvrFifo::latched(f, word, __atomic_load_n(&f.taken, __ATOMIC_ACQUIRE), latched))
          return false;
        value = lane(latched, off, op.width);
        return true;
      });
}

}  // namespace

void publish(const View *v) { current.store(v, std::memory_order_release); }

bool can_take_out() {
  unsigned a, b, c, d;
  return __rseq_size != 0 && __get_cpuid(1, &a, &b, &c, &d) && (c & bit_CMPXCHG16B);
}

bool read(trampoline::Saved *s) noexcept {
  const auto &t = *static_cast<const trampoline::Target *>(stubs::target_of(s->back));
  const Op &op = t.op;
  if (writes_board(op)) return false;
  const std::uintptr_t addr = effective_address(op.addr, s->gregs);
  windows::Window w;
  if (!windows::find_indexed(addr, w)) {
    if (windows::n_overflow.load(std::memory_order_acquire) != 0) return false;
    s->back = stubs::copy_of(s->back);  // ordinary memory: the stub runs its copy
    return true;
  }
  const std::uintptr_t off = addr - w.base;
  const unsigned bytes = op.width / 8u;
  const View *v = current.load(std::memory_order_acquire);
  if (off + bytes > w.len || !aligned(off, op) || !(w.prot & PROT_READ) || !v ||
      w.board >= v->boards || !nothing_due(*v, tsc::published, [] { return tsc::counts(); }) ||
      *v->system_trace || *v->removed || tracing::records.file_open.load(std::memory_order_relaxed))
    return false;
  const Board &b = v->board[w.board];
  const auto o = static_cast<std::uint32_t>(off);
  const CountBit *counted = nullptr;
  if (!(b.raw[o / 128] >> (o / 4 % 32) & 1)) {
    if (b.fifo && EvrFifo::shows(o & ~3u)) return fifo_read(s, *v, op, b, w.board, o);
    if (!(counted = counted_at(b, o))) return false;
  }
  return recorded(
      s, op, w.board, o, [&](std::uint32_t & value) __attribute__((always_inline)) {
        value = lane(held(b.bytes, counted, o), o, op.width);
        return true;
      });
}

}  // namespace zelt::sim::lean
