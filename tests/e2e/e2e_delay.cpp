// The receiver's two universal delay modules on the simulated system: the
// library enables them and loads their delays over the general-purpose
// output lines, and the simulated modules show what they decoded.
#include <gtest/gtest.h>

#include "erapi.h"
#include "timing_system.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;

void expect_module(int m, unsigned dly0, unsigned dly1, bool enabled) {
  const sim::DelayModule got = sim::delay_module(0, m);
  EXPECT_EQ(got.dly0, dly0) << "module " << m;
  EXPECT_EQ(got.dly1, dly1) << "module " << m;
  EXPECT_EQ(got.enabled, enabled) << "module " << m;
}

using UnivDelay = TimingSystem;

}  // namespace

TEST_F(UnivDelay, LoadingDelaysKeepsTheEnableStateOfBothModules) {
  ASSERT_EQ(EvrUnivDlyEnable(er, 0, 1), 0);
  ASSERT_EQ(EvrUnivDlyEnable(er, 1, 0), 0);
  ASSERT_EQ(EvrUnivDlySetDelay(er, 0, 709, 419), 0);
  expect_module(0, 709, 419, true);
  expect_module(1, 0, 0, false);  // its lines were held low throughout

  ASSERT_EQ(EvrUnivDlySetDelay(er, 1, 1023, 1), 0);
  expect_module(1, 1023, 1, false);
  expect_module(0, 709, 419, true);

  ASSERT_EQ(EvrUnivDlyEnable(er, 0, 0), 0);  // switching leaves the delays
  ASSERT_EQ(EvrUnivDlyEnable(er, 1, 1), 0);
  expect_module(0, 709, 419, false);
  expect_module(1, 1023, 1, true);
  ASSERT_EQ(EvrUnivDlySetDelay(er, 0, 0x5AA, 0xC00), 0);  // only bits 0-9 count
  expect_module(0, 0x1AA, 0, false);
}

TEST_F(UnivDelay, DelaysReachAModuleOnlyOnceItsLinesAreOutputs) {
  ASSERT_EQ(EvrUnivDlySetDelay(er, 0, 709, 419), 0);
  expect_module(0, 0, 0, false);  // lines still inputs, floating high
  ASSERT_EQ(EvrUnivDlyEnable(er, 1, 0), 0);
  ASSERT_EQ(EvrUnivDlySetDelay(er, 0, 709, 419), 0);
  expect_module(0, 709, 419, true);  // GPIOOut's enable bit reads 0: active
  EXPECT_EQ(EvrUnivDlySetDelay(er, 2, 1, 1), -1);
  expect_module(0, 709, 419, true);
}
