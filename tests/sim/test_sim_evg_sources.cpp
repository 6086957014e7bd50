// The simulated generator's own event sources: MXC counters, the AC input
// and the universal inputs, all sending through the trigger events, and the
// DBus bits they drive.
#include <cstdint>
#include <vector>

#include "egbits.h"
#include "fifo_arrivals.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

constexpr std::uint32_t kControl = 0x0004;
constexpr std::uint32_t mxc_control(int n) { return 0x0180 + 8 * n; }
constexpr std::uint64_t kMains = sim::TICKS_PER_SECOND / 50;  // one 50 Hz period

class Sources : public simt::Boards {
 protected:
  void SetUp() override {
    simt::Boards::SetUp();
    link_up();
    for (int code = 1; code < 256; ++code) EvrSetFIFOEvent(er, 0, code, 1);
    EvrEnableFIFO(er, 1);
  }
  std::vector<Arrival> received() { return fifo_arrivals(er); }
  // Trigger event n sends code 0x40 + n, enabled.
  void triggers_on() {
    for (int n = 0; n < 8; ++n) EvgSetTriggerEvent(eg, n, 0x40 + n, 1);
  }
  bool state(int mxc) { return sim::peek32("evg0", mxc_control(mxc)) & EVG_MXCCONTROL_STATE; }
};

}  // namespace

TEST_F(Sources, MxcCounterFiresEveryPrescalerTicksOntoItsTriggerEvent) {
  triggers_on();
  EvgSetTriggerEvent(eg, 3, 0x43, 0);
  sim::advance(17);
  const std::uint64_t t0 = sim::now();
  EvgSetMXCPrescaler(eg, 0, 1000);  // starts the count
  EvgSetMxcTrigMap(eg, 0, 2);
  EvgSetMXCPrescaler(eg, 1, 10);
  EvgSetMxcTrigMap(eg, 1, 3);  // a disabled trigger event sends nothing
  sim::advance(3500);
  EXPECT_EQ(received(),
            (std::vector<Arrival>{{0x42, t0 + 1000}, {0x42, t0 + 2000}, {0x42, t0 + 3000}}));
  EvgSetMxcTrigMap(eg, 0, 4);  // a new map takes the next firing
  sim::advance(500);
  EXPECT_EQ(received(), (std::vector<Arrival>{{0x44, t0 + 4000}}));
  EvgSetMXCPrescaler(eg, 0, 0);  // stopped
  sim::advance(5000);
  EXPECT_TRUE(received().empty());
  EvgEnable(eg, 0);  // nothing goes out without the master enable
  EvgSetMXCPrescaler(eg, 0, 1);
  sim::advance(100);
  EXPECT_TRUE(received().empty());
}

TEST_F(Sources, MxcStateIsTheCountersOutputAndTheBoards) {
  EXPECT_FALSE(state(5));        // stopped
  EvgSetMXCPrescaler(eg, 5, 5);  // high for 3 ticks, low for 2
  const bool expected[] = {true, true, true, false, false, true, true};
  for (bool e : expected) {
    EXPECT_EQ(state(5), e) << "at tick " << sim::now();
    sim::advance(1);
  }
  EvgSetMXCPrescaler(eg, 5, 0);
  eg->MXC[5].Control = __builtin_bswap32(0x80000001);  // a write cannot set the state
  EXPECT_EQ(sim::peek32("evg0", mxc_control(5)), 1u);
  eg->MXC[5].Control = 0;
  EXPECT_EQ(sim::peek32("evg0", mxc_control(5)), 0u);
}

TEST_F(Sources, MxcSyncRestartsEveryCounter) {
  triggers_on();
  EvgSetMXCPrescaler(eg, 2, 100);
  EvgSetMxcTrigMap(eg, 2, 1);
  sim::advance(30);
  EvgSetMXCPrescaler(eg, 9, 100);
  EvgSetMxcTrigMap(eg, 9, 2);
  sim::advance(40);
  const std::uint64_t s = sim::now();
  EvgSyncMxc(eg);
  EXPECT_EQ(sim::peek32("evg0", kControl), EVG_CONTROL_MASTEREN);  // MXCSYNC reads back 0
  sim::advance(250);
  EXPECT_EQ(received(), (std::vector<Arrival>{
                            {0x41, s + 100}, {0x42, s + 100}, {0x41, s + 200}, {0x42, s + 200}}));
}

