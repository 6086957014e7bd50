// The wall clock as the lean read sees it: the monotonic clock estimated
// from the CPU's counter, never earlier than the clock, and the reads it
// lets go lean only while nothing falls due. Pairs are made up here, so
// that every case is exact.
#include <gtest/gtest.h>

#include <cstdint>

#include "boards/clock.h"
#include "host/access/lean_read.h"
#include "host/tsc_clock.h"

namespace {

namespace tsc = zelt::sim::tsc;
namespace lean = zelt::sim::lean;
using zelt::sim::wallclock::NS_PER_TICK;

// A counter at 3 counts per nanosecond, from 1000 counts at 0 ns.
constexpr std::uint64_t kCountsPerNs = 3, kOrigin = 1000;
tsc::Pair at_ns(std::uint64_t ns) { return {kOrigin + ns * kCountsPerNs, ns}; }

struct Estimate {
  bool made;
  std::uint64_t ns;
};
Estimate estimate(const tsc::Published &p, std::uint64_t counts) {
  Estimate e{false, 0};
  e.made = tsc::upper_bound_ns(p, counts, e.ns);
  return e;
}

TEST(TscClock, AnEstimateNeedsPairsASpanApartAndStaysAtOrPastTheClock) {
  tsc::Calibration c;
  tsc::Published p;
  c.add(at_ns(0), p);
  c.add(at_ns(tsc::kSpanNs / 2), p);
  EXPECT_FALSE(estimate(p, at_ns(tsc::kSpanNs / 2 + 10).counts).made) << "no rate yet";
  c.add(at_ns(tsc::kSpanNs), p);
  for (const std::uint64_t later :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{12345}, tsc::kStaleNs - 1}) {
    const Estimate e = estimate(p, at_ns(tsc::kSpanNs + later).counts);
    ASSERT_TRUE(e.made) << later;
    EXPECT_GE(e.ns, tsc::kSpanNs + later) << later;
    EXPECT_LE(e.ns, tsc::kSpanNs + later + tsc::kMarginNs) << later;
  }
}

TEST(TscClock, NoEstimateFromAStaleOrTornPairOrACounterThatWentBack) {
  tsc::Calibration c;
  tsc::Published p;
  c.add(at_ns(0), p);
  c.add(at_ns(tsc::kSpanNs), p);
  const std::uint64_t now = at_ns(tsc::kSpanNs).counts;
  EXPECT_FALSE(estimate(p, at_ns(tsc::kSpanNs + tsc::kStaleNs + 1).counts).made) << "stale";
  EXPECT_FALSE(estimate(p, now - 1).made) << "a count before the pair";
  p.seq.fetch_add(1);  // being written
  EXPECT_FALSE(estimate(p, now).made) << "torn";
  p.seq.fetch_add(1);
  EXPECT_TRUE(estimate(p, now).made);
  c.add({now - 5, tsc::kSpanNs + 1}, p);  // another thread's, taken before: left out
  EXPECT_TRUE(estimate(p, now).made) << "after a pair out of order";
  c.add({now - 5, tsc::kSpanNs + tsc::kStaleNs + 1}, p);  // the counter went back: start over
  EXPECT_FALSE(estimate(p, now).made) << "after the counter went back";
}

// A system with the wall clock since `start` ns, and one action due at tick
// `due` (none when 0): whether a read at `read_ns` may go lean.
class NothingDue : public ::testing::Test {
 protected:
  NothingDue() : clock(state, heap, 1), timer(clock, timer_state, [] {}) {
    c.add(at_ns(0), p);
    c.add(at_ns(tsc::kSpanNs), p);
    view.wall_start = &wall_start;
    view.clock = &clock;
  }
  bool lean_at(std::uint64_t read_ns) {
    return lean::nothing_due(view, p, [&] { return at_ns(read_ns).counts; });
  }

  zelt::sim::ClockState state{};
  std::uint32_t heap[1] = {};
  zelt::sim::Clock clock;
  zelt::sim::TimerState timer_state{};
  zelt::sim::Timer timer;
  tsc::Calibration c;
  tsc::Published p;
  std::uint64_t wall_start = 0;
  lean::View view{};
};

TEST_F(NothingDue, ReadsGoLeanOnlyUntilAMarginBeforeTheNextAction) {
  const std::uint64_t start = tsc::kSpanNs - 1000000;    // board time 0 a millisecond ago
  const std::uint64_t due_tick = 5000000 / NS_PER_TICK;  // 5 ms of board time
  const std::uint64_t due_ns = start + due_tick * NS_PER_TICK;
  wall_start = start;
  EXPECT_TRUE(lean_at(tsc::kSpanNs)) << "nothing scheduled";
  clock.schedule(timer, due_tick);
  struct Case {
    std::uint64_t read_ns;
    bool lean;
  } cases[] = {
      {tsc::kSpanNs, true},
      {due_ns - tsc::kMarginNs - NS_PER_TICK, true},
      {due_ns - tsc::kMarginNs + NS_PER_TICK, false},  // within the margin: the full path asks
      {due_ns, false},
      {due_ns + 1000, false},
  };
  for (const Case &k : cases) EXPECT_EQ(lean_at(k.read_ns), k.lean) << k.read_ns;
  wall_start = 0;  // manual time: board time moves only when the program moves it
  EXPECT_TRUE(lean_at(due_ns + 1000));
}

TEST_F(NothingDue, WithoutAnEstimateReadsTakeTheFullPath) {
  wall_start = 1;
  tsc::Published none;
  EXPECT_FALSE(lean::nothing_due(view, none, [&] { return at_ns(tsc::kSpanNs).counts; }));
}

}  // namespace
