// Pulse generators and prescalers, on a block in memory.
#include "evr_block.h"
#include "partial_page.h"

namespace {

// Byte offset of a generator's four registers, 16 bytes apart: pulse(31) + WIDTH is 0x200 + 0x1F0
// + 0xC = 0x3FC.
constexpr std::size_t pulse(int n) { return 0x200 + n * 16; }
constexpr std::size_t CTRL = 0x0, PRESC = 0x4, DELAY = 0x8, WIDTH = 0xC;
constexpr std::size_t prescaler(int n) { return 0x100 + n * 4; }

class EvrPulse : public EvrBlock {
 protected:
  // erapiDebug is a global of the library that outlives a test, so a test that clears it must not
  // leave it cleared for the next one.
  void TearDown() override { erapiDebug = 1; }
};

}  // namespace

TEST_F(EvrPulse, DebugSwitchStartsOn) { EXPECT_EQ(erapiDebug, 1u); }

TEST_F(EvrPulse, BadIndexTouchesNothing) {
  b.fill();
  const auto before = b.snapshot();
  for (int n : {32, -1, INT32_MIN}) {
    std::string out = printed([&] {
      EXPECT_EQ(EvrSetPulseParams(er, n, 5, 6, 7), -1);
      EXPECT_EQ(EvrSetPulseProperties(er, n, 1, 1, 1, 1, 1), -1);
    });
    // Debugging is on here, so the empty output shows that a rejected index is not reported
    // either.
    EXPECT_EQ(out, "");
  }
  // There are 64 prescalers but 32 pulse generators, so the two setters have different upper
  // limits.
  for (int n : {64, -1}) EXPECT_EQ(EvrSetPrescaler(er, n, 9), -1);
  EXPECT_TRUE(b.snapshot() == before);
}

TEST_F(EvrPulse, ParamsWrittenAndReportedForTheFirstThree) {
  // A line is expected only with debugging on, a pulse below 3 and a prescaler other than 0. The
  // value is printed as a signed int, which turns 0x80000000 into -2147483648.
  const struct {
    unsigned debug;
    int pulse;
    unsigned presc;
    const char *line;
  } cases[] = {
      {1, 2, 5, "EvrSetPulseParams Pulse 2: Success! prescaler is now 5\n"},
      {1, 0, 0x80000000u, "EvrSetPulseParams Pulse 0: Success! prescaler is now -2147483648\n"},
      {1, 1, 0, ""},
      {1, 3, 5, ""},
      {1, 31, 5, ""},
      {0, 2, 5, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "debug " << c.debug << " pulse " << c.pulse);
    erapiDebug = c.debug;
    std::string out =
        printed([&] { EXPECT_EQ(EvrSetPulseParams(er, c.pulse, c.presc, 0x1234, 0xFFFFFFFF), 0); });
    EXPECT_EQ(out, c.line);
    // The registers must hold the new values in the silent rows too: the debug switch governs the
    // message, not the writes.
    EXPECT_EQ(b.get32(pulse(c.pulse) + PRESC), c.presc);
    EXPECT_EQ(b.get32(pulse(c.pulse) + DELAY), 0x1234u);
    EXPECT_EQ(b.get32(pulse(c.pulse) + WIDTH), 0xFFFFFFFFu);
  }
  EXPECT_EQ(b.get32(0x03FC), 0xFFFFFFFFu);  // Pulse[31].Width
}

#ifdef ZELT_HAVE_PARTIAL_PAGE
// A prescaler that holds only its low byte: the message shows what the
// register holds, read again, and the call still succeeds.
TEST_F(EvrPulse, PrescalerThatDidNotTakeIsReported) {
  std::string out;
  {
    // With the mask 0xFF, 0x1234 (4660) is kept as 0x34, which is the 52 in the message. The block
    // is read again only after this scope has ended the PartialPage.
    PartialPage board(b.bytes(), 0x000000FF);
    out = printed([&] { EXPECT_EQ(EvrSetPulseParams(er, 1, 0x1234, 0x56, 0x78), 0); });
  }
  EXPECT_EQ(out, "EvrSetPulseParams Pulse 1: Unable to update prescaler from 52 to 4660\n");
  EXPECT_EQ(b.get32(pulse(1) + DELAY), 0x56u);
  EXPECT_EQ(b.get32(pulse(1) + WIDTH), 0x78u);
}
#endif

