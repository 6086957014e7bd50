// Opening and closing a board: the device node, its register window, and the
// record through which Close finds the window that Open mapped.
//
// The record is a table indexed by descriptor, each slot holding the window's
// address with its length in the low bits (windows are page aligned), so that
// Close releases exactly what Open mapped, whichever board's Close is called.
// A descriptor belongs to one board from Open to Close, so threads working on
// different boards never touch the same slot; slots live in chunks that are
// allocated on first use and published with one atomic exchange, and no lock
// is ever taken.
#ifndef ZELT_BOARD_WINDOW_H
#define ZELT_BOARD_WINDOW_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zelt::board_window {

constexpr int kChunkBits = 10;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kChunks = 4096;  // descriptors 0 .. 4 Mi - 1

// A slot keeps a window's length in length units, in the bits below its
// page-aligned address.
constexpr std::size_t kLengthUnit = 0x8000;
constexpr std::uintptr_t kPageOffset = 0xFFF;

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

// A board's node is a character device. A regular file stands in for one
// (an image of a board's registers) only when it holds the whole window:
// mapped past its end, an access would kill the program with SIGBUS.
inline int check_node(int fd, std::size_t len) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  if (S_ISCHR(st.st_mode)) return 0;
  if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= len) return 0;
  errno = S_ISREG(st.st_mode) ? EINVAL : ENODEV;
  return -1;
}

// Opens the node read-write and maps len bytes of it shared at offset 0.
// *out receives the mapping's result before it is tested, so a refused
// mapping leaves MAP_FAILED there; so does a node that is no board.
template <class Regs>
int open_board(volatile Regs **out, const char *device_name, std::size_t len) {
  const int fd = ::open(device_name, O_RDWR);
  if (fd == -1) return -1;
  void *win = MAP_FAILED;
  if (check_node(fd, len) == 0)
    win = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  *out = static_cast<volatile Regs *>(win);
  if (win == MAP_FAILED) {
    const int e = errno;
    ::close(fd);
    errno = e;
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

// Takes fd out of asynchronous notification, so that no interrupt signal can
// reach a handler once its window is gone; releases the window Open mapped
// for fd (if any); then closes fd. The slot is emptied before close, after
// which the number may be handed out again.
inline int close_board(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_ASYNC)) ::fcntl(fd, F_SETFL, flags & ~O_ASYNC);
  if (Slot *s = slot(fd, false)) {
    if (const std::uintptr_t rec = s->exchange(0, std::memory_order_acq_rel))
      ::munmap(reinterpret_cast<void *>(rec & ~kPageOffset), (rec & kPageOffset) * kLengthUnit);
  }
  return ::close(fd);
}

}  // namespace zelt::board_window

#endif
