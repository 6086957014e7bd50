// The host's monotonic clock read from the CPU's time-stamp counter, for the
// lean read (host/access/lean_read.h), which may call nothing, not even
// clock_gettime: it needs to know only that nothing on the boards falls due
// by now. Whoever reads the monotonic clock for board time (the wall-clock
// thread each period, the full path of an access) pairs it with the
// counter; a read extrapolates from the latest pair at the rate between
// two pairs at least kSpanNs apart, and adds kMarginNs, so that what it
// gives is never earlier than the monotonic clock at that moment (the
// rate's error over a pair's age is microseconds, the margin 50). Without
// an invariant counter (one that runs at one rate in every power state),
// or while the latest pair is older than kStaleNs (the thread is held up),
// it gives nothing, and the read takes the full path, which asks the clock
// (and so makes a new pair).
#ifndef ZELT_SIM_TSC_CLOCK_H
#define ZELT_SIM_TSC_CLOCK_H

#include <x86intrin.h>

#include <atomic>
#include <cstdint>

namespace zelt::sim::tsc {

constexpr std::uint64_t kSpanNs = 10000000;  // 10 ms
constexpr std::uint64_t kStaleNs = 10000000;
constexpr std::uint64_t kMarginNs = 50000;
constexpr unsigned kRateShift = 32;  // ns per count, in 32.32 fixed point

// The counter and the monotonic clock read together.
struct Pair {
  std::uint64_t counts, ns;
};

// The latest pair and the rate, written by one thread as a seqlock: seq is
// odd while they change.
struct Published {
  std::atomic<std::uint32_t> seq{0};
  std::atomic<std::uint64_t> counts{0}, ns{0}, rate{0};  // rate 0: no estimate
  std::atomic<std::uint64_t> stale_counts{0};            // a pair this many counts old is stale
};

// What the pairs it is given, in order, tell of the counter's rate.
class Calibration {
 public:
  // A new pair: published, with the rate since the anchor once the anchor is
  // kSpanNs old (then the anchor moves to it every kSpanNs * 100, so that a
  // slewed monotonic clock is followed). A pair no later than the latest is
  // left out (another thread's, taken before it), unless its clock lies
  // kStaleNs past: then the counter went back, and it starts over.
  void add(const Pair &p, Published &out);

 private:
  Pair anchor_{0, 0}, last_{0, 0};
  std::uint64_t rate_ = 0;
};

// The published estimate at counts: no earlier than the monotonic clock
// when the counter read counts; false when there is none. Inlined where it
// is used: the lean read runs it with the general registers alone.
[[gnu::always_inline]] inline bool upper_bound_ns(const Published &p, std::uint64_t counts,
                                                  std::uint64_t &ns) {
  const std::uint32_t seq = p.seq.load(std::memory_order_acquire);
  const std::uint64_t at = p.counts.load(std::memory_order_relaxed),
                      base = p.ns.load(std::memory_order_relaxed),
                      rate = p.rate.load(std::memory_order_relaxed),
                      stale = p.stale_counts.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if ((seq & 1) || p.seq.load(std::memory_order_relaxed) != seq || rate == 0) return false;
  if (counts < at || counts - at > stale) return false;
  const std::uint64_t age = counts - at;
  ns = base +
       static_cast<std::uint64_t>((static_cast<unsigned __int128>(age) * rate) >> kRateShift) +
       kMarginNs;
  return true;
}

// The process's estimate, which paired_monotonic_ns() keeps.
extern Published published;

// The counter now.
[[gnu::always_inline]] inline std::uint64_t counts() { return __rdtsc(); }

// The monotonic clock now, in nanoseconds; paired with the counter into
// `published` when the last pair is a millisecond old (unless another
// thread is pairing, or the CPU has no invariant counter).
std::uint64_t paired_monotonic_ns();

}  // namespace zelt::sim::tsc

#endif
