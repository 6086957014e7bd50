#include "host/access/decode_cache.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <mutex>

#include "host/signals/signals_blocked.h"

namespace zelt::sim::decode_cache {

namespace {

struct Entry {
  std::uintptr_t rip;  // 0 for an empty slot
  std::uint8_t bytes[15];
  Op op;
};

constexpr std::size_t kSlots = 4096;
Entry cache[kSlots];

// Taken in the SIGSEGV handler (every signal blocked) and by clear(), which
// blocks them. Held across a fork, so that the child does not start with it
// taken; the forking thread's signals are blocked meanwhile, its mask kept
// apart from that of any other thread forking at the same time.
std::mutex cache_mutex;
thread_local sigset_t fork_saved;
void before_fork() {
  block_all_signals(fork_saved);
  cache_mutex.lock();
}
void after_fork() {
  cache_mutex.unlock();
  pthread_sigmask(SIG_SETMASK, &fork_saved, nullptr);
}
[[maybe_unused]] const int fork_handlers = pthread_atfork(before_fork, after_fork, after_fork);

bool same_code(const Entry &e, std::uintptr_t rip) {
  return e.rip == rip &&
         std::memcmp(e.bytes, reinterpret_cast<const void *>(rip), e.op.length) == 0;
}

}  // namespace

bool at(std::uintptr_t rip, Op &op, const char *&why) {
  std::lock_guard<std::mutex> lock(cache_mutex);
  Entry &e = cache[(rip ^ (rip >> 12)) & (kSlots - 1)];
  if (!same_code(e, rip)) {
    if (!decode::at(rip, op, why)) return false;
    e.rip = rip;
    e.op = op;
    std::memcpy(e.bytes, reinterpret_cast<const void *>(rip), op.length);
  }
  op = e.op;
  return true;
}

void clear() {
  SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(cache_mutex);
  for (Entry &e : cache) e.rip = 0;
}

}  // namespace zelt::sim::decode_cache
