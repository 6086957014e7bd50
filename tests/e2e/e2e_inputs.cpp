// The receiver's FP inputs and diagnostic counters on the simulated system,
// set up through the public API only: an input with an external event code
// queues that code in its own receiver's FIFO, an input with a back event
// sends it up to the generator, which sends it on, and the diagnostic
// counters count what arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "timing_system.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;

class Inputs : public TimingSystem {
 protected:
  void SetUp() override {
    TimingSystem::SetUp();
    if (HasFatalFailure()) return;
    save_in_fifo({0x5A, 0x5B});
    if (HasFatalFailure()) return;
    sim::advance(1000);
  }
};

}  // namespace

TEST_F(Inputs, ExternalEventOfADrivenInputReachesTheFifo) {
  ASSERT_EQ(EvrSetExtEvent(er, 2, 0x5A, 1), 0);
  const std::uint64_t t = sim::now();
  sim::set_input("evr0", 'F', 2, 1);
  sim::advance(40);
  sim::set_input("evr0", 'F', 2, 0);  // the falling edge sends nothing
  sim::advance(60);
  sim::pulse_input("evr0", 'F', 2);
  EXPECT_EQ(at_receiver(), (std::vector<Arrival>{{0x5A, t}, {0x5A, t + 100}}));

  ASSERT_EQ(EvrSetExtEvent(er, 2, -1, 0), 0);  // disabled, code kept
  sim::pulse_input("evr0", 'F', 2);
  EXPECT_TRUE(at_receiver().empty());
  ASSERT_EQ(EvrSetExtEvent(er, 2, -1, 1), 0);
  sim::pulse_input("evr0", 'F', 2);
  EXPECT_EQ(at_receiver().size(), 1u);
}

TEST_F(Inputs, BackEventTravelsThroughTheGenerator) {
  ASSERT_NE(EvgEvanEnable(eg, 1), 0);
  ASSERT_EQ(EvrSetBackEvent(er, 3, 0x5B, 1), 0);
  const std::uint64_t t = sim::now();
  sim::pulse_input("evr0", 'F', 3);
  EXPECT_EQ(at_receiver(), (std::vector<Arrival>{{0x5B, t}}));
  EvanStruct ev;
  ASSERT_EQ(EvgEvanGetEvent(eg, &ev), 0);
  EXPECT_EQ(ev.EventCode, 0x5Bu);

  ASSERT_EQ(EvgRxEnable(eg, 0), 0);  // the generator's receive function off
  sim::pulse_input("evr0", 'F', 3);
  EXPECT_TRUE(at_receiver().empty());
  EXPECT_EQ(EvgEvanGetEvent(eg, &ev), -1);
}

TEST_F(Inputs, DiagnosticCountersCountEnableAndClear) {
  ASSERT_NE(EvgSWEventEnable(eg, 1), 0);
  EvrClearDiagCounters(er);
  EvrEnableDiagCounters(er, 1);
  for (int code : {3, 3, 9, 0x5A}) EvgSendSWEvent(eg, code);
  const unsigned counts[][2] = {{0, 4}, {3, 2}, {9, 1}, {4, 0}, {31, 0}};
  for (const auto &c : counts) EXPECT_EQ(EvrGetDiagCounter(er, c[0]), c[1]) << "counter " << c[0];

  EvrEnableDiagCounters(er, 0);
  EvgSendSWEvent(eg, 3);
  EXPECT_EQ(EvrGetDiagCounter(er, 3), 2u);  // held while off
  EvrClearDiagCounters(er);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(EvrGetDiagCounter(er, k), 0u);
}
