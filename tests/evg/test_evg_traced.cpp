// The accesses each generator operation makes on the simulated board: which
// registers, in which order, at which width, and none for a refused argument.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <ostream>
#include <vector>

#include "egapi.h"
#include "evg_block.h"
#include "zelt_sim.h"

namespace sim = zelt::sim;
using sim::Dir;

namespace {

// Runs generator operations against a simulated board and compares the trace they leave with a
// hand-written list of register accesses. SetUp resets the simulation, opens the board and clears
// the trace; run() clears it again, performs one operation and turns what was recorded into Steps.
// A Step leaves out the value moved, so tests that care about values go back to evg_accesses() or
// sim::trace::at(). The trace is global state, so preparation such as filling a RAM or sending an
// event has to come before the last clear, or it is counted too.
constexpr auto R = Dir::Read, W = Dir::Write;

struct Step {
  Dir dir;
  std::uint32_t offset;
  unsigned width;
  bool operator==(const Step &o) const {
    return dir == o.dir && offset == o.offset && width == o.width;
  }
};

// GoogleTest finds this operator when it prints a mismatch, so a failing list shows direction,
// width and offset instead of raw bytes. Nothing here calls it by name, hence maybe_unused.
[[maybe_unused]] std::ostream &operator<<(std::ostream &os, const Step &s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%u@0x%04x", static_cast<char>(s.dir), s.width, s.offset);
  return os << buf;
}

Step r32(std::uint32_t off) { return {R, off, 32}; }
Step w32(std::uint32_t off) { return {W, off, 32}; }

// The generator's accesses since the last clear.
std::vector<sim::Access> evg_accesses() {
  // Other boards in the simulation may be traced as well, so entries are filtered by board name.
  // Recorded order is kept, because the tests compare order.
  std::vector<sim::Access> out;
  for (const sim::Access &a : sim::trace::list())
    if (a.board == "evg0") out.push_back(a);
  return out;
}

std::vector<Step> steps() {
  std::vector<Step> out;
  for (const sim::Access &a : evg_accesses()) out.push_back({a.dir, a.offset, a.width});
  return out;
}

class EvgTraced : public ::testing::Test {
 protected:
  // The clear comes last so that what the reset and EvgOpen do to the board is not charged to the
  // first operation. The ASSERT stops a test from running with an eg that was not opened.
  void SetUp() override {
    sim::reset();
    fd = EvgOpen(&eg, sim::evg_path().c_str());
    ASSERT_GE(fd, 0);
    sim::trace::clear();
  }
  // GoogleTest calls this even when the ASSERT in SetUp failed; fd is then negative and there is
  // nothing to close.
  void TearDown() override {
    if (fd >= 0) EvgClose(fd);
  }
  // Runs op on a fresh trace and returns its accesses; text it prints is
  // kept off the test's output.
  std::vector<Step> run(const std::function<void()> &op) {
    // Clearing happens only before op, not after, so a test can still inspect the values of the
    // same accesses once run() has returned.
    sim::trace::clear();
    printed(op);
    return steps();
  }

  volatile ZeltEgRegs *eg = nullptr;
  int fd = -1;
};

struct Case {
  const char *name;
  std::function<void(volatile ZeltEgRegs *)> op;
  std::vector<Step> expected;
};

}  // namespace

