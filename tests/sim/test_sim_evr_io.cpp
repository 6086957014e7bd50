// The simulated receiver's FP inputs (external and back events, back DBus
// bits), its diagnostic counters and the universal delay modules on its
// general-purpose outputs.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "egbits.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

constexpr std::uint32_t kDiagCE = 0x1004, kDiagReset = 0x1008;
constexpr std::uint32_t kGPIODir = 0x090, kGPIOOut = 0x098;
constexpr std::uint32_t diag(int k) { return 0x1080 + 4 * k; }

class Io : public simt::Boards {
 protected:
  void SetUp() override { open_all(2); }
  // Receiver n saves every code.
  void save_all(int n) {
    link_up(n);
    for (int code = 1; code < 256; ++code) EvrSetFIFOEvent(ers[n], 0, code, 1);
    EvrEnableFIFO(ers[n], 1);
  }
  std::vector<unsigned> received(int n) {
    std::vector<unsigned> out;
    FIFOEvent fe;
    while (EvrGetFIFOEvent(ers[n], &fe) == 0) out.push_back(fe.EventCode);
    return out;
  }
  static void write(volatile unsigned int &reg, std::uint32_t v) { reg = __builtin_bswap32(v); }
  using U = std::vector<unsigned>;
};

}  // namespace

TEST_F(Io, ExternalEventArrivesAtTheReceiverItselfOnTheRisingEdge) {
  save_all(0);
  save_all(1);
  ASSERT_EQ(EvrSetExtEvent(ers[0], 5, 0x2A, 1), 0);
  ASSERT_EQ(EvrSetExtEvent(ers[0], 6, 0x2B, 0), 0);  // code set, not enabled
  sim::set_input("evr0", 'F', 5, 1);
  sim::set_input("evr0", 'F', 5, 1);  // no new edge
  sim::set_input("evr0", 'F', 5, 0);  // the falling edge sends nothing
  sim::pulse_input("evr0", 'F', 6);
  sim::pulse_input("evr0", 'F', 16);  // no such input
  EXPECT_EQ(received(0), U{0x2A});
  EXPECT_EQ(received(1), U{});      // stays on its receiver
  EvrSetExtEvent(ers[0], 5, 0, 1);  // code 0 is no event
  sim::pulse_input("evr0", 'F', 5);
  EXPECT_EQ(received(0), U{});
}

TEST_F(Io, BackEventGoesUpstreamAndTheGeneratorSendsItOn) {
  save_all(0);
  save_all(1);
  EvgEvanEnable(eg, 1);
  ASSERT_EQ(EvrSetBackEvent(ers[1], 0, 0x33, 1), 0);
  ASSERT_EQ(EvrSetExtEvent(ers[1], 0, 0x34, 1), 0);  // both from one edge
  sim::pulse_input("evr1", 'F', 0);
  EXPECT_EQ(received(0), U{0x33});
  EXPECT_EQ(received(1), (U{0x34, 0x33}));  // its own event first, then the generator's
  EvanStruct ev;
  ASSERT_EQ(EvgEvanGetEvent(eg, &ev), 0);
  EXPECT_EQ(ev.EventCode, 0x33u);

  EvgRxEnable(eg, 0);  // RXDIS: the generator hears nothing
  EvrSetExtEvent(ers[1], 0, -1, 0);
  sim::pulse_input("evr1", 'F', 0);
  EXPECT_EQ(received(0), U{});
  EXPECT_EQ(EvgEvanGetEvent(eg, &ev), -1);
}

TEST_F(Io, BackDBusBitsDriveTheGeneratorsForwardedBits) {
  for (int b = 0; b < 8; ++b) EvgSetDBusMap(eg, b, EVG_DBUSSOURCE_FWD);
  ASSERT_EQ(EvrSetBackDBus(ers[0], 2, 0x81), 0);
  ASSERT_EQ(EvrSetBackDBus(ers[1], 9, 0x02), 0);
  const auto levels = [] {
    unsigned bits = 0;
    for (int b = 0; b < 8; ++b) bits |= static_cast<unsigned>(sim::dbus_level(b)) << b;
    return bits;
  };
  EXPECT_EQ(levels(), 0u);
  sim::set_input("evr0", 'F', 2, 1);
  EXPECT_EQ(levels(), 0x81u);
  sim::set_input("evr1", 'F', 9, 1);
  EXPECT_EQ(levels(), 0x83u);  // receivers' bits are ORed
  sim::set_input("evr0", 'F', 2, 0);
  EXPECT_EQ(levels(), 0x02u);
  EvgRxEnable(eg, 0);
  EXPECT_EQ(levels(), 0u);
}

