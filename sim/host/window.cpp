#include "host/window.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>

#include "host/real.h"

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

// Windows found by address without a search through them: each 64 KiB
// granule that a window's range (its guard included) touches names the
// window in the bucket the granule hashes to, so that a lookup reads one
// bucket whatever the number of boards. An entry is the granule number and
// the slot: (granule << 9) | (slot + 1), 0 for none. A window whose bucket
// is full (improbable with 1024 buckets for at most 768 entries) is listed
// among the overflow, which lookups scan only while it is not empty.
constexpr unsigned kGranuleShift = 16, kSlotBits = 9;
constexpr std::size_t kBuckets = 1024, kPerBucket = 4;
struct alignas(32) Bucket {
  std::atomic<std::uint64_t> entry[kPerBucket];
};
Bucket buckets[kBuckets];
std::atomic<int> overflow[kSlots];  // slot + 1, 0 for none
std::atomic<int> n_overflow{0};

Bucket &bucket_of(std::uint64_t granule) {
  return buckets[(granule * 0x9E3779B97F4A7C15u) >> (64 - 10)];
}
static_assert(kBuckets == 1 << 10);

// The granules of a slot's range, each given to visit(bucket entry value).
template <class F>
void each_granule(const Slot &s, std::uintptr_t base, F visit) {
  for (std::uint64_t g = base >> kGranuleShift; g <= (base + s.reserved - 1) >> kGranuleShift; ++g)
    visit(g);
}

std::uint64_t entry_of(std::uint64_t granule, int slot) {
  return granule << kSlotBits | static_cast<std::uint64_t>(slot + 1);
}

// Lists slot under every granule of its range (under the model lock).
void index(int slot, std::uintptr_t base) {
  bool listed = true;
  each_granule(slots[slot], base, [&](std::uint64_t g) {
    for (std::atomic<std::uint64_t> &e : bucket_of(g).entry)
      if (e.load(std::memory_order_relaxed) == 0) {
        e.store(entry_of(g, slot), std::memory_order_release);
        return;
      }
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

void unindex(int slot, std::uintptr_t base) {
  each_granule(slots[slot], base, [&](std::uint64_t g) {
    for (std::atomic<std::uint64_t> &e : bucket_of(g).entry)
      if (e.load(std::memory_order_relaxed) == entry_of(g, slot))
        e.store(0, std::memory_order_release);
  });
  for (std::atomic<int> &o : overflow)
    if (o.load(std::memory_order_relaxed) == slot + 1) {
      o.store(0, std::memory_order_release);
      n_overflow.fetch_sub(1, std::memory_order_release);
    }
}

// Whether addr lies in slot's window or guard; out gets the window. The
// base is read again after the rest: the slot may be given to another
// window meanwhile.
bool in_slot(int slot, std::uintptr_t addr, Window &out) {
  const Slot &s = slots[slot];
  const std::uintptr_t base = s.base.load(std::memory_order_acquire);
  if (base == 0 || addr < base || addr - base >= s.reserved) return false;
  out = {base, s.len, s.board, s.prot};
  std::atomic_thread_fence(std::memory_order_acquire);
  return s.base.load(std::memory_order_relaxed) == base;
}

}  // namespace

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
  const std::size_t reserved = fixed ? len : len + GUARD;
  void *m =
      real::mmap(addr, reserved, PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (fixed ? MAP_FIXED : 0), -1, 0);
  if (m == MAP_FAILED) return m;
  free_slot->len = len;
  free_slot->reserved = reserved;
  free_slot->board = board;
  free_slot->prot = prot;
  const auto base = reinterpret_cast<std::uintptr_t>(m);
  free_slot->base.store(base, std::memory_order_release);
  index(static_cast<int>(free_slot - slots), base);
  return m;
}

bool find(std::uintptr_t addr, Window &out) {
  const std::uint64_t granule = addr >> kGranuleShift;
  for (const std::atomic<std::uint64_t> &e : bucket_of(granule).entry) {
    const std::uint64_t v = e.load(std::memory_order_acquire);
    if (v >> kSlotBits == granule &&
        in_slot(static_cast<int>(v & ((1u << kSlotBits) - 1)) - 1, addr, out))
      return true;
  }
  if (n_overflow.load(std::memory_order_acquire) == 0) return false;
  for (const std::atomic<int> &o : overflow)
    if (const int v = o.load(std::memory_order_acquire); v && in_slot(v - 1, addr, out))
      return true;
  return false;
}

int destroy(void *addr, std::size_t len) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  for (Slot &s : slots) {
    if (s.base.load(std::memory_order_relaxed) != a || a == 0) continue;
    if (len != s.len) {
      errno = EINVAL;
      return -1;
    }
    unindex(static_cast<int>(&s - slots), a);
    s.base.store(0, std::memory_order_release);
    real::munmap(addr, s.reserved);
    return 1;
  }
  return 0;
}

}  // namespace zelt::sim::windows
