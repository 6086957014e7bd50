// Evan event capture on a register block in memory.
#include "evg_block.h"

using namespace evgt;

namespace {
// Covers reading a captured event, switching capture on and the two resets, all steered by bits of
// one control word. A read first looks at bit 3 to learn whether a record is present, then copies
// the code and the two timestamp halves to the caller.
class EvgEvan : public EvgBlock {};
}  // namespace

TEST_F(EvgEvan, GetEventWithoutARecordLeavesTheCallersRecord) {
  // Every bit but bit 3 is set, so a check of any other bit would wrongly find a record.
  b.set32(EVANCONTROL, 0xFFFFFFF7);
  b.set32(EVANCODE, 1), b.set32(EVANTIMEH, 2), b.set32(EVANTIMEL, 3);
  EvanStruct rec{11, 22, 33};
  EXPECT_EQ(EvgEvanGetEvent(eg, &rec), -1);
  EXPECT_EQ(rec.TimestampHigh, 11u);
  EXPECT_EQ(rec.TimestampLow, 22u);
  EXPECT_EQ(rec.EventCode, 33u);
}

TEST_F(EvgEvan, GetEventFillsAllFieldsWithWholeWords) {
  b.set32(EVANCONTROL, 0x00000008);
  b.set32(EVANCODE, 0x1234567D), b.set32(EVANTIMEH, 0x89ABCDEF), b.set32(EVANTIMEL, 0x01020304);
  EvanStruct rec{};
  EXPECT_EQ(EvgEvanGetEvent(eg, &rec), 0);
  EXPECT_EQ(rec.EventCode, 0x1234567Du);
  EXPECT_EQ(rec.TimestampHigh, 0x89ABCDEFu);
  EXPECT_EQ(rec.TimestampLow, 0x01020304u);
}

// Nonzero states set bit 1 and the result is 2, the bit in place, so comparing it with 1 would
// fail.
TEST_F(EvgEvan, EnableIsAFlagAndTheGetterReturnsTheBitInPlace) {
  struct Case {
    std::uint32_t before;
    int state;
    std::uint32_t after;
    int result;
  } cases[] = {
      {0x00000000, 5, 0x00000002, 2},
      {0x00000000, 1, 0x00000002, 2},
      {0xFFFFFFFF, 0, 0xFFFFFFFD, 0},
      {0x00000009, -1, 0x0000000B, 2},
  };
  for (const Case &c : cases) {
    b.set32(EVANCONTROL, c.before);
    EXPECT_EQ(EvgEvanEnable(eg, c.state), c.result) << c.state;
    EXPECT_EQ(b.get32(EVANCONTROL), c.after);
    EXPECT_EQ(EvgEvanGetEnable(eg), c.result);
  }
}

// Reset sets bit 3, the same bit that reads as record present, so in plain memory 0x2 becomes 0xA;
// the count reset sets bit 0 and gives 0x3.
TEST_F(EvgEvan, ResetsSetTheirBitAndKeepTheOthers) {
  b.fill();
  b.set32(EVANCONTROL, 0x00000002);
  auto before = b.snapshot();
  EvgEvanReset(eg);
  EXPECT_EQ(b.get32(EVANCONTROL), 0x0000000Au);
  EXPECT_EQ(b.changed_since(before), Offsets{EVANCONTROL});  // the record is only read

  b.set32(EVANCONTROL, 0x00000002);
  before = b.snapshot();
  EvgEvanResetCount(eg);
  EXPECT_EQ(b.get32(EVANCONTROL), 0x00000003u);
  EXPECT_EQ(b.changed_since(before), Offsets{EVANCONTROL});
}
