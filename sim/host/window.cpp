/*
 * Keeps the table of windows that lookups read while it changes. create() maps a range and fills a
 * free slot, then index() copies that slot into a bucket for each granule it touches; destroy()
 * undoes both in reverse. The slots are the master copy, searched in full only when windows are
 * made or removed. Throughout, a base of 0 marks a free place, so it is stored last when a place
 * is filled and cleared to give it up.
 */
#include "host/window.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>

#include "host/real.h"
#include "host/window_index.h"

namespace zelt::sim::windows {

namespace {

struct Slot {
  std::atomic<std::uintptr_t> base{0};  // 0: free; published last
  std::size_t len = 0;
  std::size_t reserved = 0;  // window and guard
  int board = 0;
  int prot = 0;
};

constexpr int kSlots = 256;
Slot slots[kSlots];
// As many places as there are slots, so a slot that needs one finds one.
std::atomic<int> overflow[kSlots];  // slot + 1, 0 for none

// The granules of [base, base + reserved), each given to visit(its address).
template <class F>
void each_granule(std::uintptr_t base, std::size_t reserved, F visit) {
  // Both ends are rounded down: base 0x1f000 with 0x18000 reserved ends at 0x36fff and touches
  // granules 1, 2 and 3. reserved must not be 0.
  for (std::uintptr_t g = base >> kGranuleShift; g <= (base + reserved - 1) >> kGranuleShift; ++g)
    visit(g << kGranuleShift);
}

// Copies slot into every granule of its range (under the model lock).
void index(int slot) {
  const Slot &s = slots[slot];
  const std::uintptr_t base = s.base.load(std::memory_order_relaxed);
  bool listed = true;
  each_granule(base, s.reserved, [&](std::uintptr_t g) {
    for (Entry &e : bucket_of(g).entry)
      if (e.base.load(std::memory_order_relaxed) == 0) {
        e.len = s.len;
        e.reserved = s.reserved;
        e.board = s.board;
        e.prot = s.prot;
        e.base.store(base, std::memory_order_release);
        return;
      }
    // One full bucket is enough to list the window among the overflow; the copies placed in other
    // buckets stay.
    listed = false;
  });
  if (listed) return;
  for (std::atomic<int> &o : overflow)
    if (o.load(std::memory_order_relaxed) == 0) {
      o.store(slot + 1, std::memory_order_release);
      n_overflow.fetch_add(1, std::memory_order_release);
      return;
    }
}

void unindex(int slot) {
  const Slot &s = slots[slot];
  const std::uintptr_t base = s.base.load(std::memory_order_relaxed);
  each_granule(base, s.reserved, [&](std::uintptr_t g) {
    for (Entry &e : bucket_of(g).entry)
      if (e.base.load(std::memory_order_relaxed) == base)
        e.base.store(0, std::memory_order_release);
  });
  for (std::atomic<int> &o : overflow)
    if (o.load(std::memory_order_relaxed) == slot + 1) {
      o.store(0, std::memory_order_release);
      n_overflow.fetch_sub(1, std::memory_order_release);
    }
}

[[gnu::noinline]] bool find_overflow(std::uintptr_t addr, Window &out) {
  for (const std::atomic<int> &o : overflow)
    if (const int v = o.load(std::memory_order_acquire); v && holds(slots[v - 1], addr, out))
      return true;
  return false;
}

}  // namespace

Bucket buckets[kBuckets];
std::atomic<int> n_overflow{0};

void *create(int board, std::size_t len, int prot, void *addr, bool fixed) {
  Slot *free_slot = nullptr;
  for (Slot &s : slots)
    if (s.base.load(std::memory_order_relaxed) == 0) {
      free_slot = &s;
      break;
    }
  if (!free_slot) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  // A fixed window gets no guard: MAP_FIXED replaces whatever is mapped in the range, so a guard
  // would wipe out the neighbour's mapping.
  const std::size_t reserved = fixed ? len : len + GUARD;
  void *m =
      real::mmap(addr, reserved, PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (fixed ? MAP_FIXED : 0), -1, 0);
  if (m == MAP_FAILED) return m;
  free_slot->len = len;
  free_slot->reserved = reserved;
  free_slot->board = board;
  free_slot->prot = prot;
  free_slot->base.store(reinterpret_cast<std::uintptr_t>(m), std::memory_order_release);
  index(static_cast<int>(free_slot - slots));
  return m;
}

bool find(std::uintptr_t addr, Window &out) {
  return find_indexed(addr, out) ||
         (n_overflow.load(std::memory_order_acquire) != 0 && find_overflow(addr, out));
}

int destroy(void *addr, std::size_t len) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  for (Slot &s : slots) {
    if (s.base.load(std::memory_order_relaxed) != a || a == 0) continue;
    if (len != s.len) {
      errno = EINVAL;
      return -1;
    }
    // Withdrawn from lookups before it is unmapped; otherwise the kernel could give the addresses
    // to another mapping while find() still named this board.
    unindex(static_cast<int>(&s - slots));
    s.base.store(0, std::memory_order_release);
    real::munmap(addr, s.reserved);
    return 1;
  }
  return 0;
}

}  // namespace zelt::sim::windows
