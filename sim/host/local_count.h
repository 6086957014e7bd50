// Counters the simulator bumps on every access (the trace's records, the
// model's visits). While the process has one thread, only that thread and
// its signal handlers touch them: one xadd instruction, which no signal
// splits, is enough, without the bus lock that costs as much as the rest of
// a read. Once a second thread runs, the locked form. Inlined where it is
// used: the lean read runs it with the general registers alone.
#ifndef ZELT_SIM_LOCAL_COUNT_H
#define ZELT_SIM_LOCAL_COUNT_H

#include <sys/single_threaded.h>

#include <atomic>
#include <cstdint>

namespace zelt::sim {

// n added to c; the value before.
[[gnu::always_inline]] inline std::uint64_t count_up(std::atomic<std::uint64_t> &c,
                                                     std::uint64_t n) {
  if (__libc_single_threaded) {
    asm volatile("xaddq %0, %1" : "+r"(n), "+m"(c) : : "memory");
    return n;
  }
  return c.fetch_add(n, std::memory_order_seq_cst);
}

}  // namespace zelt::sim

#endif
