// Generator control and software events on a register block in memory.
#include <gtest/gtest.h>

#include "egapi.h"
#include "evg_block.h"

namespace {

// Exercises the generator's enable bits, violation flag and software event register through the
// words they leave in memory. Tests seed a register in host order, call the library, then check
// both the stored word and the returned value, which is usually the affected bits in place and not
// 0 or 1.
constexpr std::size_t CONTROL = 0x0004, IRQFLAG = 0x0008, SWEVENT = 0x0018;

class EvgControl : public evgt::EvgBlock {};

}  // namespace

TEST_F(EvgControl, ControlIsBigEndianInTheWindow) {
  EvgEnable(eg, 1);
  EXPECT_EQ(b.bytes()[CONTROL], 0x80);
  EXPECT_EQ(b.bytes()[CONTROL + 1] | b.bytes()[CONTROL + 2] | b.bytes()[CONTROL + 3], 0);
}

// Any nonzero state, -1 included, sets bit 31 and the other bits stay. That bit returned as an int
// is negative, so callers must test for nonzero and not for a positive result.
TEST_F(EvgControl, EnableSetsOnlyMasterEnable) {
  struct Case {
    std::uint32_t before;
    int state;
    std::uint32_t after;
    int result;
  } cases[] = {
      {0x00000000, 1, 0x80000000, static_cast<int>(0x80000000)},
      {0x4100FF00, 5, 0xC100FF00, static_cast<int>(0x80000000)},
      {0xFFFFFFFF, 0, 0x7FFFFFFF, 0},
      {0x80000001, -1, 0x80000001, static_cast<int>(0x80000000)},
  };
  for (const Case &c : cases) {
    b.set32(CONTROL, c.before);
    EXPECT_EQ(EvgEnable(eg, c.state), c.result) << c.state;
    EXPECT_EQ(b.get32(CONTROL), c.after);
    EXPECT_EQ(EvgGetEnable(eg), c.result);
  }
}

// Bit 30 is a disable bit: enabling reception clears it, yet the call and the getter then return
// 0x40000000 for enabled.
TEST_F(EvgControl, ReceiveEnableIsTheInverseOfRxdis) {
  b.set32(CONTROL, 0x80000000);
  EXPECT_EQ(EvgRxEnable(eg, 0), 0);
  EXPECT_EQ(b.get32(CONTROL), 0xC0000000u);
  EXPECT_EQ(EvgRxEnable(eg, 1), 0x40000000);
  EXPECT_EQ(b.get32(CONTROL), 0x80000000u);
  EXPECT_EQ(EvgRxGetEnable(eg), 0x40000000);
}

// Bit 0 is the violation flag. Clearing 0x3 leaves 0x1, which shows that the written word names
// that flag alone; with 0x2 the flag is not set, so nothing is written.
TEST_F(EvgControl, ViolationWritesOnlyToClearASetFlag) {
  struct Case {
    std::uint32_t flags;
    int clear;
    int result;
    std::uint32_t after;  // a write leaves exactly 0x00000001 in plain memory
  } cases[] = {
      {0x00000003, 1, 1, 0x00000001},
      {0x00000003, 0, 1, 0x00000003},
      {0x00000002, 1, 0, 0x00000002},
      {0x00000000, 7, 0, 0x00000000},
  };
  for (const Case &c : cases) {
    b.set32(IRQFLAG, c.flags);
    EXPECT_EQ(EvgGetViolation(eg, c.clear), c.result);
    EXPECT_EQ(b.get32(IRQFLAG), c.after);
  }
}

TEST_F(EvgControl, SoftwareEventEnableResetsCodeAndKeepsHighBits) {
  b.set32(SWEVENT, 0xABCD01A5);
  EXPECT_EQ(EvgSWEventEnable(eg, 3), 0x100);
  EXPECT_EQ(b.get32(SWEVENT), 0xABCD0100u);
  b.set32(SWEVENT, 0xABCD01A5);
  EXPECT_EQ(EvgSWEventEnable(eg, 0), 0);
  EXPECT_EQ(b.get32(SWEVENT), 0xABCD0000u);
}

TEST_F(EvgControl, SendSoftwareEventCutsCodeToEightBits) {
  b.set32(SWEVENT, 0x00000100);
  EXPECT_EQ(EvgSendSWEvent(eg, 0x1234), 0x134);
  EXPECT_EQ(b.get32(SWEVENT), 0x00000134u);
  // Bit 8, the enable, is clear here and stays clear: sending replaces the code bits but does not
  // enable software events.
  b.set32(SWEVENT, 0x80000000);
  EXPECT_EQ(EvgSendSWEvent(eg, -1), static_cast<int>(0x800000FF));
}