TEST_F(EvgTraced, SettersMakeExactlyTheirAccesses) {
  // Offsets follow from the arguments. Prescaler 15 is at 0x0180 + 8 * 15 + 4 = 0x01FC, trigger 7
  // at 0x0100 + 4 * 7 = 0x011C, and position 2047 of RAM 1 at 0x8000 + (2048 + 2047) * 8 = 0xFFF8
  // with its code word 4 bytes on. Highest indexes are used so that a wrong stride shows up.
  const Case cases[] = {
      // single writes, no read first
      {"SetMXCPrescaler", [](auto eg) { EvgSetMXCPrescaler(eg, 15, 0xFFFFFFFF); }, {w32(0x01FC)}},
      {"SetMxcTrigMap", [](auto eg) { EvgSetMxcTrigMap(eg, 3, 15); }, {w32(0x0198)}},
      {"SetUnivinMap", [](auto eg) { EvgSetUnivinMap(eg, 15, 2, 3); }, {w32(0x057C)}},
      {"SetACMap", [](auto eg) { EvgSetACMap(eg, 16); }, {w32(0x0014)}},
      {"SetACMap none", [](auto eg) { EvgSetACMap(eg, -1); }, {w32(0x0014)}},
      {"SetUnivOutMap", [](auto eg) { EvgSetUnivOutMap(eg, 31, 0x12345); }, {{W, 0x047E, 16}}},
      {"SetSeqRamEvent",
       [](auto eg) { EvgSetSeqRamEvent(eg, 1, 2047, 7, 0x7D); },
       {w32(0xFFF8), w32(0xFFFC)}},
      {"SetFracDiv", [](auto eg) { EvgSetFracDiv(eg, 0x00C0FFEE); }, {w32(0x0080), r32(0x0080)}},
      // one read-modify-write each
      {"SetRFInput", [](auto eg) { EvgSetRFInput(eg, 2, 64); }, {r32(0x0050), w32(0x0050)}},
      {"SetACInput", [](auto eg) { EvgSetACInput(eg, -1, -1, 0, 0); }, {r32(0x0010), w32(0x0010)}},
      {"SyncMxc", [](auto eg) { EvgSyncMxc(eg); }, {r32(0x0004), w32(0x0004)}},
      {"SetTriggerEvent",
       [](auto eg) { EvgSetTriggerEvent(eg, 7, 300, 2); },
       {r32(0x011C), w32(0x011C)}},
      {"SeqRamControl",
       [](auto eg) { EvgSeqRamControl(eg, 1, 2, 2, 2, 0, 32); },
       {r32(0x0074), w32(0x0074)}},
      {"SeqRamSWTrig", [](auto eg) { EvgSeqRamSWTrig(eg, 1); }, {r32(0x0074), w32(0x0074)}},
      {"EvanResetCount", [](auto eg) { EvgEvanResetCount(eg); }, {r32(0x0060), w32(0x0060)}},
      {"EvanEnable",
       [](auto eg) { EvgEvanEnable(eg, 1); },
       {r32(0x0060), w32(0x0060), r32(0x0060)}},
      {"EvanGetEnable", [](auto eg) { EvgEvanGetEnable(eg); }, {r32(0x0060)}},
  };
  // Whole vectors are compared, so an extra, missing, swapped or wrongly sized access fails the
  // case.
  for (const Case &c : cases) EXPECT_EQ(run([&] { c.op(eg); }), c.expected) << c.name;
}

// The trace is not cleared between the calls, so the values line up in call order: 1 << 15, then 1
// << 2 with 1 << (16 + 3), then timestamp before code, and last 0x12345 cut to its low 16 bits,
// 0x2345.
TEST_F(EvgTraced, SingleWritesCarryTheirValue) {
  EvgSetMxcTrigMap(eg, 3, 15);
  EvgSetUnivinMap(eg, 15, 2, 3);
  EvgSetSeqRamEvent(eg, 1, 2047, 0xDEADBEEF, 0x7D);
  EvgSetUnivOutMap(eg, 31, 0x12345);
  std::vector<std::uint32_t> values;
  for (const sim::Access &a : evg_accesses()) values.push_back(a.value);
  EXPECT_EQ(values, (std::vector<std::uint32_t>{0x00008000, 0x00080004, 0xDEADBEEF, 0x7D, 0x2345}));
}

TEST_F(EvgTraced, DBusMapClearsTheFieldInOneWriteAndSetsItInAnother) {
  // Presets the register with every bit of the top digit set, so the clearing write has something
  // to remove: 0xF5000000 becomes 0xC5000000, bits 29 and 28 going while the rest stays.
  sim::poke32("evg0", 0x0024, 0xF5000000);
  EXPECT_EQ(run([&] { EvgSetDBusMap(eg, 7, 1); }),
            (std::vector<Step>{r32(0x0024), w32(0x0024), r32(0x0024), w32(0x0024)}));
  const auto at = sim::trace::at(0x0024, "evg0");
  // Must be an ASSERT: the lines below index up to at[3].
  ASSERT_EQ(at.size(), 4u);
  EXPECT_EQ(at[1].value, 0xC5000000u);
  // Compared with what the second read returned, not with a constant, which shows that the set
  // step builds on a fresh read. Map 7 with value 1 adds 1 << (4 * 7) = 0x10000000.
  EXPECT_EQ(at[3].value, at[2].value | 0x10000000u);
}

