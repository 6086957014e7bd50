// The generator's own event sources on the simulated system, set up through
// the public API only: MXC counters, a universal input and the AC input fire
// trigger events, whose codes reach the receiver's FIFO at the sources'
// rates. The receiver's counters count board ticks (divider 0), so a
// record's (seconds, timestamp) is the board tick it arrived at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "timing_system.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;

class GeneratorSources : public TimingSystem {
 protected:
  // Trigger event n sends code 0x10 + n; the receiver saves those codes.
  void SetUp() override {
    TimingSystem::SetUp();
    if (HasFatalFailure()) return;
    for (int n = 0; n < 8; ++n) ASSERT_EQ(EvgSetTriggerEvent(eg, n, 0x10 + n, 1), 0);
    save_in_fifo({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
  }

  // Arrivals of one code every `period` ticks after `start`, up to `upto`.
  static std::vector<Arrival> every(unsigned code, std::uint64_t start, std::uint64_t period,
                                    std::uint64_t upto) {
    std::vector<Arrival> out;
    for (std::uint64_t t = start + period; t <= upto; t += period) out.push_back({code, t});
    return out;
  }
};

}  // namespace

TEST_F(GeneratorSources, MxcCounterOnAnEnabledTriggerEventSendsItsCodeAtItsRate) {
  sim::advance(1000);
  const std::uint64_t start = sim::now();
  ASSERT_EQ(EvgSetMXCPrescaler(eg, 4, 12500), 0);  // every 100 us
  ASSERT_EQ(EvgSetMxcTrigMap(eg, 4, 3), 0);
  sim::advance(10 * 12500 + 100);
  EXPECT_EQ(at_receiver(), every(0x13, start, 12500, sim::now()));

  ASSERT_EQ(EvgSetTriggerEvent(eg, 3, -1, 0), 0);  // the trigger event disabled: silence
  sim::advance(5 * 12500);
  EXPECT_TRUE(at_receiver().empty());
  ASSERT_EQ(EvgSetTriggerEvent(eg, 3, -1, 1), 0);
  ASSERT_EQ(EvgSetMxcTrigMap(eg, 4, -1), 0);  // unmapped: silence
  sim::advance(5 * 12500);
  EXPECT_TRUE(at_receiver().empty());
}

TEST_F(GeneratorSources, CountersRunSideBySideAndSyncRealignsThem) {
  ASSERT_EQ(EvgSetMXCPrescaler(eg, 0, 1000), 0);
  ASSERT_EQ(EvgSetMxcTrigMap(eg, 0, 0), 0);
  sim::advance(300);
  ASSERT_EQ(EvgSetMXCPrescaler(eg, 15, 2500), 0);  // started 300 ticks later
  ASSERT_EQ(EvgSetMxcTrigMap(eg, 15, 7), 0);
  sim::advance(5000);
  std::vector<Arrival> got = at_receiver();
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Arrival &a) { return a.code == 0x10; }),
            5);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Arrival &a) { return a.code == 0x17; }),
            2);

  const std::uint64_t s = sim::now();
  EvgSyncMxc(eg);  // both count from here: they fire together every 5000 ticks
  sim::advance(5000);
  got = at_receiver();
  ASSERT_EQ(got.size(), 5u + 2u);
  std::vector<unsigned> last = {got[5].code, got[6].code};
  std::sort(last.begin(), last.end());
  EXPECT_EQ(last, (std::vector<unsigned>{0x10, 0x17}));
  EXPECT_EQ(got[5].tick, s + 5000);
  EXPECT_EQ(got[6].tick, s + 5000);
  EXPECT_EQ(got[2], (Arrival{0x17, s + 2500}));
  EXPECT_NE(EvgGetEnable(eg), 0);  // the sync leaves the enable bits alone
}

TEST_F(GeneratorSources, UniversalInputSendsOnEachRisingEdge) {
  ASSERT_EQ(EvgSetUnivinMap(eg, 9, 5, -1), 0);
  std::vector<Arrival> want;
  for (int i = 0; i < 3; ++i) {
    sim::advance(777);
    want.push_back({0x15, sim::now()});
    sim::pulse_input("evg0", 'U', 9);
  }
  sim::set_input("evg0", 'U', 9, 1);
  sim::advance(5000);  // a held level is one edge
  want.push_back({0x15, sim::now() - 5000});
  EXPECT_EQ(at_receiver(), want);
  ASSERT_EQ(EvgSetUnivinMap(eg, 9, -1, -1), 0);
  sim::set_input("evg0", 'U', 9, 0);
  sim::pulse_input("evg0", 'U', 9);
  EXPECT_TRUE(at_receiver().empty());
}

TEST_F(GeneratorSources, AcInputSendsAtTheMainsRateDividedAndDelayed) {
  ASSERT_EQ(EvgSetACMap(eg, 2), 0);
  ASSERT_EQ(EvgSetACInput(eg, 0, 0, 5, 10), 0);  // every fifth period, 1 ms late
  sim::advance(sim::TICKS_PER_SECOND);
  const std::uint64_t period = sim::TICKS_PER_SECOND / 50, late = 10 * sim::AC_DELAY_TICKS;
  std::vector<Arrival> want;
  for (std::uint64_t t = 5 * period + late; t <= sim::TICKS_PER_SECOND; t += 5 * period)
    want.push_back({0x12, t});
  EXPECT_EQ(want.size(), 9u);  // the tenth is 1 ms into the next second
  EXPECT_EQ(at_receiver(), want);

  ASSERT_EQ(EvgSetACMap(eg, -1), 0);
  sim::advance(sim::TICKS_PER_SECOND);
  EXPECT_TRUE(at_receiver().empty());
}
