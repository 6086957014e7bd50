// Opening and closing a board: the device node, its register window, and the
// record through which Close finds the window that Open mapped.
//
// The record is a table indexed by descriptor, each slot holding the window's
// address with its length in the low bits (windows are page aligned), so that
// Close releases exactly what Open mapped, whichever board's Close is called. A descriptor belongs
// to one board from Open to Close, so threads working on different boards never touch the same
// slot; slots live in chunks that are allocated on first use and published with one atomic
// exchange, and no lock is ever taken.
#ifndef ZELT_BOARD_WINDOW_H
#define ZELT_BOARD_WINDOW_H

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zelt::window {

constexpr std::size_t EVG_WINDOW = 0x10000;  // generator: 64 KiB
constexpr std::size_t EVR_WINDOW = 0x8000;   // receiver: 32 KiB

constexpr int kChunkBits = 10;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kChunks = 4096;  // descriptors 0 .. 4 Mi - 1

constexpr std::size_t kLengthUnit = 0x8000;  // both windows are multiples of it
static_assert(EVG_WINDOW % kLengthUnit == 0 && EVR_WINDOW % kLengthUnit == 0);
static_assert(EVG_WINDOW / kLengthUnit < 4096);  // fits below the page offset

using Slot = std::atomic<std::uintptr_t>;
inline std::atomic<Slot *> chunks[kChunks];

// The slot for fd, or null when fd is out of the table (or, with create,
// when no memory was left for its chunk).
inline Slot *slot(int fd, bool create) {
  if (fd < 0 || (fd >> kChunkBits) >= kChunks) return nullptr;
  std::atomic<Slot *> &c = chunks[fd >> kChunkBits];
  Slot *chunk = c.load(std::memory_order_acquire);
  if (!chunk && create) {
    // Zeroed memory is a chunk of empty slots.
    Slot *fresh = static_cast<Slot *>(std::calloc(kChunkSize, sizeof(Slot)));
    if (!fresh) return nullptr;
    if (c.compare_exchange_strong(chunk, fresh, std::memory_order_acq_rel)) {
      chunk = fresh;
    } else {
      std::free(fresh);  // another thread published this chunk first
    }
  }
  return chunk ? &chunk[fd & (kChunkSize - 1)] : nullptr;
}

// Opens the node read-write and maps len bytes of it shared at offset 0.
// *out receives the mapping's result before it is tested, so a refused
// mapping leaves MAP_FAILED there.
template <class Regs>
int open_board(volatile Regs **out, const char *device_name, std::size_t len) {
  const int fd = ::open(device_name, O_RDWR);
  if (fd == -1) return -1;
  void *win = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  *out = static_cast<volatile Regs *>(win);
  if (win == MAP_FAILED) {
    ::close(fd);
    return -1;
  }
  Slot *s = slot(fd, true);
  if (!s) {  // no room to remember the window: give everything back
    ::munmap(win, len);
    ::close(fd);
    *out = static_cast<volatile Regs *>(MAP_FAILED);
    errno = ENOMEM;
    return -1;
  }
  s->store(reinterpret_cast<std::uintptr_t>(win) | len / kLengthUnit, std::memory_order_release);
  return fd;
}

// Releases the window Open mapped for fd (if any), then closes fd. The slot
// is emptied before close, after which the number may be handed out again.
inline int close_board(int fd) {
  if (Slot *s = slot(fd, false)) {
    if (const std::uintptr_t rec = s->exchange(0, std::memory_order_acq_rel)) {
      constexpr std::uintptr_t kPageOffset = 0xFFF;
      ::munmap(reinterpret_cast<void *>(rec & ~kPageOffset), (rec & kPageOffset) * kLengthUnit);
    }
  }
  return ::close(fd);
}

}  // namespace zelt::window

#endif
