// Generator clocking and AC input on a register block in memory.
#include <climits>

#include "evg_block.h"

using namespace evgt;

namespace {
// Seeds a clock or AC input register, calls the operation and compares the word it leaves, with
// plain memory standing in for the board. googletest builds a new fixture, and so a new block, for
// each test, but the rows of one case table share a block, so each row sets its own starting
// state. An out-of-range argument usually leaves its field alone; the AC map instead refuses a map
// above 16.
class EvgClocking : public EvgBlock {};
}  // namespace

// Bit 24 selects the input and bits 16 to 21 hold the divider. Selector values other than 0 and 1
// keep the bit, so 0x01000000 with (7, 21) becomes 0x01150000.
TEST_F(EvgClocking, RFInputSelectIsTriStateAndDividerKeptOutOfRange) {
  struct Case {
    std::uint32_t before;
    int useRF, div;
    std::uint32_t after;
  } cases[] = {
      {0xC2C5A5A5, 2, 64, 0xC2C5A5A5}, {0xC2C5A5A5, -1, -1, 0xC2C5A5A5},
      {0x00000000, 1, 63, 0x013F0000}, {0xFFFFFFFF, 0, 0, 0xFEC0FFFF},
      {0x00050000, 1, -1, 0x01050000}, {0x01000000, 7, 21, 0x01150000},
  };
  for (const Case &c : cases) {
    b.set32(CLOCKCONTROL, c.before);
    EXPECT_EQ(EvgSetRFInput(eg, c.useRF, c.div), 0);
    EXPECT_EQ(b.get32(CLOCKCONTROL), c.after) << c.useRF << " " << c.div;
  }
}

TEST_F(EvgClocking, FracDivIsStoredWholeAndReadBack) {
  EXPECT_EQ(EvgSetFracDiv(eg, static_cast<int>(0x80C0FFEE)), static_cast<int>(0x80C0FFEE));
  EXPECT_EQ(b.bytes()[FRACDIV], 0x80);
  EXPECT_EQ(b.bytes()[FRACDIV + 3], 0xEE);
  EXPECT_EQ(b.get32(FRACDIV), 0x80C0FFEEu);
}

// Divider (bits 8 to 15) and delay (bits 0 to 7) take 1..255, so 0 counts as out of range: the
// first row passes 0 for both and 0x3344 stays.
TEST_F(EvgClocking, ACInputFieldsKeepTheirValueOutOfRange) {
  struct Case {
    std::uint32_t before;
    int bypass, sync, div, delay;
    std::uint32_t after;
  } cases[] = {
      {0xFFFC3344, -1, -1, 0, 0, 0xFFFC3344},           {0x00013344, 1, 0, 255, 1, 0x0002FF01},
      {0x00033344, 2, 2, 256, -5, 0x00033344},          {0x00020000, 0, 1, 1, 255, 0x000101FF},
      {0x00001122, 3, 3, INT_MIN, INT_MIN, 0x00001122}, {0x00001122, 3, 3, 7, 256, 0x00000722},
  };
  for (const Case &c : cases) {
    b.set32(ACCONTROL, c.before);
    EXPECT_EQ(EvgSetACInput(eg, c.bypass, c.sync, c.div, c.delay), 0);
    EXPECT_EQ(b.get32(ACCONTROL), c.after) << c.div << " " << c.delay;
  }
}

// A negative map clears the word and succeeds, while 17 and up return -1 and write nothing.
TEST_F(EvgClocking, ACMapSetsOneBitOrNone) {
  struct Case {
    int map, result;
    std::uint32_t after;  // for a map that is taken
  } cases[] = {
      {16, 0, 0x00010000},      {0, 0, 0x00000001}, {-7, 0, 0x00000000},
      {INT_MIN, 0, 0x00000000}, {17, -1, 0},        {INT_MAX, -1, 0},
  };
  for (const Case &c : cases) {
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSetACMap(eg, c.map), c.result) << c.map;
    if (c.result == 0) {
      EXPECT_EQ(b.get32(ACMAP), c.after) << c.map;
    }
    EXPECT_EQ(b.changed_since(before), c.result == 0 ? Offsets{ACMAP} : Offsets{}) << c.map;
  }
}

TEST_F(EvgClocking, ACDumpPrintsOneLine) {
  struct Case {
    std::uint32_t word;
    const char *text;
  } cases[] = {
      {0x00030A05, "AC Input div 10 delay 5 BYPASS SYNCMXC7\n"},
      {0xFFFCFF01, "AC Input div 255 delay 1\n"},
      {0x00010000, "AC Input div 0 delay 0 SYNCMXC7\n"},
  };
  for (const Case &c : cases) {
    b.set32(ACCONTROL, c.word);
    EXPECT_EQ(printed([&] { EvgACDump(eg); }), c.text);
  }
}
