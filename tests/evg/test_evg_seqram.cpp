// Sequence RAMs on a register block in memory.
#include <climits>

#include "evg_block.h"

using namespace evgt;

namespace {
// Covers filling the two sequence RAMs, changing their control words, triggering them, and
// printing status and contents. An entry is a timestamp word followed by a code word, and code 0
// marks an entry that the dump passes over. Control calls change the word they read, so fields
// whose argument is out of range carry over. A RAM number other than 0 or 1 returns -1 from the
// setters and prints nothing from the dumps.
class EvgSeqRam : public EvgBlock {};
}  // namespace

TEST_F(EvgSeqRam, EventFillsOneEntryUpToTheWindowsLastBytes) {
  b.fill();
  auto before = b.snapshot();
  EXPECT_EQ(EvgSetSeqRamEvent(eg, 1, 2047, 0xDEADBEEF, 255), 0);
  // RAM 1, position 2047 is entry 4095 overall: 0x8000 + 4095 * 8 = 0xFFF8, with the code word at
  // 0xFFFC ending the 64 KiB window.
  EXPECT_EQ(b.changed_since(before), (Offsets{0xFFF8, 0xFFFC}));
  const std::uint8_t last[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(std::memcmp(b.bytes() + 0xFFF8, last, 8), 0);

  EXPECT_EQ(EvgSetSeqRamEvent(eg, 0, 0, 0, 0), 0);
  EXPECT_EQ(b.get32(seq_timestamp(0, 0)), 0u);
  EXPECT_EQ(b.get32(seq_code(0, 0)), 0u);

  // One argument is wrong in each row, so each limit is tested alone: RAM 0..1, position 0..2047,
  // code 0..255.
  struct Case {
    int ram, pos, code;
  } rejected[] = {{0, 2048, 1}, {0, -1, 1}, {2, 0, 1},      {-1, 0, 1},
                  {0, 0, 256},  {0, 0, -1}, {0, 0, INT_MIN}};
  for (const Case &c : rejected) {
    before = b.snapshot();
    EXPECT_EQ(EvgSetSeqRamEvent(eg, c.ram, c.pos, 0x1234, c.code), -1)
        << c.ram << " " << c.pos << " " << c.code;
    EXPECT_EQ(b.changed_since(before), Offsets{});
  }
}

// Enable 1 sets bit 16 and enable 0 sets bit 17, two separate request bits, while single (bit 20)
// and recycle (bit 19) are set or cleared directly. In the second row 0x0008001F loses recycle,
// gains enable, single and reset (bit 18) and takes trigger 3, giving 0x00150003.
TEST_F(EvgSeqRam, ControlArgumentsActOnTheWordAsRead) {
  struct Case {
    std::uint32_t before;
    int ram, enable, single, recycle, reset, trigsel;
    std::uint32_t after;
  } cases[] = {
      // enable 0 asks for a disable; nothing else moves
      {0x00000000, 0, 0, -1, -1, 0, -1, 0x00020000},
      {0x0008001F, 0, 1, 1, 0, 1, 3, 0x00150003},
      {0x03FF001F, 0, 2, 2, 2, 0, 32, 0x03FF001F},
      // RUN and ENA are written back; reset acts only on exactly 1
      {0x03000000, 1, -1, 0, 1, 2, 31, 0x0308001F},
      {0x0010000A, 1, 1, 0, -1, 1, INT_MIN, 0x0005000A},
  };
  for (const Case &c : cases) {
    b.fill();
    b.set32(seqram_control(c.ram), c.before);
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSeqRamControl(eg, c.ram, c.enable, c.single, c.recycle, c.reset, c.trigsel), 0);
    EXPECT_EQ(b.get32(seqram_control(c.ram)), c.after) << std::hex << c.before;
    // The row whose arguments are all out of range ends with the word it began with, and a
    // comparison of contents then has no offset to report.
    const Offsets changed = c.after == c.before ? Offsets{} : Offsets{seqram_control(c.ram)};
    EXPECT_EQ(b.changed_since(before), changed);
  }
  for (int ram : {2, -1}) {
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSeqRamControl(eg, ram, 1, 1, 1, 1, 1), -1);
    EXPECT_EQ(b.changed_since(before), Offsets{});
  }
}

// Bit 21 is added to the word as read, so 0x03000005 becomes 0x03200005 with its trigger selection
// intact.
TEST_F(EvgSeqRam, SoftwareTriggerSetsSwtrigOfThatRam) {
  b.fill();
  b.set32(seqram_control(1), 0x03000005);
  auto before = b.snapshot();
  EXPECT_EQ(EvgSeqRamSWTrig(eg, 1), 0);
  EXPECT_EQ(b.get32(seqram_control(1)), 0x03200005u);
  EXPECT_EQ(b.changed_since(before), Offsets{seqram_control(1)});
  for (int trig : {2, -1}) {
    before = b.snapshot();
    EXPECT_EQ(EvgSeqRamSWTrig(eg, trig), -1);
    EXPECT_EQ(b.changed_since(before), Offsets{});
  }
}

// The trigger selection is the low five bits, so 0xFF prints as 1f, and bits without a label are
// ignored: 0xFCE7FFFF shows no flags at all.
TEST_F(EvgSeqRam, StatusPrintsOneLine) {
  struct Case {
    int ram;
    std::uint32_t word;
    const char *text;
  } cases[] = {
      {0, 0x03100005, "RAM0: RUN ENA SINGLE Trigsel 05\n"},
      {1, 0x00080000, "RAM1: RECYCLE Trigsel 00\n"},
      {0, 0xFCE7FFFF, "RAM0: Trigsel 1f\n"},
      {1, 0x031800FF, "RAM1: RUN ENA SINGLE RECYCLE Trigsel 1f\n"},
  };
  for (const Case &c : cases) {
    b.set32(seqram_control(c.ram), c.word);
    EXPECT_EQ(printed([&] { EvgSeqRamStatus(eg, c.ram); }), c.text);
  }
  EXPECT_EQ(printed([&] { EvgSeqRamStatus(eg, 2); }), "");
  EXPECT_EQ(printed([&] { EvgSeqRamStatus(eg, -1); }), "");
}

// A code of 0 skips one entry and does not end the scan, so position 2 and even 2047 are still
// printed after the gap at position 1. The code is printed from more than its low eight bits:
// 0x1FF appears as 1ff.
TEST_F(EvgSeqRam, DumpSkipsEmptyEntriesAndScansAllPositions) {
  EXPECT_EQ(printed([&] { EvgSeqRamDump(eg, 1); }), "");
  b.set32(seq_timestamp(0, 5), 1), b.set32(seq_code(0, 5), 0x7D);  // the other RAM
  b.set32(seq_timestamp(1, 0), 0x00000010), b.set32(seq_code(1, 0), 0x01);
  b.set32(seq_timestamp(1, 1), 0x00000020);  // code 0: empty, whatever its time
  b.set32(seq_timestamp(1, 2), 0xFFFFFFFF), b.set32(seq_code(1, 2), 0x7F);
  b.set32(seq_timestamp(1, 2047), 0x12345678), b.set32(seq_code(1, 2047), 0x000001FF);
  EXPECT_EQ(printed([&] { EvgSeqRamDump(eg, 1); }),
            "Ram1: Timestamp 00000010 Code 01\n"
            "Ram1: Timestamp ffffffff Code 7f\n"
            "Ram1: Timestamp 12345678 Code 1ff\n");
  EXPECT_EQ(printed([&] { EvgSeqRamDump(eg, 2); }), "");
  EXPECT_EQ(printed([&] { EvgSeqRamDump(eg, -1); }), "");
}
