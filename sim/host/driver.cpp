/*
 * Stands in for the C library's open, openat, mmap, munmap, close, ioctl and fcntl, so that board
 * nodes under NODE_DIR reach the simulated system while other files go to the real calls. Opening
 * a node fills an entry in the system's shared descriptor table and marks the number in this
 * process. Later calls test that mark without the lock, then open a ModelSession and look the
 * entry up by process and number; without an entry the real call runs. Changes to an entry's
 * flags, owner or armed state raise the system's interrupts-changed flag, which makes
 * deliver_interrupts scan the table and queue SIGIO.
 */
#include "host/driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>

#include "boards/layout.h"
#include "host/access/trap.h"
#include "host/hosted_system.h"
#include "host/process_alive.h"
#include "host/real.h"
#include "host/session.h"
#include "host/systems.h"
#include "host/trace.h"
#include "host/vcd/recording.h"
#include "host/window.h"

namespace zelt::sim::driver {

namespace {

// The flags F_SETFL can change; other bits are dropped. The access mode is not among them, so
// F_GETFL adds it back.
constexpr int kSettable = O_APPEND | O_ASYNC | O_DIRECT | O_NOATIME | O_NONBLOCK;

// Which descriptor numbers are this process's board descriptors, known
// without the model lock, so that the program's calls on every other
// descriptor (each mmap, close, ioctl and fcntl) never wait for it: a bit
// per number below kMarked, a count of those above. Set and cleared under
// the lock; a set bit is confirmed there (a forked child keeps its
// parent's bits, not its descriptors).
constexpr int kMarked = 65536;
std::atomic<std::uint64_t> marked[kMarked / 64];
std::atomic<int> n_high{0};  // board descriptors of kMarked or more

// Below kMarked, marking twice does no harm, but the count above it needs exactly one clearing
// call for each setting one. fd must not be negative, since it indexes the array. Descriptor 70,
// for example, is bit 6 of word 1.
void mark(int fd, bool board) {
  if (fd >= kMarked) {
    n_high.fetch_add(board ? 1 : -1, std::memory_order_release);
    return;
  }
  const std::uint64_t bit = std::uint64_t{1} << (fd % 64);
  board ? marked[fd / 64].fetch_or(bit, std::memory_order_release)
        : marked[fd / 64].fetch_and(~bit, std::memory_order_release);
}

// May answer true for a descriptor that is no board, so callers confirm with find_board_fd under
// the lock. While one board descriptor of kMarked or more is open, every number that high answers
// true.
bool maybe_board(int fd) {
  if (fd < 0) return false;
  if (fd >= kMarked) return n_high.load(std::memory_order_acquire) > 0;
  return marked[fd / 64].load(std::memory_order_acquire) >> (fd % 64) & 1;
}

// The board a node path names: its trace number, -1 for a path in the node
// directory that names no board, -2 for any other path.
int board_of(const char *path) {
  const std::size_t dir = std::strlen(NODE_DIR);
  // A null path also counts as foreign, which leaves the real open to deal with it.
  if (!path || std::strncmp(path, NODE_DIR, dir) != 0) return -2;
  const char *name = path + dir;
  const bool evg = std::strncmp(name, "evg", 3) == 0, evr = std::strncmp(name, "evr", 3) == 0;
  const char *digits = name + 3;
  // Each board has one spelling: evr0 and evr10 pass, evr and evr01 do not. The first character is
  // tested here because strtol would also accept a sign or leading blanks.
  if ((!evg && !evr) || *digits < '0' || *digits > '9' || (digits[0] == '0' && digits[1]))
    return -1;
  char *end = nullptr;
  const long n = std::strtol(digits, &end, 10);
  // The bound is checked while n is still a long, so the cast below cannot overflow; a number too
  // large for strtol comes back as LONG_MAX and fails here too.
  if (*end != '\0' || n > 1000) return -1;
  // evg0 gives 0 and evg1 gives -1, as there is one generator; evr0 gives 1 and evr3 gives 4.
  return evg ? (n == 0 ? 0 : -1) : static_cast<int>(n) + 1;
}

DescriptorTable &table(HostedSystem &sys) { return sys.header().descriptors; }

// The entry of this process's board descriptor fd.
DescriptorEntry *find(HostedSystem &sys, int fd) {
  // The table is shared by processes, and the same number may be open in several of them, so both
  // pid and fd must match.
  DescriptorTable &t = table(sys);
  for (std::uint32_t i = 0; i < t.used; ++i)
    if (t.entries[i].pid == self_pid() && t.entries[i].fd == fd) return &t.entries[i];
  return nullptr;
}

DescriptorEntry *find_board_fd(int fd) {
  HostedSystem *sys = current_system();
  return fd < 0 || !sys ? nullptr : find(*sys, fd);
}

// Freed entries are used again before the table grows. The entry returned stays free until the
// caller writes its pid, so a caller that fails before then has nothing to give back.
DescriptorEntry *free_entry(HostedSystem &sys) {
  DescriptorTable &t = table(sys);
  for (std::uint32_t i = 0; i < t.used; ++i)
    if (t.entries[i].pid == 0) return &t.entries[i];
  return t.used < MAX_DESCRIPTORS ? &t.entries[t.used++] : nullptr;
}

int open_node(int board, int flags) {
  HostedSystem *chosen = system_for_open();
  if (!chosen) return -1;  // the system named does not run (errno set, said why)
  ModelSession session;
  HostedSystem &sys = *chosen;
  if (sys.removed()) {
    errno = ENODEV;  // the system was stopped: its boards are gone
    return -1;
  }
  if (board < 0 || !sys.board(board)) {
    errno = ENOENT;
    return -1;
  }
  if (board == 0 && sys.link.remote()) {
    sys.link.say_remote();  // its receivers take their link from another host
    errno = ENXIO;
    return -1;
  }
  // F_GETFL relies on this check: it reports O_RDWR without having stored the mode.
  if ((flags & O_ACCMODE) != O_RDWR) {
    errno = EACCES;
    return -1;
  }
  DescriptorEntry *d = free_entry(sys);
  if (!d) {
    errno = ENFILE;
    return -1;
  }
  // A real descriptor stands behind the node, so that the number is the
  // process's own and every call we do not serve still works on it; a
  // character device, as a board's node is (fstat tells the library so).
  const int fd = real::open("/dev/null", O_RDWR | (flags & O_CLOEXEC), 0);
  if (fd < 0) return -1;
  *d = {self_pid(), fd, board, flags & kSettable & ~O_ASYNC, 0, 1, 0, 0};
  // The new entry is armed but has no owner and no O_ASYNC, even if open was given that flag, so
  // no SIGIO is sent for it until the program sets both through fcntl.
  mark(fd, true);
  return fd;
}

int open_path(const char *path, int flags, mode_t mode) {
  const int board = board_of(path);
  // A path in the node directory that names no board (-1) also goes to open_node, which answers
  // ENOENT without asking the file system.
  return board == -2 ? real::open(path, flags, mode) : open_node(board, flags);
}

// Nodes are recognised from the path as written; dirfd matters to the real call alone.
int openat_path(int dirfd, const char *path, int flags, mode_t mode) {
  const int board = board_of(path);
  return board == -2 ? real::openat(dirfd, path, flags, mode) : open_node(board, flags);
}

mode_t mode_arg(int flags, va_list ap) {
  // The variable argument may be read only when the caller passed one. O_TMPFILE contains the
  // O_DIRECTORY bit, so the whole pattern is compared; a plain directory open must not count.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

void *map(void *addr, std::size_t len, int prot, int flags, int fd, off_t off) {
  if (maybe_board(fd)) {
    trap::install();  // before the lock: it takes the patch lock
    ModelSession session;
    if (DescriptorEntry *d = find_board_fd(fd)) {
      Board *b = current_system()->board(d->board);
      const int type = flags & MAP_TYPE;
      // A window is mapped whole, from offset 0 and shared; a private or partial mapping is
      // refused.
      if (!b || len != b->window() || off != 0 ||
          (type != MAP_SHARED && type != MAP_SHARED_VALIDATE)) {
        errno = EINVAL;
        return MAP_FAILED;
      }
      return windows::create(d->board, len, prot, addr, flags & MAP_FIXED);
    }
  }
  return real::mmap(addr, len, prot, flags, fd, off);
}

int control(int fd, int cmd, void *arg) {
  if (maybe_board(fd)) {
    ModelSession session;
    if (DescriptorEntry *d = find_board_fd(fd)) {
      HostedSystem &sys = *current_system();
      // The argument was fetched as a pointer; F_SETFL and F_SETOWN pass an int, which is its low
      // 32 bits.
      const auto value = static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
      switch (cmd) {
        case F_GETFL: return O_RDWR | d->flags;
        case F_SETFL:
          // Replaces the whole set, so leaving out O_ASYNC turns SIGIO off.
          d->flags = value & kSettable;
          sys.interrupts_changed();
          return 0;
        case F_GETOWN: return d->owner;
        case F_SETOWN:
          d->owner = value;
          sys.interrupts_changed();
          return 0;
        // Other commands, such as F_SETFD, act on the /dev/null descriptor behind the node.
        default: break;
      }
    }
  }
  return real::fcntl(fd, cmd, arg);
}

// Frees the descriptors of process pid, and whatever they armed.
void release(HostedSystem &sys, pid_t pid) {
  DescriptorTable &t = table(sys);
  for (std::uint32_t i = 0; i < t.used; ++i)
    if (t.entries[i].pid == pid) t.entries[i] = {};
  sys.interrupts_changed();
}

}  // namespace

void deliver_interrupts(HostedSystem &sys) {
  // Without a reported change the table is not scanned, so code that alters an entry's flags,
  // owner or armed state must call interrupts_changed.
  if (!sys.take_interrupts_changed()) return;
  DescriptorTable &t = table(sys);
  for (std::uint32_t i = 0; i < t.used; ++i) {
    DescriptorEntry &d = t.entries[i];
    if (d.pid == 0 || !d.armed || !(d.flags & O_ASYNC) || d.owner == 0) continue;
    const Board *b = sys.board(d.board);
    if (b && b->interrupt_request()) {
      // One signal for each arming: while the request stays up, later scans skip this entry until
      // EVR_IRQ_HANDLED arms it again.
      d.armed = 0;
      session::queue_sigio(d.owner);
    }
  }
}

// Clears this process's marks only; the shared table keeps its entries.
void forget() {
  for (std::atomic<std::uint64_t> &m : marked) m.store(0);
  n_high.store(0);
}

int acks(int fd) {
  const DescriptorEntry *d = find_board_fd(fd);
  return d ? d->acks : -1;
}

void release_dead(HostedSystem &sys) {
  DescriptorTable &t = table(sys);
  // The loops use the count as their bound, so it is brought within the array before any of them
  // runs.
  if (t.used > MAX_DESCRIPTORS) t.used = MAX_DESCRIPTORS;
  // release clears all entries of the dead process at once, so its later ones are passed over as
  // free.
  for (std::uint32_t i = 0; i < t.used; ++i)
    if (t.entries[i].pid != 0 && !process_alive(t.entries[i].pid)) release(sys, t.entries[i].pid);
}

// One line for each process, in order of pid, with its descriptors in table order.
std::string describe(HostedSystem &sys) {
  std::map<pid_t, std::string> by_pid;
  DescriptorTable &t = table(sys);
  for (std::uint32_t i = 0; i < t.used; ++i) {
    const DescriptorEntry &d = t.entries[i];
    if (d.pid == 0) continue;
    std::string &s = by_pid[d.pid];
    s += (s.empty() ? "" : ", ") + std::to_string(d.fd) + " " + tracing::board_name(d.board);
  }
  std::string out;
  for (const auto &[pid, fds] : by_pid) out += "pid " + std::to_string(pid) + ": " + fds + "\n";
  return out;
}

void with_model_lock(void (*f)(void *), void *arg) {
  ModelSession session;
  f(arg);
}

}  // namespace zelt::sim::driver

// ---- The interposed calls -----------------------------------------------------

using namespace zelt::sim;

#define ZELT_SIM_EXPORT extern "C" __attribute__((visibility("default")))

ZELT_SIM_EXPORT int open(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = driver::mode_arg(flags, ap);
  va_end(ap);
  return driver::open_path(path, flags, mode);
}

ZELT_SIM_EXPORT int open64(const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = driver::mode_arg(flags, ap);
  va_end(ap);
  return driver::open_path(path, flags, mode);
}

// The entry points glibc's fortified headers call for an open without a mode argument, hence mode
// 0.
ZELT_SIM_EXPORT int __open_2(const char *path, int flags) {
  return driver::open_path(path, flags, 0);
}
ZELT_SIM_EXPORT int __open64_2(const char *path, int flags) {
  return driver::open_path(path, flags, 0);
}

ZELT_SIM_EXPORT int openat(int dirfd, const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = driver::mode_arg(flags, ap);
  va_end(ap);
  return driver::openat_path(dirfd, path, flags, mode);
}

ZELT_SIM_EXPORT int openat64(int dirfd, const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = driver::mode_arg(flags, ap);
  va_end(ap);
  return driver::openat_path(dirfd, path, flags, mode);
}

ZELT_SIM_EXPORT int __openat_2(int dirfd, const char *path, int flags) {
  return driver::openat_path(dirfd, path, flags, 0);
}
ZELT_SIM_EXPORT int __openat64_2(int dirfd, const char *path, int flags) {
  return driver::openat_path(dirfd, path, flags, 0);
}

ZELT_SIM_EXPORT void *mmap(void *addr, size_t len, int prot, int flags, int fd,
                           off_t off) noexcept {
  return driver::map(addr, len, prot, flags, fd, off);
}
ZELT_SIM_EXPORT void *mmap64(void *addr, size_t len, int prot, int flags, int fd,
                             off_t off) noexcept {
  return driver::map(addr, len, prot, flags, fd, off);
}

ZELT_SIM_EXPORT int munmap(void *addr, size_t len) noexcept {
  // Only an address that is exactly a window's base is tried as a window.
  if (windows::Window w; windows::find(reinterpret_cast<std::uintptr_t>(addr), w) &&
                         w.base == reinterpret_cast<std::uintptr_t>(addr)) {
    ModelSession session;
    const int r = windows::destroy(addr, len);
    // A positive result is success and a negative one failure; zero leaves the range to the real
    // munmap.
    if (r != 0) return r > 0 ? 0 : -1;
  }
  return real::munmap(addr, len);
}

ZELT_SIM_EXPORT int close(int fd) {
  if (driver::maybe_board(fd)) {
    ModelSession session;
    if (DescriptorEntry *d = driver::find_board_fd(fd)) {
      *d = {};
      // Entry and mark go before the real close. Once that frees the number, another thread's open
      // may receive it, and clearing afterwards would wipe the new board's mark.
      driver::mark(fd, false);
      current_system()->interrupts_changed();
      tracing::flush();
      vcd::flush(*current_system());
    }
  }
  return real::close(fd);
}

ZELT_SIM_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list ap;
  va_start(ap, request);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  if (driver::maybe_board(fd)) {
    ModelSession session;
    if (DescriptorEntry *d = driver::find_board_fd(fd)) {
      // Board 0 is the generator, so only receivers take this request; anything else on a board
      // gets ENOTTY.
      if (request == EVR_IRQ_HANDLED && d->board > 0) {
        d->armed = 1;  // a request still pending raises again
        ++d->acks;
        current_system()->interrupts_changed();
        return 0;
      }
      errno = ENOTTY;
      return -1;
    }
  }
  return real::ioctl(fd, request, arg);
}

ZELT_SIM_EXPORT int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  return driver::control(fd, cmd, arg);
}

ZELT_SIM_EXPORT int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  return driver::control(fd, cmd, arg);
}
