// A sequence loaded into a sequence RAM and triggered from software reaches
// the receiver's FIFO, and the generator's Evan unit, with the sequence's
// timing: entry timestamps count board ticks from the start of a run, and
// so do the receiver's counters (divider 0) and Evan's timestamp. The mode
// bits decide what happens at the end of a run, which here is the entry
// whose code is 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "printed.h"
#include "timing_system.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;

struct Entry {
  unsigned timestamp;
  int code;
};
constexpr Entry kTable[] = {{0, 0x01}, {100, 0x02}, {250, 0x7D}, {1000, 0x03}};
constexpr int kEntries = sizeof kTable / sizeof kTable[0];
constexpr unsigned kEnd = 1200;  // the run ends here: code 0

// The table as it should arrive for runs started at `starts`, up to `upto`.
std::vector<Arrival> expected(const std::vector<std::uint64_t> &starts, std::uint64_t upto) {
  std::vector<Arrival> out;
  for (std::uint64_t s : starts)
    for (const Entry &e : kTable)
      if (s + e.timestamp <= upto) out.push_back({static_cast<unsigned>(e.code), s + e.timestamp});
  return out;
}

class Sequence : public TimingSystem {
 protected:
  void SetUp() override {
    TimingSystem::SetUp();
    if (HasFatalFailure()) return;
    for (const Entry &e : kTable) ASSERT_EQ(EvrSetFIFOEvent(er, 0, e.code, 1), 0);
    EvrMapRamEnable(er, 0, 1);
    ASSERT_EQ(EvrEnableFIFO(er, 1), 0);
    ASSERT_NE(EvgEvanEnable(eg, 1), 0);
    sim::advance(5000);  // runs start away from tick 0
  }

  void load(int ram) {
    for (int i = 0; i < kEntries; ++i)
      ASSERT_EQ(EvgSetSeqRamEvent(eg, ram, i, kTable[i].timestamp, kTable[i].code), 0);
    ASSERT_EQ(EvgSetSeqRamEvent(eg, ram, kEntries, kEnd, 0), 0);
  }

  // Triggers the RAM and returns the tick its run starts at.
  std::uint64_t trigger(int ram) {
    const std::uint64_t t = sim::now();
    EXPECT_EQ(EvgSeqRamSWTrig(eg, ram), 0);
    return t;
  }

  std::string status(int ram) {
    return printed([&] { EvgSeqRamStatus(eg, ram); });
  }
};

// Without mode bits a run plays once, and again on the next trigger.
TEST_F(Sequence, ArrivesAtTheReceiverAndInEvanWithTheSequenceTiming) {
  load(0);
  ASSERT_EQ(EvgSeqRamControl(eg, 0, 1, 0, 0, 0, -1), 0);
  EXPECT_EQ(status(0), "RAM0: ENA Trigsel 00\n");
  const std::uint64_t start = trigger(0);
  EXPECT_EQ(status(0), "RAM0: RUN ENA Trigsel 00\n");

  sim::advance(500);  // the first three entries are due
  EXPECT_EQ(at_receiver(), expected({start}, start + 500));
  sim::advance(kEnd);
  const std::vector<Arrival> rest = at_receiver();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0], (Arrival{0x03, start + 1000}));
  EXPECT_EQ(at_evan(), expected({start}, sim::now()));  // Evan counts from power-on
  EXPECT_EQ(status(0), "RAM0: ENA Trigsel 00\n");

  const std::uint64_t again = trigger(0);
  sim::advance(3 * kEnd);
  EXPECT_EQ(at_receiver(), expected({again}, sim::now()));
  EXPECT_EQ(at_evan(), expected({again}, sim::now()));
}

TEST_F(Sequence, RecycledPlaysRunAfterRunUntilDisabled) {
  load(1);
  ASSERT_EQ(EvgSeqRamControl(eg, 1, 1, 0, 1, 0, -1), 0);
  const std::uint64_t start = trigger(1);
  sim::advance(3 * kEnd + 150);  // three runs and the start of a fourth
  const std::vector<Arrival> got = at_receiver();
  EXPECT_EQ(got, expected({start, start + kEnd, start + 2 * kEnd, start + 3 * kEnd}, sim::now()));
  EXPECT_EQ(got.size(), 3u * kEntries + 2);
  EXPECT_EQ(status(1), "RAM1: RUN ENA RECYCLE Trigsel 00\n");

  ASSERT_EQ(EvgSeqRamControl(eg, 1, 0, -1, -1, 0, -1), 0);
  EXPECT_EQ(status(1), "RAM1: RECYCLE Trigsel 00\n");
  sim::advance(3 * kEnd);
  EXPECT_TRUE(at_receiver().empty());
}

TEST_F(Sequence, SingleShotPlaysOnceAndDisablesTheRam) {
  load(1);
  ASSERT_EQ(EvgSeqRamControl(eg, 1, 1, 1, 0, 0, -1), 0);
  const std::uint64_t start = trigger(1);
  sim::advance(3 * kEnd);
  EXPECT_EQ(at_receiver(), expected({start}, sim::now()));
  EXPECT_EQ(status(1), "RAM1: SINGLE Trigsel 00\n");

  trigger(1);  // not enabled any more: nothing plays
  sim::advance(3 * kEnd);
  EXPECT_TRUE(at_receiver().empty());

  ASSERT_EQ(EvgSeqRamControl(eg, 1, 1, -1, -1, 0, -1), 0);  // enabled again, still single
  const std::uint64_t again = trigger(1);
  sim::advance(3 * kEnd);
  EXPECT_EQ(at_receiver(), expected({again}, sim::now()));
  EXPECT_EQ(status(1), "RAM1: SINGLE Trigsel 00\n");
}

}  // namespace