TEST_F(Sources, AcInputDividesDelaysAndMapsTheMains) {
  triggers_on();
  EvgSetACMap(eg, 5);
  EvgSetACInput(eg, 0, 0, 2, 3);  // every second period, 3 x 0.1 ms later
  sim::advance(5 * kMains + 1000);
  const std::uint64_t d = 3 * sim::AC_DELAY_TICKS;
  EXPECT_EQ(received(), (std::vector<Arrival>{{0x45, 2 * kMains + d}, {0x45, 4 * kMains + d}}));

  EvgSetACInput(eg, 1, -1, -1, -1);  // bypass: every period at once
  sim::advance(2 * kMains);
  EXPECT_EQ(received(), (std::vector<Arrival>{{0x45, 6 * kMains}, {0x45, 7 * kMains}}));

  const std::uint64_t t = sim::now();
  sim::set_ac_frequency(1000);       // periods of 125000 ticks from now
  EvgSetACInput(eg, 0, -1, 1, 255);  // a delay longer than a period still delivers each
  sim::advance(3 * 125000 + 255 * sim::AC_DELAY_TICKS);
  const std::uint64_t long_delay = 255 * sim::AC_DELAY_TICKS;
  EXPECT_EQ(received(), (std::vector<Arrival>{{0x45, t + 125000 + long_delay},
                                              {0x45, t + 250000 + long_delay},
                                              {0x45, t + 375000 + long_delay}}));

  EvgSetACMap(eg, 16);  // no trigger event behind bit 16
  sim::advance(10 * 125000);
  sim::set_ac_frequency(0);  // no mains; the pulses on their way still arrive
  sim::advance(long_delay);
  EvgSetACMap(eg, 5);
  sim::advance(sim::TICKS_PER_SECOND);
  EXPECT_TRUE(received().empty());
}

TEST_F(Sources, AcInputSynchronisedWithMxc7) {
  triggers_on();
  sim::set_ac_frequency(1000);
  const std::uint64_t t = sim::now();
  EvgSetACMap(eg, 0);
  EvgSetACInput(eg, 0, 1, 1, 1);  // sync on, no division, one delay step
  sim::advance(200000);
  EXPECT_TRUE(received().empty());   // counter 7 stopped: the pulses are lost
  EvgSetMXCPrescaler(eg, 7, 40000);  // fires at t + 240000, 280000, ...
  sim::advance(250000);
  // Mains pulses at t + 250000 and 375000 wait for the counter's next firing.
  EXPECT_EQ(received(), (std::vector<Arrival>{{0x40, t + 280000 + sim::AC_DELAY_TICKS},
                                              {0x40, t + 400000 + sim::AC_DELAY_TICKS}}));
}

TEST_F(Sources, UniversalInputsFireOnTheRisingEdgeAndDriveTheDBus) {
  triggers_on();
  ASSERT_EQ(EvgSetUnivinMap(eg, 3, 4, 6), 0);
  EvgSetDBusMap(eg, 6, EVG_DBUSSOURCE_EXT);
  const std::uint64_t t = sim::now();
  EXPECT_EQ(sim::dbus_level(6), 0);
  sim::set_input("evg0", 'U', 3, 1);
  EXPECT_EQ(sim::dbus_level(6), 1);
  sim::advance(10);
  sim::set_input("evg0", 'U', 3, 1);  // still high: no edge
  sim::set_input("evg0", 'U', 3, 0);
  EXPECT_EQ(sim::dbus_level(6), 0);
  sim::pulse_input("evg0", 'U', 3);
  sim::pulse_input("evg0", 'U', 2);   // not mapped
  sim::pulse_input("evg0", 'U', 16);  // no such input
  EXPECT_EQ(received(), (std::vector<Arrival>{{0x44, t}, {0x44, t + 10}}));

  EvgSetDBusMap(eg, 6, EVG_DBUSSOURCE_OFF);
  sim::set_input("evg0", 'U', 3, 1);
  EXPECT_EQ(sim::dbus_level(6), 0);
  EvgSetDBusMap(eg, 2, EVG_DBUSSOURCE_MXC);  // bus bit 2 follows counter 2
  EvgSetMXCPrescaler(eg, 2, 2);
  EXPECT_EQ(sim::dbus_level(2), 1);
  sim::advance(1);
  EXPECT_EQ(sim::dbus_level(2), 0);
  sim::poke32("evg0", 0x0024, 0xF00);  // field value 15: not a source
  EXPECT_EQ(sim::dbus_level(2), 0);
  EXPECT_EQ(sim::dbus_level(8), -1);
}
