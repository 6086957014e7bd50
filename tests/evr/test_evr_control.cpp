// Receiver control and status, and its dumps, on a register block in memory.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "erapi.h"
#include "evr_block.h"
#include "printed.h"

namespace {

// Presets register words in a plain memory block, calls a receiver operation, and checks both its
// result and the word it leaves behind. Memory simply keeps what is written, with no
// write-one-to-clear behaviour, so a word read back shows exactly the last value stored. The dump
// tests compare captured output with the full expected text.
constexpr std::size_t STATUS = 0x0000, CONTROL = 0x0004, IRQFLAG = 0x0008, DBUFCTRL = 0x0020,
                      VERSION = 0x002C, FRACDIV = 0x0080;

class EvrControl : public EvrBlock {};

}  // namespace

TEST_F(EvrControl, EnableAndForwardingChangeOnlyTheirBit) {
  // Any nonzero arg, 2 and -1 included, switches the bit on. The result is the masked bit and not
  // 1, so enabling gives 0x80000000, which is negative as an int.
  struct Case {
    int (*op)(volatile ZeltErRegs *, int);
    int (*get)(volatile ZeltErRegs *);
    std::uint32_t before;
    int arg;
    std::uint32_t after;
    int result;
  } cases[] = {
      {EvrEnable, EvrGetEnable, 0x00000068, 2, 0x80000068, static_cast<int>(0x80000000)},
      {EvrEnable, EvrGetEnable, 0x00000000, -1, 0x80000000, static_cast<int>(0x80000000)},
      {EvrEnable, EvrGetEnable, 0xFFFFFFFF, 0, 0x7FFFFFFF, 0},
      {EvrEnableEventForwarding, EvrGetEventForwarding, 0x80000000, 1, 0xC0000000, 0x40000000},
      {EvrEnableEventForwarding, EvrGetEventForwarding, 0xFFFFFFFF, 0, 0xBFFFFFFF, 0},
  };
  for (const Case &c : cases) {
    b.set32(CONTROL, c.before);
    EXPECT_EQ(c.op(er, c.arg), c.result);
    EXPECT_EQ(b.get32(CONTROL), c.after);
    EXPECT_EQ(c.get(er), c.result);
  }
  // Every bit but the top one is set, so a getter that tested the whole word would fail.
  b.set32(CONTROL, 0x7FFFFFFF);
  EXPECT_EQ(EvrGetEnable(er), 0);
}

TEST_F(EvrControl, ViolationWritesOnlyToClearASetFlag) {
  // 0x0B has bits 3, 1 and 0 set. Asking without clear leaves it alone; with clear the word
  // becomes 0x01, since a read-modify-write would also have written back the other pending flags.
  // With 0x0A, bit 0 is off and nothing is written.
  b.set32(IRQFLAG, 0x0000000B);
  EXPECT_EQ(EvrGetViolation(er, 0), 1);
  EXPECT_EQ(b.get32(IRQFLAG), 0x0000000Bu);
  EXPECT_EQ(EvrGetViolation(er, 1), 1);
  EXPECT_EQ(b.get32(IRQFLAG), 0x00000001u);  // one whole-word write of VIO alone
  b.set32(IRQFLAG, 0x0000000A);
  EXPECT_EQ(EvrGetViolation(er, 1), 0);
  EXPECT_EQ(b.get32(IRQFLAG), 0x0000000Au);
}

TEST_F(EvrControl, FormFactorAndFractionalDivider) {
  // Only bits 27 to 24 count: 0xF1000000 gives 1 and 0x0F000000 gives 15, so the top digit must be
  // masked away.
  b.set32(VERSION, 0xF1000000);
  EXPECT_EQ(EvrGetFormFactor(er), 1);
  b.set32(VERSION, 0x0F000000);
  EXPECT_EQ(EvrGetFormFactor(er), 15);
  EXPECT_EQ(EvrSetFracDiv(er, static_cast<int>(0x8C800000)), static_cast<int>(0x8C800000));
  EXPECT_EQ(b.get32(FRACDIV), 0x8C800000u);
  EXPECT_EQ(EvrGetFracDiv(er), static_cast<int>(0x8C800000));
}

TEST_F(EvrControl, StatusDumpFormats) {
  EXPECT_EQ(printed([&] { EvrDumpStatus(er); }),
            "Status 00000000 \nControl 00000000: \nIRQ Flag 00000000: \nDataBufControl 00000000\n");
  b.set32(STATUS, 0x00010020);
  b.set32(CONTROL, 0xF0004300);
  b.set32(IRQFLAG, 0x8000003F);
  b.set32(DBUFCTRL, 0x00005010);
  EXPECT_EQ(printed([&] { EvrDumpStatus(er); }),
            "Status 00010020 LEGVIO FIFOSTOP \n"
            "Control f0004300: MSEN FWD TXLP RXLP DSDBUS MAPENA MAPSEL \n"
            "IRQ Flag 8000003f: IRQEN DBUF PULSE EVENT HB FF VIO \n"
            "DataBufControl 00005010\n");
  // Just two flags set, to show that names are picked by bit and not printed as a block.
  b.set32(STATUS, 0);
  b.set32(CONTROL, 0);
  b.set32(IRQFLAG, 0x80000001);
  EXPECT_NE(printed([&] { EvrDumpStatus(er); }).find("\nIRQ Flag 80000001: IRQEN VIO \n"),
            std::string::npos);
}

TEST_F(EvrControl, HexDumpCoversTheFirst1536BytesAsWords) {
  b.set32(0x0004, 0x80000000);
  b.set16(0x0400, 0x013F);  // FPOutMap[0] and [1] share one word
  b.set16(0x0402, 0x0002);
  b.set32(0x05FC, 0xDEADBEEF);
  std::istringstream out(printed([&] { EvrDumpHex(er); }));
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  // 1536 bytes at 32 per line make 48 lines. The ASSERT protects the indexing below.
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(lines[0],
            "00000000: 00000000 80000000 00000000 00000000 00000000 00000000 00000000 00000000 ");
  EXPECT_EQ(lines[0x400 / 0x20].substr(0, 19), "00000400: 013f0002 ");
  EXPECT_EQ(lines[47],
            "000005e0: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 deadbeef ");
}
