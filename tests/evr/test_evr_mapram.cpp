// Event mapping RAM editors, RAM select and dump, on a block in memory.
#include "evr_block.h"

namespace {

// Tests the two mapping RAMs, 256 entries of four words each: one word of event flags and three of
// pulse-generator bits. Editors get a RAM, a code and what to change, so the checks look at the
// edited word as well as its neighbours, the other RAM or a snapshot of the whole block. RAM
// selection lives in CONTROL instead, and the dump reads the entries back as text.
constexpr std::size_t CONTROL = 0x0004;
// Entries are 16 bytes and a RAM is 0x1000 bytes, so entry(1, 255) = 0x4000 + 0x1000 + 0xFF0 =
// 0x5FF0.
constexpr std::size_t entry(int ram, int code) { return 0x4000 + ram * 0x1000 + code * 0x10; }
constexpr std::size_t INTEV = 0x0, TRIG = 0x4, SET = 0x8, CLEAR = 0xC;

using FlagEditor = int (*)(volatile ZeltErRegs *, int, int, int);

// The flag editors share one signature and differ only in the bit they own, so this table lets the
// same checks run over each of them.
struct Flag {
  FlagEditor op;
  std::uint32_t bit;
} const kFlags[] = {{EvrSetFIFOEvent, 0x80000000},
                    {EvrSetLatchEvent, 0x40000000},
                    {EvrSetLedEvent, 0x20000000},
                    {EvrSetForwardEvent, 0x10000000},
                    {EvrSetFIFOStopEvent, 0x08000000}};

class EvrMapRam : public EvrBlock {};

}  // namespace

