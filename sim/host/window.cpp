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
std::atomic<int> n_windows{0};
std::atomic<int> high_water{0};  // slots at or above it have never been used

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
  const int index = static_cast<int>(free_slot - slots);
  if (index >= high_water.load(std::memory_order_relaxed))
    high_water.store(index + 1, std::memory_order_release);
  free_slot->base.store(reinterpret_cast<std::uintptr_t>(m), std::memory_order_release);
  n_windows.fetch_add(1);
  return m;
}

bool find(std::uintptr_t addr, Window &out) {
  const int used = high_water.load(std::memory_order_acquire);
  for (int i = 0; i < used; ++i) {
    const Slot &s = slots[i];
    const std::uintptr_t base = s.base.load(std::memory_order_acquire);
    if (base != 0 && addr >= base && addr - base < s.reserved) {
      out = {base, s.len, s.board, s.prot};
      return true;
    }
  }
  return false;
}

bool any() { return n_windows.load(std::memory_order_acquire) > 0; }

int destroy(void *addr, std::size_t len) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  for (Slot &s : slots) {
    if (s.base.load(std::memory_order_relaxed) != a || a == 0) continue;
    if (len != s.len) {
      errno = EINVAL;
      return -1;
    }
    s.base.store(0, std::memory_order_release);
    n_windows.fetch_sub(1);
    real::munmap(addr, s.reserved);
    return 1;
  }
  return 0;
}

}  // namespace zelt::sim::windows
