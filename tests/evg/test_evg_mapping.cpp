// Trigger events, universal inputs, DBus sources and universal outputs on a
// register block in memory.
#include <climits>

#include "evg_block.h"

using namespace evgt;

namespace {
// Checks how trigger events, universal inputs, DBus sources and universal outputs are encoded in
// their registers and printed back. Setters are judged by the resulting word and, where a call may
// be refused, by comparing the whole block with a snapshot taken after filling it. Some setters
// merge into the old word and others replace it, which decides whether a caller must repeat
// settings it wants to keep.
class EvgMapping : public EvgBlock {};
}  // namespace

// The code sits in bits 0 to 7 and the enable in bit 8, each updated on its own. Code 300 does not
// fit, so the second row keeps code 01 and just drops the enable: 0x101 becomes 0x001. Passing -1
// for both leaves the word as it was.
TEST_F(EvgMapping, TriggerEventCodeAndEnable) {
  struct Case {
    std::uint32_t before;
    int trigger, code, enable;
    std::uint32_t after;
  } cases[] = {
      {0x00000101, 0, 0x02, 2, 0x00000102}, {0x00000101, 0, 300, 0, 0x00000001},
      {0xFFFFFE00, 7, 0xAB, 1, 0xFFFFFFAB}, {0x12345678, 3, -1, -1, 0x12345678},
      {0x000001FF, 5, 0, 0, 0x00000000},
  };
  for (const Case &c : cases) {
    b.set32(event_trigger(c.trigger), c.before);
    EXPECT_EQ(EvgSetTriggerEvent(eg, c.trigger, c.code, c.enable), 0);
    EXPECT_EQ(b.get32(event_trigger(c.trigger)), c.after) << c.trigger << " " << c.code;
  }
}

// A trigger outside 0..7 is refused, rather than reported as done.
TEST_F(EvgMapping, TriggerEventOutOfRangeIsRefusedUntouched) {
  for (int trigger : {8, 15, -1, INT_MIN}) {
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSetTriggerEvent(eg, trigger, 0x10, 1), -1) << trigger;
    EXPECT_EQ(b.changed_since(before), Offsets{});
  }
}

TEST_F(EvgMapping, TriggerDumpPrintsEightTriggers) {
  const std::uint32_t words[8] = {0, 0x100, 0x1FF, 0xFFFFFE7D, 0x0A, 0x10A, 0, 0x00000201};
  for (int n = 0; n < 8; ++n) b.set32(event_trigger(n), words[n]);
  // A ninth word with a code and the enable bit set would show up as an extra line if the dump ran
  // past trigger 7.
  b.set32(event_trigger(8), 0x1EE);
  EXPECT_EQ(printed([&] { EvgTriggerEventDump(eg); }),
            "Trigger0 code 00 DISABLED\n"
            "Trigger1 code 00 ENABLED\n"
            "Trigger2 code ff ENABLED\n"
            "Trigger3 code 7d DISABLED\n"
            "Trigger4 code 0a DISABLED\n"
            "Trigger5 code 0a ENABLED\n"
            "Trigger6 code 00 DISABLED\n"
            "Trigger7 code 01 DISABLED\n");
}

// Trigger n becomes bit n and DBus n bit 16 + n, so (15, 7) gives 0x00808000. A negative argument
// leaves its half empty, while a value above 15 or 7 refuses the call. Since the word is replaced,
// the two mappings of an input must be passed together.
TEST_F(EvgMapping, UnivinMapReplacesTheInputsWholeMap) {
  struct Case {
    int univ, trig, dbus, result;
    std::uint32_t word;
  } cases[] = {
      {3, 15, 7, 0, 0x00808000},  {3, -1, -5, 0, 0x00000000},
      {0, 0, 0, 0, 0x00010001},   {15, INT_MIN, 0, 0, 0x00010000},
      {15, 4, -1, 0, 0x00000010}, {3, 16, 0, -1, 0},
      {3, 0, 8, -1, 0},           {16, 0, 0, -1, 0},
      {-1, 0, 0, -1, 0},
  };
  for (const Case &c : cases) {
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSetUnivinMap(eg, c.univ, c.trig, c.dbus), c.result)
        << c.univ << " " << c.trig << " " << c.dbus;
    if (c.result == 0) {
      EXPECT_EQ(b.changed_since(before), Offsets{univin_map(c.univ)});
      EXPECT_EQ(b.get32(univin_map(c.univ)), c.word);
    } else {
      EXPECT_EQ(b.changed_since(before), Offsets{});
    }
  }
}