TEST_F(EvrMapRam, BadRamOrCodeTouchesNothing) {
  b.fill();
  const auto before = b.snapshot();
  // Code 0 is refused by the editors although its entry exists in the RAM. The extreme values
  // would reach far outside the block if an address were formed and used before the range check.
  const struct {
    int ram, code;
  } bad[] = {{2, 1}, {-1, 1}, {0, 0}, {1, 256}, {0, -1}, {1, 0x7FFFFFFF}, {0, INT32_MIN}};
  for (const auto &c : bad) {
    SCOPED_TRACE(testing::Message() << "ram " << c.ram << " code " << c.code);
    EXPECT_EQ(EvrSetPulseMap(er, c.ram, c.code, 0, 0, 0), -1);
    EXPECT_EQ(EvrClearPulseMap(er, c.ram, c.code, 0, 0, 0), -1);
    for (const Flag &f : kFlags) EXPECT_EQ(f.op(er, c.ram, c.code, 1), -1);
  }
  for (int ram : {2, -1}) {
    EXPECT_EQ(EvrMapRamEnable(er, ram, 1), -1);
    std::string out = printed([&] { EXPECT_EQ(EvrDumpMapRam(er, ram), -1); });
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(b.snapshot() == before);
}

TEST_F(EvrMapRam, PulseEditorsAddAndRemoveSingleBits) {
  // Its clear word is at 0x5FF0 + 0xC = 0x5FFC, checked below by literal address. Generators 1 and
  // 2 give 0x2 | 0x4 = 0x6, and removing 1 leaves 0x4.
  const std::size_t e = entry(1, 255);  // the last entry of the block
  EXPECT_EQ(EvrSetPulseMap(er, 1, 255, 1, -1, -1), 0);
  EXPECT_EQ(EvrSetPulseMap(er, 1, 255, 2, -1, -1), 0);
  EXPECT_EQ(b.get32(e + TRIG), 0x00000006u);
  EXPECT_EQ(EvrClearPulseMap(er, 1, 255, 1, -1, -1), 0);
  EXPECT_EQ(b.get32(e + TRIG), 0x00000004u);
  EXPECT_EQ(b.get32(0x5FFC), 0u);

  // 32 is no generator: that word is skipped, the others still done.
  EXPECT_EQ(EvrSetPulseMap(er, 0, 9, 32, 3, -1), 0);
  EXPECT_EQ(b.get32(entry(0, 9) + TRIG), 0u);
  EXPECT_EQ(b.get32(entry(0, 9) + SET), 0x00000008u);
  EXPECT_EQ(b.get32(entry(0, 9) + CLEAR), 0u);
  // 31 and 0 are the ends of the generator range, giving 0x80000000 and 0x00000001.
  EXPECT_EQ(EvrSetPulseMap(er, 1, 1, 31, 0, 31), 0);
  EXPECT_EQ(b.get32(entry(1, 1) + TRIG), 0x80000000u);
  EXPECT_EQ(b.get32(entry(1, 1) + SET), 0x00000001u);
  EXPECT_EQ(b.get32(entry(1, 1) + CLEAR), 0x80000000u);
  EXPECT_EQ(b.get32(entry(0, 1) + TRIG), 0u);  // the other RAM is not touched

  // -1 and 40 are skipped and only bit 16 of the clear word goes: 0xFFFFFFFF becomes 0xFFFEFFFF.
  b.set32(entry(0, 2) + CLEAR, 0xFFFFFFFF);
  EXPECT_EQ(EvrClearPulseMap(er, 0, 2, -1, 40, 16), 0);
  EXPECT_EQ(b.get32(entry(0, 2) + CLEAR), 0xFFFEFFFFu);

  b.fill();
  const auto before = b.snapshot();
  // With no generator in range the editors still return 0 and leave the block unchanged; only a
  // bad RAM or code gives -1.
  EXPECT_EQ(EvrSetPulseMap(er, 0, 7, -1, -1, -1), 0);
  EXPECT_EQ(EvrClearPulseMap(er, 1, 7, 32, -5, 99), 0);
  EXPECT_TRUE(b.snapshot() == before);
}

TEST_F(EvrMapRam, FlagEditorsChangeOneIntEventBit) {
  for (const Flag &f : kFlags) {
    SCOPED_TRACE(testing::Message() << std::hex << f.bit);
    const std::size_t ev = entry(0, 0x7D) + INTEV;
    // Unrelated low bits that must survive setting the flag. The all-ones start below checks the
    // same for clearing.
    b.set32(ev, 0x00000041);
    EXPECT_EQ(f.op(er, 0, 0x7D, 7), 0);
    EXPECT_EQ(b.get32(ev), 0x00000041u | f.bit);
    b.set32(ev, 0xFFFFFFFF);
    EXPECT_EQ(f.op(er, 0, 0x7D, 0), 0);
    EXPECT_EQ(b.get32(ev), ~f.bit);
    EXPECT_EQ(b.get32(ev + TRIG), 0u);
  }
  // SAVE off leaves LTS on.
  b.set32(entry(1, 3), 0xC0000000);
  EXPECT_EQ(EvrSetFIFOEvent(er, 1, 3, 0), 0);
  EXPECT_EQ(b.get32(entry(1, 3)), 0x40000000u);
}

TEST_F(EvrMapRam, EnableSelectsRamAndSwitchesOnlyForOne) {
  // Bit 0x100 selects the RAM and bit 0x200 switches mapping on. Unlike the flag editors, enable
  // counts only when it is exactly 1: 2, 3 and -1 all switch off, so 0x200 with RAM 1 and enable 2
  // becomes 0x100.
  const struct {
    std::uint32_t before;
    int ram, enable;
    std::uint32_t after;
  } cases[] = {
      {0x00000000, 0, 1, 0x00000200},  {0x00000300, 0, 0, 0x00000000},
      {0x00000000, 1, 1, 0x00000300},  {0x00000200, 1, 2, 0x00000100},
      {0x00000068, 1, -1, 0x00000168}, {0x80000000, 0, 1, 0x80000200},
      {0xFFFFFFFF, 0, 3, 0xFFFFFCFF},
  };
  for (const auto &c : cases) {
    b.set32(CONTROL, c.before);
    EXPECT_EQ(EvrMapRamEnable(er, c.ram, c.enable), static_cast<int>(c.after));
    EXPECT_EQ(b.get32(CONTROL), c.after);
  }
}

TEST_F(EvrMapRam, DumpPrintsNonEmptyEntriesOnly) {
  std::string out = printed([&] { EXPECT_EQ(EvrDumpMapRam(er, 1), 0); });
  EXPECT_EQ(out, "");

  // One nonzero word of the four is enough for an entry to be printed, and words that are zero are
  // left out of its line.
  b.set32(entry(1, 0) + CLEAR, 0x00000010);    // code 0 is shown
  // No flag name belongs to these bits, so the line has its code and nothing after it. They are
  // exactly the bits that the all-ones entry at code 200 adds without printing a word.
  b.set32(entry(1, 7) + INTEV, 0x07FFFFC0);    // bits without a word
  b.set32(entry(1, 125) + INTEV, 0xC0000000);  // SAVE, LTS
  b.set32(entry(1, 125) + TRIG, 0x00000001);
  b.set32(entry(1, 125) + SET, 0x00000002);
  b.set32(entry(1, 200) + INTEV, 0xFFFFFFFF);
  b.set32(entry(1, 200) + TRIG, 1);
  b.set32(entry(1, 200) + SET, 2);
  b.set32(entry(1, 200) + CLEAR, 4);
  // Same code as an entry in RAM 1, so a dump that mixed up the RAMs would alter the expected
  // text.
  b.set32(entry(0, 125) + INTEV, 0x80000000);  // other RAM
  out = printed([&] { EXPECT_EQ(EvrDumpMapRam(er, 1), 0); });
  EXPECT_EQ(out,
            "Code 0x00 (  0): Clear 00000010\n"
            "Code 0x07 (  7): \n"
            "Code 0x7d (125): SAVE LTS Trig 00000001Set 00000002\n"
            "Code 0xc8 (200): SAVE LTS LED FWD STOPFIFO HB RESPRSC RESTS TSCLK SEC1 SEC0 "
            "Trig 00000001Set 00000002Clear 00000004\n");
}
