#include "host/access/decode_cache.h"

#include <cstring>
#include <mutex>

#include "host/access/held_across_fork.h"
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
// blocks them; held across a fork.
std::mutex cache_mutex;
[[maybe_unused]] const int fork_handlers = hold_across_fork<cache_mutex>();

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
