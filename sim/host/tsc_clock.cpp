#include "host/tsc_clock.h"

#include <cpuid.h>
#include <pthread.h>

#include "host/wallclock.h"

namespace zelt::sim::tsc {

namespace {

// The counter runs at one rate whatever the CPU's power state
// (CPUID 0x80000007, EDX bit 8).
bool invariant() {
  unsigned a, b, c, d;
  return __get_cpuid(0x80000007, &a, &b, &c, &d) && (d & (1u << 8));
}

// A pair whose two counter reads lie further apart than this was split by
// an interrupt: it is not taken.
constexpr std::uint64_t kMaxReadCounts = 10000;
// Reading the counter costs as much as the clock: a pair is made when the
// last is this old.
constexpr std::uint64_t kPairEveryNs = 1000000;

// (From an odd seq too: a child forked while its parent's thread wrote.)
void publish(Published &out, const Pair &p, std::uint64_t rate) {
  const std::uint32_t seq = (out.seq.load(std::memory_order_relaxed) + 2) & ~1u;
  out.seq.store(seq - 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  out.counts.store(p.counts, std::memory_order_relaxed);
  out.ns.store(p.ns, std::memory_order_relaxed);
  out.rate.store(rate, std::memory_order_relaxed);
  out.stale_counts.store(rate ? static_cast<std::uint64_t>(
                                    (static_cast<unsigned __int128>(kStaleNs) << kRateShift) / rate)
                              : 0,
                         std::memory_order_relaxed);
  out.seq.store(seq, std::memory_order_release);
}

// The calibration's one writer: whoever pairs while nobody else does. A
// child forked meanwhile starts over, with nobody pairing (what a thread
// of the parent was changing may be half changed).
std::atomic<bool> pairing{false};
Calibration calibration;
const bool usable = invariant();
[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, [] {
  calibration = Calibration();
  pairing.store(false, std::memory_order_relaxed);
});

}  // namespace

Published published;

void Calibration::add(const Pair &p, Published &out) {
  const bool later = p.counts > last_.counts && p.ns >= last_.ns;
  if (last_.counts == 0 || (!later && p.ns > last_.ns + kStaleNs)) {
    anchor_ = last_ = p;
    rate_ = 0;
    publish(out, p, 0);
    return;
  }
  if (!later) return;
  last_ = p;
  const std::uint64_t span = p.ns - anchor_.ns;
  if (span >= kSpanNs) {
    rate_ = static_cast<std::uint64_t>((static_cast<unsigned __int128>(span) << kRateShift) /
                                       (p.counts - anchor_.counts));
    if (span >= 100 * kSpanNs) anchor_ = p;
  }
  publish(out, p, rate_);
}

std::uint64_t paired_monotonic_ns() {
  const std::uint64_t now = wallclock::monotonic_ns();
  if (!usable || now - published.ns.load(std::memory_order_relaxed) < kPairEveryNs) return now;
  // The counter first: the clock read after it is no earlier than the
  // clock when the counter was read.
  const std::uint64_t before = counts(), ns = wallclock::monotonic_ns(), after = counts();
  if (after - before <= kMaxReadCounts && !pairing.exchange(true, std::memory_order_acquire)) {
    calibration.add({before, ns}, published);
    pairing.store(false, std::memory_order_release);
  }
  return ns;
}

}  // namespace zelt::sim::tsc