TEST_F(EvgTraced, DumpsReadAfreshForEveryPrintedValue) {
  std::vector<Step> mxc, univin, trigger, dbus;
  // For n = 1 the control word is at 0x0188 and the prescaler at 0x018C, each read twice,
  // prescaler first. The DBus dump reads one and the same register eight times, once per bus.
  for (std::uint32_t n = 0; n < 8; ++n) {
    const std::uint32_t ctl = 0x0180 + 8 * n, presc = ctl + 4;
    mxc.insert(mxc.end(), {r32(presc), r32(presc), r32(ctl), r32(ctl)});
    trigger.push_back(r32(0x0100 + 4 * n));
    dbus.push_back(r32(0x0024));
  }
  // Inserts two equal reads for each of ten inputs, from 0x0540 to 0x0564.
  for (std::uint32_t n = 0; n < 10; ++n) univin.insert(univin.end(), 2, r32(0x0540 + 4 * n));
  const Case cases[] = {
      {"MXCDump", [](auto eg) { EvgMXCDump(eg); }, mxc},
      {"UnivinDump", [](auto eg) { EvgUnivinDump(eg); }, univin},
      {"TriggerEventDump", [](auto eg) { EvgTriggerEventDump(eg); }, trigger},
      {"DBusDump", [](auto eg) { EvgDBusDump(eg); }, dbus},
      {"ACDump", [](auto eg) { EvgACDump(eg); }, {r32(0x0010)}},
      {"SeqRamStatus", [](auto eg) { EvgSeqRamStatus(eg, 1); }, {r32(0x0074)}},
  };
  for (const Case &c : cases) EXPECT_EQ(run([&] { c.op(eg); }), c.expected) << c.name;
}

TEST_F(EvgTraced, SeqRamDumpReadsEveryCodeAndThenTheLiveEntries) {
  // Writes the first, a middle and the last position. The timestamps 100 + p are 100, 1100 and
  // 2147, which the dump prints as 00000064, 0000044c and 00000863.
  for (int p : {0, 1000, 2047}) EvgSetSeqRamEvent(eg, 1, p, 100 + p, 0x20);
  EvgSetSeqRamEvent(eg, 0, 5, 1, 0x21);  // the other RAM is not read
  std::vector<Step> expected;
  // RAM 1 starts 2048 entries of 8 bytes after 0x8000, so p = 0 gives timestamp 0xC000 and code
  // 0xC004. An entry whose code reads zero costs one read; a live one has its code read again and
  // then its timestamp.
  for (std::uint32_t p = 0; p < 2048; ++p) {
    const std::uint32_t ts = 0x8000 + (2048 + p) * 8, code = ts + 4;
    expected.push_back(r32(code));
    if (p == 0 || p == 1000 || p == 2047) expected.insert(expected.end(), {r32(code), r32(ts)});
  }
  // Drops the writes made by the EvgSetSeqRamEvent calls above. run() is not used because the
  // printed text is needed as well.
  sim::trace::clear();
  const std::string text = printed([&] { EvgSeqRamDump(eg, 1); });
  EXPECT_EQ(steps(), expected);
  EXPECT_EQ(text,
            "Ram1: Timestamp 00000064 Code 20\n"
            "Ram1: Timestamp 0000044c Code 20\n"
            "Ram1: Timestamp 00000863 Code 20\n");
}

