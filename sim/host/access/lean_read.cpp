// Compiled with -mgeneral-regs-only (sim/CMakeLists.txt); the test
// lean_read_calls_nothing checks that its code calls no function.
#include "host/access/lean_read.h"

#include <sys/mman.h>

#include <atomic>

#include "host/access/registers.h"
#include "host/access/stubs.h"
#include "host/lock.h"
#include "host/trace_records.h"
#include "host/window_index.h"

namespace zelt::sim::lean {

namespace {

std::atomic<const View *> current{nullptr};

// The bit the word at off (aligned) shows from counts, if it has one.
[[gnu::always_inline]] inline const CountBit *counted_at(const Board &b, std::uint32_t off) {
  for (std::size_t i = 0; i < b.n_counted; ++i)
    if (b.counted[i].off == (off & ~3u)) return &b.counted[i];
  return nullptr;
}

// The board's word at off (aligned), width bits of it as the bus reads
// them, with the bit shown from counts (c, if any).
[[gnu::always_inline]] inline std::uint32_t lane(const std::uint8_t *bytes, const CountBit *c,
                                                 std::uint32_t off, unsigned width) {
  std::uint32_t word = __builtin_bswap32(__atomic_load_n(
      reinterpret_cast<const std::uint32_t *>(bytes + (off & ~3u)), __ATOMIC_RELAXED));
  if (c) word = (word & ~c->bit) | shown_bit(*c);
  const unsigned shift = 32 - width - 8 * (off & 3);
  return width == 32 ? word : word >> shift & ((1u << width) - 1);
}

}  // namespace

void publish(const View *v) { current.store(v, std::memory_order_release); }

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
      w.board >= v->boards || !nothing_due(*v, tsc::published, tsc::counts()) || *v->system_trace ||
      *v->removed || tracing::records.file_open.load(std::memory_order_relaxed))
    return false;
  const Board &b = v->board[w.board];
  const auto o = static_cast<std::uint32_t>(off);
  const CountBit *counted = nullptr;
  if (!(b.raw[o / 128] >> (o / 4 % 32) & 1) && !(counted = counted_at(b, o))) return false;
  if (!tracing::records.kept.load(std::memory_order_relaxed)) {
    take_read(op, s->gregs, lane(b.bytes, counted, o, op.width));
    return true;
  }
  const std::uint64_t before = visits();
  std::size_t at;
  if (before & VISITS_UNDER_WAY || !tracing::begin_claim_at(at, tracing::mapped)) return false;
  const std::uint32_t value = lane(b.bytes, counted, o, op.width);
  std::atomic_thread_fence(std::memory_order_acquire);
  const bool placed = at != tracing::NO_RECORD && visits() == before;
  if (placed) tracing::fill(at, w.board, o, op.width, Dir::Read, value);
  tracing::end_claim();
  if (!placed) return false;
  take_read(op, s->gregs, value);
  return true;
}

}  // namespace zelt::sim::lean