TEST_F(Io, DiagnosticCountersCountArrivalsWhileEnabledAndHoldWhileReset) {
  EvrEnable(er, 0);  // they count whatever the mapping does
  for (int code : {1, 1, 7, 31, 32, 200}) sim::inject_event(static_cast<std::uint8_t>(code));
  EXPECT_EQ(sim::peek32("evr0", diag(0)), 0u);  // not enabled yet
  EvrEnableDiagCounters(er, 1);
  for (int code : {1, 1, 7, 31, 32, 200}) sim::inject_event(static_cast<std::uint8_t>(code));
  EvrSetExtEvent(er, 0, 7, 1);
  sim::pulse_input("evr0", 'F', 0);  // an input's event arrives as well
  const struct {
    int k;
    std::uint32_t count;
  } counts[] = {{0, 7}, {1, 2}, {7, 2}, {31, 1}, {2, 0}};
  for (const auto &c : counts) EXPECT_EQ(EvrGetDiagCounter(er, c.k), c.count) << "counter " << c.k;

  write(er->DiagCE, 0x00000080);  // counter 7 only
  sim::inject_event(7);
  sim::inject_event(1);
  EXPECT_EQ(EvrGetDiagCounter(er, 7), 3u);
  EXPECT_EQ(EvrGetDiagCounter(er, 1), 2u);
  EXPECT_EQ(EvrGetDiagCounter(er, 0), 7u);

  EvrEnableDiagCounters(er, 1);
  write(er->DiagReset, 0x00000002);  // counter 1 cleared and held
  sim::inject_event(1);
  EXPECT_EQ(EvrGetDiagCounter(er, 1), 0u);
  EXPECT_EQ(EvrGetDiagCounter(er, 0), 8u);
  EvrClearDiagCounters(er);
  EXPECT_EQ(sim::peek32("evr0", kDiagReset), 0u);
  sim::inject_event(1);
  EXPECT_EQ(EvrGetDiagCounter(er, 1), 1u);
  EXPECT_EQ(EvrGetDiagCounter(er, 0), 1u);
  EXPECT_EQ(EvrGetDiagCounter(er, 7), 0u);
  write(er->DiagCounter[0], 1234);  // the board's
  EXPECT_EQ(EvrGetDiagCounter(er, 0), 1u);
  EXPECT_EQ(sim::peek32("evr0", kDiagCE), 0xFFFFFFFFu);
}

TEST_F(Io, DelayModulesDecodeWhatTheLibraryLoads) {
  const struct {
    int module;
    unsigned dly0, dly1;
    std::uint32_t word;  // the shift word of the last frame
  } loads[] = {
      {0, 709, 419, 0xA3512C}, {1, 709, 419, 0xA3512C},     {0, 0x3FF, 0, 0x00F03F},
      {0, 0, 0x3FF, 0xFF0300}, {1, 0x7FF, 0xC01, 0x01F03F},  // bits above 9 are dropped
  };
  for (const auto &l : loads) {
    SCOPED_TRACE(l.module);
    const sim::DelayModule before = sim::delay_module(0, l.module);
    EvrUnivDlyEnable(er, 0, 1);
    ASSERT_EQ(EvrUnivDlySetDelay(er, l.module, l.dly0, l.dly1), 0);
    const sim::DelayModule m = sim::delay_module(0, l.module);
    EXPECT_EQ(m.dly0, l.dly0 & 0x3FF);
    EXPECT_EQ(m.dly1, l.dly1 & 0x3FF);
    EXPECT_EQ(m.word, l.word);
    EXPECT_EQ(m.latches, before.latches + 3);  // three frames, each latched
  }
}

TEST_F(Io, DelayModuleLinesFloatHighUntilTheyAreOutputs) {
  EXPECT_FALSE(sim::delay_module(0, 0).enabled);  // enable line pulled up
  EvrUnivDlySetDelay(er, 0, 5, 6);                // GPIODir still 0: nothing reaches the module
  EXPECT_EQ(sim::delay_module(0, 0).latches, 0);
  EvrUnivDlyEnable(er, 1, 0);  // lines 0-7 driven: module 0's enable line is low now
  EXPECT_TRUE(sim::delay_module(0, 0).enabled);
  EXPECT_FALSE(sim::delay_module(0, 1).enabled);
  EvrUnivDlyEnable(er, 0, 0);
  EXPECT_FALSE(sim::delay_module(0, 0).enabled);
  EvrUnivDlySetDelay(er, 0, 5, 6);
  const sim::DelayModule m = sim::delay_module(0, 0);
  EXPECT_EQ(m.dly0, 5u);
  EXPECT_EQ(m.dly1, 6u);
  EXPECT_FALSE(m.enabled);
  EXPECT_FALSE(sim::delay_module(0, 1).enabled);

  // By hand: din is sampled on the rising sclk edge only, the word taken on
  // the rising lclk edge.
  write(er->GPIOOut, 0x00000002);  // sclk high, din low: shifts a 0
  write(er->GPIOOut, 0x00000003);  // din rises while sclk is high: no shift
  write(er->GPIOOut, 0x00000001);
  write(er->GPIOOut, 0x00000003);  // shifts a 1
  write(er->GPIOOut, 0x00000000);
  EXPECT_EQ(sim::delay_module(0, 0).latches, m.latches);
  write(er->GPIODir, 0);  // every line floats high: sclk shifts a 1, then lclk latches
  EXPECT_EQ(sim::delay_module(0, 0).latches, m.latches + 1);
  EXPECT_EQ(sim::delay_module(0, 0).word & 0x7, 0x3u);
  EXPECT_EQ(sim::peek32("evr0", kGPIODir), 0u);
  EXPECT_EQ(sim::peek32("evr0", kGPIOOut), 0u);  // held as written
  EXPECT_THROW(sim::delay_module(0, 2), std::invalid_argument);
}