// A software event sent while Evan is on leaves one record waiting.
TEST_F(EvgTraced, EvanRecordIsReadCodeHighLowAndOnlyWhenAvailable) {
  EvgEnable(eg, 1);
  EvgEvanEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvgSendSWEvent(eg, 0x42);
  EvanStruct rec{1, 2, 3};
  EXPECT_EQ(run([&] { EXPECT_EQ(EvgEvanGetEvent(eg, &rec), 0); }),
            (std::vector<Step>{r32(0x0060), r32(0x0064), r32(0x0068), r32(0x006C)}));
  EXPECT_EQ(rec.EventCode, 0x42u);
  // The second call finds no record: it may read only the control word at 0x0060 and has to leave
  // the caller's struct as the first call filled it.
  const EvanStruct taken = rec;
  EXPECT_EQ(run([&] { EXPECT_EQ(EvgEvanGetEvent(eg, &rec), -1); }), std::vector<Step>{r32(0x0060)});
  EXPECT_EQ(rec.EventCode, taken.EventCode);
  EXPECT_EQ(rec.TimestampHigh, taken.TimestampHigh);
  EXPECT_EQ(rec.TimestampLow, taken.TimestampLow);
}

// The reset request, then one look for a waiting record, which is taken
// out only if EVANRST then reads 1.
TEST_F(EvgTraced, EvanResetTakesOutAtMostOneRecord) {
  EvgEnable(eg, 1);
  EvgEvanEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvgSendSWEvent(eg, 0x42);
  const auto got = run([&] { EvgEvanReset(eg); });
  const auto acc = evg_accesses();
  // Guards acc[1] and acc[2] below, the reset write and the read that follows it.
  ASSERT_GE(acc.size(), 3u);
  EXPECT_TRUE(acc[1].value & 0x8);
  std::vector<Step> expected = {r32(0x0060), w32(0x0060), r32(0x0060)};
  // The expected list depends on the bit the simulation really returned, so the test holds whether
  // or not the reset bit still reads as set.
  if (acc[2].value & 0x8) expected.insert(expected.end(), {r32(0x0064), r32(0x0068), r32(0x006C)});
  EXPECT_EQ(got, expected);
}

TEST_F(EvgTraced, RefusedArgumentsMakeNoAccess) {
  // Mostly values one step outside a range, partnered by accepted ones in the first test: AC map
  // 16 is written there and 17 refused here, position 2047 is written and 2048 refused.
  const std::function<void(volatile ZeltEgRegs *)> refused[] = {
      [](auto eg) { EvgSetACMap(eg, 17); },
      [](auto eg) { EvgSetMXCPrescaler(eg, 16, 1); },
      [](auto eg) { EvgSetMXCPrescaler(eg, -1, 1); },
      [](auto eg) { EvgSetMxcTrigMap(eg, 0, 16); },
      [](auto eg) { EvgSetMxcTrigMap(eg, 0, -2); },
      [](auto eg) { EvgSetMxcTrigMap(eg, 16, 0); },
      [](auto eg) { EvgSetTriggerEvent(eg, 8, 0x10, 1); },
      [](auto eg) { EvgSetTriggerEvent(eg, -1, 0x10, 1); },
      [](auto eg) { EvgSetUnivinMap(eg, 16, 0, 0); },
      [](auto eg) { EvgSetUnivinMap(eg, 3, 16, 0); },
      [](auto eg) { EvgSetUnivinMap(eg, 3, 0, 8); },
      [](auto eg) { EvgSetDBusMap(eg, 8, 0); },
      [](auto eg) { EvgSetDBusMap(eg, 0, 4); },
      [](auto eg) { EvgSetUnivOutMap(eg, 32, 0); },
      [](auto eg) { EvgSetUnivOutMap(eg, -1, 0); },
      [](auto eg) { EvgSetSeqRamEvent(eg, 0, 2048, 0, 1); },
      [](auto eg) { EvgSetSeqRamEvent(eg, 2, 0, 0, 1); },
      [](auto eg) { EvgSetSeqRamEvent(eg, 0, 0, 0, 256); },
      [](auto eg) { EvgSeqRamControl(eg, 2, 1, 1, 1, 1, 1); },
      [](auto eg) { EvgSeqRamControl(eg, -1, 1, 1, 1, 1, 1); },
      [](auto eg) { EvgSeqRamSWTrig(eg, 2); },
      [](auto eg) { EvgSeqRamStatus(eg, 2); },
      [](auto eg) { EvgSeqRamDump(eg, -1); },
  };
  // The cases have no names, so the index in the list identifies a failure.
  for (std::size_t i = 0; i < std::size(refused); ++i)
    EXPECT_EQ(run([&] { refused[i](eg); }), std::vector<Step>{}) << "case " << i;
}
