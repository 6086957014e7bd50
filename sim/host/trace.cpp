#include "host/trace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hosted_system.h"
#include "host/real.h"
#include "host/session.h"
#include "host/systems.h"
#include "host/trace_records.h"
#include "host/write_all.h"

namespace zelt::sim::tracing {

namespace {

// Record i, its chunk mapped when it is the first there (null when no
// memory could be had). Threads that map one at once keep the first.
Record *place(std::size_t i) {
  if (Record *r = mapped(i)) return r;
  if (i / kChunk >= kChunks) return nullptr;
  void *m = real::mmap(nullptr, kChunk * sizeof(Record), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  Record *chunk = nullptr, *mine = static_cast<Record *>(m);
  if (!records.chunks[i / kChunk].compare_exchange_strong(chunk, mine, std::memory_order_acq_rel))
    real::munmap(m, kChunk * sizeof(Record));
  return mapped(i);
}

char dir_of(const Record &r) {
  return std::atomic_ref<char>(const_cast<char &>(r.dir)).load(std::memory_order_acquire);
}

// The record at i as it was filled in the current epoch, and its
// direction (0: none): a read that takes no lock may be filling it again
// meanwhile (it claimed it before the list began), and what was read of it
// is whole only if its direction is the same after (its epoch is written
// after the rest).
char filled(std::uint64_t i, std::uint32_t epoch, Record &out) {
  const Record *r = mapped(i);
  const char dir = r ? dir_of(*r) : 0;
  if (!dir || std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t &>(r->epoch))
                      .load(std::memory_order_acquire) != epoch)
    return 0;
  out = *r;
  std::atomic_thread_fence(std::memory_order_acquire);
  return dir_of(*r) == dir ? dir : 0;
}

int file_fd = -1;
char file_buf[1 << 16];
std::size_t file_used = 0;

// A trace that is lost is said once per process and file kind, not hidden.
char file_path[4096];
bool file_broken = false;

char *hex(char *p, std::uint32_t v, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  *p++ = '0';
  *p++ = 'x';
  for (int i = digits - 1; i >= 0; --i) *p++ = kDigits[(v >> (4 * i)) & 0xF];
  return p;
}

// One line without allocating: the trap handler writes it.
std::size_t format(char *out, int board, std::uint32_t offset, unsigned width, char dir,
                   std::uint32_t value) {
  char *p = out;
  const char *kind = board == 0 ? "evg" : "evr";
  std::memcpy(p, kind, 3);
  p += 3;
  int n = board == 0 ? 0 : board - 1;
  char num[12];
  int k = 0;
  do num[k++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0);
  while (k > 0) *p++ = num[--k];
  *p++ = ' ';
  *p++ = dir;
  *p++ = ' ';
  if (width >= 10) *p++ = static_cast<char>('0' + width / 10);
  *p++ = static_cast<char>('0' + width % 10);
  *p++ = ' ';
  p = hex(p, offset, 4);
  *p++ = ' ';
  p = hex(p, value, 8);
  *p++ = '\n';
  return static_cast<std::size_t>(p - out);
}

// Lines still buffered when the program exits.
struct FlushAtExit {
  ~FlushAtExit() {
    ModelSession session;
    flush();
  }
} flush_at_exit;

// A forked child must not write the lines its parent has buffered.
// Nor count the claims of threads it does not have.
[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, [] {
  file_used = 0;
  records.claimed = records.claimed & kIndexMask;
});

}  // namespace

Records records;

namespace {
// A record claimed under the model lock.
std::size_t claim() {
  if (!records.kept) return NO_RECORD;
  const std::size_t i = count_up(records.claimed, 1) & kIndexMask;
  return emptied(place(i), i);
}
}  // namespace

bool begin_claim(std::size_t &at) { return begin_claim_at(at, place); }

bool kept_in_memory_only() {
  const HostedSystem *sys = current_system();
  return !records.file_open && !(sys && __atomic_load_n(&sys->header().trace.on, __ATOMIC_RELAXED));
}

void record(int board, std::uint32_t offset, unsigned width, Dir dir, std::uint32_t value) {
  if (const std::size_t at = claim(); at != NO_RECORD) fill(at, board, offset, width, dir, value);
  if (file_fd >= 0) {
    if (file_used + 64 > sizeof file_buf) flush();
    file_used += format(file_buf + file_used, board, offset, width, static_cast<char>(dir), value);
  }
  if (HostedSystem *sys = current_system(); sys && sys->header().trace.on) {
    SystemTrace &t = sys->header().trace;
    if (t.queued - t.written >= SYSTEM_TRACE_RECORDS) drain(t);
    t.ring[t.queued++ % SYSTEM_TRACE_RECORDS] = {self_pid(),
                                                 offset,
                                                 value,
                                                 static_cast<std::uint8_t>(board),
                                                 static_cast<std::uint8_t>(width),
                                                 static_cast<char>(dir),
                                                 0};
  }
}

// Chunks stay mapped for reuse: the records are claimed from the start
// again, unless a read that takes no lock holds a claim, when the trace
// begins after what was claimed instead. A rewind starts a new epoch: a
// read that takes no lock claims its record an instant before it empties
// it (or, when it finds the trace being cleared, leaves it), and a list
// meanwhile shows no record filled before (emptying them all here would
// hold the model lock, which the other processes of a shared system wait
// for, as long as they took to record).
void clear() {
  records.clearing.store(true, std::memory_order_seq_cst);
  std::uint64_t w = records.claimed.load(std::memory_order_seq_cst);
  const bool rewound = w < kInFlightOne && records.claimed.compare_exchange_strong(w, 0);
  if (rewound) records.epoch.fetch_add(1, std::memory_order_relaxed);
  records.first = rewound ? 0 : records.claimed.load() & kIndexMask;
  records.clearing.store(false, std::memory_order_seq_cst);
}

void set_memory(bool on) { records.kept = on; }

namespace {
template <class Each>
void each_record(Each each) {
  const std::uint64_t end = records.claimed & kIndexMask;
  const std::uint32_t epoch = records.epoch.load(std::memory_order_relaxed);
  for (std::uint64_t i = records.first; i < end; ++i)
    if (Record r; const char dir = filled(i, epoch, r)) each(r, dir);
}
}  // namespace

std::size_t count() {
  std::size_t n = 0;
  each_record([&](const Record &, char) { ++n; });
  return n;
}

std::vector<Access> list() {
  std::vector<Access> out;
  each_record([&](const Record &r, char dir) {
    out.push_back({board_name(r.board), r.offset, r.width, static_cast<Dir>(dir), r.value});
  });
  return out;
}

void open_file(const char *path) {
  if (file_fd >= 0 || file_broken) return;
  file_fd = real::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  records.file_open = file_fd >= 0;
  std::snprintf(file_path, sizeof file_path, "%s", path);
  if (file_fd < 0) {
    file_broken = true;
    warn_unwritable("trace", path, errno);
  }
}

void open_file_from_env() {
  if (const char *path = std::getenv("ZELT_SIM_TRACE"); path && *path) open_file(path);
}

void flush() {
  if (file_fd >= 0 && file_used > 0 && !write_all(file_fd, file_buf, file_used)) {
    warn_unwritable("trace", file_path, errno);
    real::close(file_fd);
    file_fd = -1;
    records.file_open = false;
    file_broken = true;
  }
  file_used = 0;
}

void drain(SystemTrace &t) {
  static int fd = -1;
  static bool broken = false;
  if (t.written == t.queued) return;
  if (fd < 0 && !broken) {
    fd = real::open(t.path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
      broken = true;
      warn_unwritable("system trace", t.path, errno);
    }
  }
  char buf[1 << 14];
  std::size_t used = 0;
  for (; t.written < t.queued; ++t.written) {
    const SystemTraceRecord &r = t.ring[t.written % SYSTEM_TRACE_RECORDS];
    if (used + 80 > sizeof buf) {
      if (fd >= 0) write_all(fd, buf, used);
      used = 0;
    }
    used += static_cast<std::size_t>(std::snprintf(buf + used, 16, "%d ", r.pid));
    used += format(buf + used, r.board, r.offset, r.width, r.dir, r.value);
  }
  if (fd >= 0) write_all(fd, buf, used);
}

std::string line(const Access &a) {
  char buf[64];
  const int board = a.board.rfind("evg", 0) == 0 ? 0 : 1 + std::stoi(a.board.substr(3));
  return std::string(buf,
                     format(buf, board, a.offset, a.width, static_cast<char>(a.dir), a.value) - 1);
}

}  // namespace zelt::sim::tracing
