// How windows (host/window.h) are found by address without a search
// through them: each 64 KiB granule that a window's range (its guard
// included) touches holds a copy of the window in the bucket the granule
// falls in, so that a lookup reads one bucket whatever the number of
// boards, and one load finds the range. A window whose bucket is full
// (improbable: 1024 buckets of 4 for at most 768 copies) is listed among
// the overflow, which lookups scan only while it is not empty. The lookup
// is inlined where it is used: the lean read (host/access/lean_read.h)
// runs it with the general registers alone.
#ifndef ZELT_SIM_WINDOW_INDEX_H
#define ZELT_SIM_WINDOW_INDEX_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/window.h"

namespace zelt::sim::windows {

struct Entry {
  std::atomic<std::uintptr_t> base{0};  // 0: none; published last
  std::size_t len = 0, reserved = 0;
  int board = 0, prot = 0;
};
constexpr unsigned kGranuleShift = 16;
constexpr std::size_t kBuckets = 1024, kPerBucket = 4;
struct alignas(64) Bucket {
  Entry entry[kPerBucket];
};
extern Bucket buckets[kBuckets];
extern std::atomic<int> n_overflow;

// Windows mapped near each other (as the kernel places them) fall in
// buckets next to each other; only granules 64 MiB apart share one.
[[gnu::always_inline]] inline Bucket &bucket_of(std::uintptr_t addr) {
  return buckets[(addr >> kGranuleShift) & (kBuckets - 1)];
}

// Whether addr lies in the window or guard that base, reserved and the rest
// describe; out gets the window. The base is read again after the rest:
// the place may be given to another window meanwhile.
template <class Place>
[[gnu::always_inline]] inline bool holds(const Place &p, std::uintptr_t addr, Window &out) {
  const std::uintptr_t base = p.base.load(std::memory_order_acquire);
  if (base == 0 || addr - base >= p.reserved) return false;
  out = {base, p.len, p.board, p.prot};
  std::atomic_thread_fence(std::memory_order_acquire);
  return p.base.load(std::memory_order_relaxed) == base;
}

// The window addr lies in (or just past), from its bucket alone: false
// when it is in none, or listed only among the overflow.
[[gnu::always_inline]] inline bool find_indexed(std::uintptr_t addr, Window &out) {
  for (const Entry &e : bucket_of(addr).entry)
    if (holds(e, addr, out)) return true;
  return false;
}

}  // namespace zelt::sim::windows

#endif