TEST_F(EvrPulse, PropertiesAreTriStates) {
  // For each argument 0 clears its bit, 1 sets it and other values keep it. pol is bit 4, res bit
  // 3, set bit 2, trig bit 1 and ena bit 0. In the third row 0x95 keeps bits 4, 3 and 0 and gains
  // bits 2 and 1, which makes 0x97.
  const struct {
    std::uint32_t before;
    int pol, res, set, trig, ena;
    std::uint32_t after;
  } cases[] = {
      {0x00000000, 1, 1, 1, 1, 1, 0x0000001F},  {0xFFFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFFE0},
      {0x00000095, 2, -1, 1, 1, 7, 0x00000097},  // 2, -1 and 7 keep their bits
      {0x00000080, 0, 1, -1, 2, 1, 0x00000089},  // OUTSTATE written back as read
      {0xABCD0F00, 1, 0, 1, 0, 1, 0xABCD0F15},
  };
  for (const auto &c : cases) {
    b.set32(pulse(5) + CTRL, c.before);
    EXPECT_EQ(EvrSetPulseProperties(er, 5, c.pol, c.res, c.set, c.trig, c.ena), 0);
    EXPECT_EQ(b.get32(pulse(5) + CTRL), c.after) << std::hex << c.before;
  }
}

TEST_F(EvrPulse, DumpLines) {
  for (int n : {0, -3}) EXPECT_EQ(printed([&] { EvrDumpPulses(er, n); }), "");
  // Bit 7 is printed as the Output digit and the low five bits as words, so 0x9F shows Output 1
  // and all five names.
  b.set32(pulse(0) + CTRL, 0x0000009F);
  b.set32(pulse(0) + PRESC, 0x00000001);
  b.set32(pulse(0) + DELAY, 0x00000002);
  b.set32(pulse(0) + WIDTH, 0xFFFFFFFF);
  b.set32(pulse(10) + CTRL, 0x00000006);
  b.set32(pulse(10) + DELAY, 0x00ABCDEF);
  std::string out = printed([&] { EvrDumpPulses(er, 11); });
  EXPECT_EQ(out.substr(0, out.find('\n') + 1),
            "Pulse 00 Presc 00000001 Delay 00000002 Width ffffffff Output 1 NEG MAPRES MAPSET "
            "MAPTRIG ENA\n");
  // The newline straight after Output 0 shows that a clear control register adds no words.
  EXPECT_NE(out.find("\nPulse 01 Presc 00000000 Delay 00000000 Width 00000000 Output 0\n"),
            std::string::npos);
  // The pulse number is printed in hex, so generator 10 appears as 0a.
  EXPECT_EQ(out.substr(out.rfind("Pulse")),
            "Pulse 0a Presc 00000000 Delay 00abcdef Width 00000000 Output 0 MAPSET MAPTRIG\n");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 11);

  // A count beyond the board's 32 generators prints those 32.
  out = printed([&] { EvrDumpPulses(er, 40); });
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 32);
  EXPECT_EQ(out.substr(out.rfind("Pulse"), 8), "Pulse 1f");
}

TEST_F(EvrPulse, PrescalerReadBack) {
  EXPECT_EQ(EvrSetPrescaler(er, 63, 1000), 1000);
  EXPECT_EQ(b.get32(prescaler(63)), 1000u);
  // The result is the register read back as an int, so all ones comes out as -1 although the write
  // took effect. The register itself has to be checked.
  EXPECT_EQ(EvrSetPrescaler(er, 0, 0xFFFFFFFF), -1);  // same as a rejection
  EXPECT_EQ(b.get32(prescaler(0)), 0xFFFFFFFFu);
  EXPECT_EQ(b.get32(prescaler(1)), 0u);
}