TEST_F(EvgMapping, UnivinDumpPrintsTenInputs) {
  // All sixteen inputs get a word although ten are printed, and the 0xEE top byte must stay out of
  // the DBus column. Input 9 wraps to DBus bit 1, hence DBus 02 beside Trig 00000200.
  for (int n = 0; n < 16; ++n)
    b.set32(univin_map(n), 0xEE000000u | (1u << (16 + n % 8)) | (1u << n));
  EXPECT_EQ(printed([&] { EvgUnivinDump(eg); }),
            "UnivIn0 Mapped to Trig 00000001, DBus 01\n"
            "UnivIn1 Mapped to Trig 00000002, DBus 02\n"
            "UnivIn2 Mapped to Trig 00000004, DBus 04\n"
            "UnivIn3 Mapped to Trig 00000008, DBus 08\n"
            "UnivIn4 Mapped to Trig 00000010, DBus 10\n"
            "UnivIn5 Mapped to Trig 00000020, DBus 20\n"
            "UnivIn6 Mapped to Trig 00000040, DBus 40\n"
            "UnivIn7 Mapped to Trig 00000080, DBus 80\n"
            "UnivIn8 Mapped to Trig 00000100, DBus 01\n"
            "UnivIn9 Mapped to Trig 00000200, DBus 02\n");
}

TEST_F(EvgMapping, DBusMapChangesOnlyTheLowBitsOfOneField) {
  struct Case {
    std::uint32_t before;
    int dbus, map;
    std::uint32_t after;
  } cases[] = {
      {0x00000000, 7, 3, 0x30000000}, {0xC0000000, 7, 3, 0xF0000000},
      {0xFFFFFFFF, 0, 0, 0xFFFFFFFC}, {0x0000000E, 0, 1, 0x0000000D},
      {0x12345678, 4, 2, 0x12365678},
  };
  for (const Case &c : cases) {
    b.set32(DBUSMAP, c.before);
    EXPECT_EQ(EvgSetDBusMap(eg, c.dbus, c.map), 0);
    EXPECT_EQ(b.get32(DBUSMAP), c.after) << c.dbus << " " << c.map;
  }
  // The first value just past each end, for the line (0..7) and for the map (0..3), with the other
  // argument valid so that it alone causes the refusal.
  for (auto [dbus, map] : {std::pair{8, 0}, {0, 4}, {-1, 0}, {0, -1}}) {
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSetDBusMap(eg, dbus, map), -1) << dbus << " " << map;
    EXPECT_EQ(b.changed_since(before), Offsets{});
  }
}

// Field 4 holds 4, whose low two bits are 0; a dump that masked to two bits would print OFF there
// and not Unknown. The setter keeps the upper bits, so such values can persist after a call.
TEST_F(EvgMapping, DBusDumpDecodesAllFourBitsOfEachField) {
  b.set32(DBUSMAP, 0xF6543210);
  EXPECT_EQ(printed([&] { EvgDBusDump(eg); }),
            "DBUS0 OFF\nDBUS1 EXT\nDBUS2 MXC\nDBUS3 FWD\n"
            "DBUS4 Unknown\nDBUS5 Unknown\nDBUS6 Unknown\nDBUS7 Unknown\n");
}

TEST_F(EvgMapping, UnivOutMapIsOneSixteenBitEntry) {
  b.fill();
  auto before = b.snapshot();
  const std::uint16_t neighbour = b.get16(univout_map(30));
  EXPECT_EQ(EvgSetUnivOutMap(eg, 31, 0x12345), 0);
  EXPECT_EQ(b.get16(univout_map(31)), 0x2345);
  EXPECT_EQ(b.get16(univout_map(30)), neighbour);  // the other half of the word
  // Changes are reported by the offset of the 32-bit word, so writing entry 31 shows up under
  // entry 30, the even entry that starts their shared word.
  EXPECT_EQ(b.changed_since(before), Offsets{univout_map(30)});
  EXPECT_EQ(EvgSetUnivOutMap(eg, 0, -1), 0);
  EXPECT_EQ(b.get16(univout_map(0)), 0xFFFF);
  for (int output : {32, -1}) {
    before = b.snapshot();
    EXPECT_EQ(EvgSetUnivOutMap(eg, output, 1), -1) << output;
    EXPECT_EQ(b.changed_since(before), Offsets{});
  }
}
