// The receiver operations' register accesses on the simulated board: order,
// width and value of every access, and none for a rejected argument.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "erapi.h"
#include "printed.h"
#include "zelt_sim.h"

namespace sim = zelt::sim;

namespace {

// The simulator's name for receiver 0, used both to pick its accesses out of the trace and to poke
// its registers.
const std::string kBoard = "evr0";

// "R32 0008" or, with its value, "W32 0004=00000208".
std::string show(const sim::Access &a, bool value) {
  // The longest text, such as "W32 0004=00000208", takes 17 characters and its terminator. The
  // width is in bits, and the value is always padded to eight digits, even for a halfword.
  char s[32];
  if (value)
    std::snprintf(s, sizeof s, "%c%u %04x=%08x", static_cast<char>(a.dir), a.width, a.offset,
                  a.value);
  else
    std::snprintf(s, sizeof s, "%c%u %04x", static_cast<char>(a.dir), a.width, a.offset);
  return s;
}

// Each test starts from a reset simulator with receiver 0 open and an empty trace, runs one
// library call, and compares taken() with the expected accesses. Because taken() empties the
// trace, successive checks in a test each see only their own call.
class EvrTraced : public ::testing::Test {
 protected:
  volatile ZeltErRegs *er = nullptr;
  int fd = -1;

  void SetUp() override {
    sim::reset();
    fd = EvrOpen(&er, sim::evr_path(0).c_str());
    ASSERT_GE(fd, 0);
    // Opening the board may touch registers; those accesses must not count towards the first
    // check.
    sim::trace::clear();
  }
  void TearDown() override {
    erapiDebug = 1;
    // TearDown runs even when the assertion in SetUp has failed, so there may be no descriptor to
    // close.
    if (fd >= 0) EvrClose(fd);
  }

  // Copies the trace without clearing it. A test that needs single values calls this first and
  // taken() afterwards, since taken() would leave nothing to copy.
  std::vector<sim::Access> accesses() {
    std::vector<sim::Access> out;
    for (const sim::Access &a : sim::trace::list())
      if (a.board == kBoard) out.push_back(a);
    return out;
  }
  // The accesses since the last call, shown without or with their values.
  std::vector<std::string> taken(bool values = false) {
    std::vector<std::string> out;
    for (const sim::Access &a : accesses()) out.push_back(show(a, values));
    // This empties the trace for every board, not just for evr0.
    sim::trace::clear();
    return out;
  }

  // Maps code to the FIFO and starts it; then the code arrives n times.
  void queue_events(int code, int n) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with an empty FIFO and fails at its own checks.
    ASSERT_EQ(EvrSetFIFOEvent(er, 0, code, 1), 0);
    EvrMapRamEnable(er, 0, 1);
    EvrEnable(er, 1);
    EvrEnableFIFO(er, 1);
    for (int i = 0; i < n; ++i) {
      sim::inject_event(static_cast<std::uint8_t>(code));
      sim::advance(1000);
    }
    // Drops the set-up accesses, so that the next check begins with the first read of the FIFO.
    sim::trace::clear();
  }
};

using Strings = std::vector<std::string>;

}  // namespace

// The arguments lie just outside each range: event codes 0, 256 and -1, map RAM 2, pulse 32,
// prescaler 64. The dumps return nothing, so for them the empty trace is the whole check.
TEST_F(EvrTraced, RejectedArgumentsMakeNoAccess) {
  printed([&] {
    EXPECT_EQ(EvrMapRamEnable(er, 2, 1), -1);
    EXPECT_EQ(EvrSetPulseMap(er, 0, 0, 1, 1, 1), -1);
    EXPECT_EQ(EvrClearPulseMap(er, -1, 5, 1, 1, 1), -1);
    EXPECT_EQ(EvrSetFIFOEvent(er, 0, 256, 1), -1);
    EXPECT_EQ(EvrSetLatchEvent(er, 0, -1, 1), -1);
    EXPECT_EQ(EvrSetLedEvent(er, 2, 1, 1), -1);
    EXPECT_EQ(EvrSetForwardEvent(er, 0, 0, 1), -1);
    EXPECT_EQ(EvrSetFIFOStopEvent(er, 1, 300, 1), -1);
    EXPECT_EQ(EvrDumpMapRam(er, -1), -1);
    EXPECT_EQ(EvrSetPulseParams(er, 32, 1, 1, 1), -1);
    EXPECT_EQ(EvrSetPulseProperties(er, -1, 1, 1, 1, 1, 1), -1);
    EXPECT_EQ(EvrSetPrescaler(er, 64, 1), -1);
    EvrDumpPulses(er, 0);
    EXPECT_EQ(EvrSetFPOutMap(er, 32, 1), -1);
    EXPECT_EQ(EvrSetUnivOutMap(er, -1, 1), -1);
    EXPECT_EQ(EvrSetTBOutMap(er, 64, 1), -1);
    EvrDumpFPOutMap(er, -5);
    EvrDumpUnivOutMap(er, 0);
    EvrDumpTBOutMap(er, 0);
    EXPECT_EQ(EvrSetExtEvent(er, 16, 1, 1), -1);
    EXPECT_EQ(EvrSetBackEvent(er, -1, 1, 1), -1);
    EXPECT_EQ(EvrSetBackDBus(er, 0, 256), -1);
    EXPECT_EQ(EvrSetBackDBus(er, 16, 1), -1);
    // A bad counter index yields 0, which a caller cannot tell from a counter that stands at 0.
    EXPECT_EQ(EvrGetDiagCounter(er, 32), 0u);
    EXPECT_EQ(EvrGetDiagCounter(er, -1), 0u);
    EXPECT_EQ(EvrUnivDlyEnable(er, 2, 1), -1);
    EXPECT_EQ(EvrUnivDlySetDelay(er, -1, 1, 1), -1);
  });
  EXPECT_EQ(taken(), Strings{});
}

TEST_F(EvrTraced, MapRamEditorsReadAndWriteOnlyTheirWords) {
  // Map RAM 1 starts at 0x5000 with 16 bytes per code, so code 0x7D lies at 0x57d0 and its set
  // word at +8. Setting bit 3 turns 1 into 9. The outputs -1 and 40 have no bit in a 32-bit word,
  // and their words are not even read.
  sim::poke32(kBoard, 0x57d8, 0x00000001);
  EXPECT_EQ(EvrSetPulseMap(er, 1, 0x7D, -1, 3, 40), 0);  // trig and clear skipped
  EXPECT_EQ(taken(true), (Strings{"R32 57d8=00000001", "W32 57d8=00000009"}));
  EXPECT_EQ(EvrClearPulseMap(er, 0, 1, 0, 1, 2), 0);
  // In RAM 0 code 1 starts at 0x4010. Its trigger, set and clear words at +4, +8 and +c are each
  // read and written back in turn.
  EXPECT_EQ(taken(),
            (Strings{"R32 4014", "W32 4014", "R32 4018", "W32 4018", "R32 401c", "W32 401c"}));
  EXPECT_EQ(EvrSetPulseMap(er, 0, 1, -1, -1, -1), 0);
  EXPECT_EQ(taken(), Strings{});
  // Code 255 is the last one: 0x5000 + 255 * 16 = 0x5ff0. The latch event is bit 30 of the first
  // word, and the bits already there must survive.
  sim::poke32(kBoard, 0x5ff0, 0x80000001);
  EXPECT_EQ(EvrSetLatchEvent(er, 1, 255, 1), 0);
  EXPECT_EQ(taken(true), (Strings{"R32 5ff0=80000001", "W32 5ff0=c0000001"}));
  // Both bits are checked in the returned value, yet the trace has no read after the write.
  EXPECT_EQ(EvrMapRamEnable(er, 1, 1) & 0x300, 0x300);
  EXPECT_EQ(taken(), (Strings{"R32 0004", "W32 0004"}));
}

TEST_F(EvrTraced, MapRamDumpReadsFourWordsPerCode) {
  printed([&] { EXPECT_EQ(EvrDumpMapRam(er, 1), 0); });
  const std::vector<sim::Access> a = accesses();
  // All 256 codes are read, code 0 included, although the editors reject it. The offsets rise
  // without a gap from 0x5000 to 0x5ffc.
  ASSERT_EQ(a.size(), 256u * 4);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].dir, sim::Dir::Read);
    EXPECT_EQ(a[i].width, 32u);
    EXPECT_EQ(a[i].offset, 0x5000 + 4 * i) << i;
  }
}

TEST_F(EvrTraced, FifoEventIsReadCodeFirst) {
  // The nonzero start values make it visible if a call on an empty FIFO overwrites the caller's
  // record.
  FIFOEvent fe{1, 2, 3};
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);  // empty: only the flag is read
  EXPECT_EQ(taken(), Strings{"R32 0008"});
  EXPECT_EQ(fe.TimestampHigh, 1u);

  queue_events(0x7D, 1);
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  // After the flag read at index 0 come the code, the high and the low timestamp word, so a[1] to
  // a[3] are the values the record must hold.
  const std::vector<sim::Access> a = accesses();
  ASSERT_EQ(taken(), (Strings{"R32 0008", "R32 0078", "R32 0070", "R32 0074"}));
  EXPECT_EQ(fe.EventCode, 0x7Du);
  EXPECT_EQ(fe.EventCode, a[1].value);
  EXPECT_EQ(fe.TimestampHigh, a[2].value);
  EXPECT_EQ(fe.TimestampLow, a[3].value);
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);
}

TEST_F(EvrTraced, FifoDumpDrainsInOrder) {
  queue_events(0x2A, 3);
  std::string out = printed([&] { EXPECT_EQ(EvrDumpFIFO(er), 0); });
  const std::vector<sim::Access> a = accesses();
  // Three records of four reads, then the flag read that finds it empty.
  ASSERT_EQ(a.size(), 13u);
  std::string expect;
  for (int r = 0; r < 3; ++r) {
    char line[64];
    // The expected line is built from the values that were actually read, so the test need not
    // know the timestamps. Each record takes four trace entries, of which the first is the flag
    // read.
    std::snprintf(line, sizeof line, "Code %08x, %08x:%08x\n", a[4 * r + 1].value,
                  a[4 * r + 2].value, a[4 * r + 3].value);
    expect += line;
    EXPECT_EQ(a[4 * r + 1].value, 0x2Au);
  }
  EXPECT_EQ(out, expect);
  EXPECT_EQ(out.substr(0, 15), "Code 0000002a, ");
  FIFOEvent fe;
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);
}

TEST_F(EvrTraced, FifoAndTimestampControlSequences) {
  EvrClearFIFO(er);
  // The control register is read, changed and written, then read once more. That last read is part
  // of the expected sequence, so dropping it would fail here.
  EXPECT_EQ(taken(), (Strings{"R32 0004", "W32 0004", "R32 0004"}));
  EvrEnableFIFO(er, 0);
  const std::vector<sim::Access> a = accesses();
  ASSERT_EQ(taken(), (Strings{"R32 0004", "W32 0004", "R32 0000"}));
  // Disabling sets bit 0x20 and leaves bit 0x40 as it was read. The closing read goes to 0x0000
  // here, not back to the control register.
  EXPECT_EQ(a[1].value & 0x60, (a[0].value & 0x40) | 0x20);
  EvrEnableFIFOStopEvent(er, 1);
  EXPECT_EQ(taken(), (Strings{"R32 0004", "W32 0004", "R32 0004"}));
  EvrSetTimestampDBus(er, 1);
  EXPECT_EQ(taken(), (Strings{"R32 0004", "W32 0004", "R32 0004"}));
  EvrSetTimestampDivider(er, -2);
  // Only the first access is pinned down: the divider is written without a prior read, and -2 goes
  // out as its unsigned bit pattern.
  EXPECT_EQ(taken(true).at(0), "W32 0040=fffffffe");
  EvrGetSecondsLatch(er);
  EXPECT_EQ(taken(), Strings{"R32 0068"});
}

TEST_F(EvrTraced, PulseParamsReadBackOnlyWhileDebugging) {
  // The read-back depends on the debug switch and on a pulse below 3, but not on the prescaler.
  // With a prescaler of 0 the register is still read and just the message is missing. Pulse 2
  // begins at 0x220, which puts its prescaler at 0x224.
  const struct {
    unsigned debug;
    int pulse;
    unsigned presc;
    Strings seq;
  } cases[] = {
      {1, 2, 5, {"W32 0224", "W32 0228", "W32 022c", "R32 0224"}},
      {1, 0, 0, {"W32 0204", "W32 0208", "W32 020c", "R32 0204"}},
      {1, 3, 5, {"W32 0234", "W32 0238", "W32 023c"}},
      {0, 2, 5, {"W32 0224", "W32 0228", "W32 022c"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "debug " << c.debug << " pulse " << c.pulse);
    erapiDebug = c.debug;
    std::string out = printed([&] { EXPECT_EQ(EvrSetPulseParams(er, c.pulse, c.presc, 7, 9), 0); });
    EXPECT_EQ(taken(), c.seq);
    if (c.seq.size() == 4 && c.presc)
      EXPECT_EQ(out, "EvrSetPulseParams Pulse 2: Success! prescaler is now 5\n");
    else
      EXPECT_EQ(out, "");
  }
}

TEST_F(EvrTraced, PulseEditorsAndDumpAccesses) {
  EXPECT_EQ(EvrSetPulseProperties(er, 31, 1, 2, 0, -1, 1), 0);
  // Five properties are applied in a single read and a single write, so the generator never shows
  // a half-changed setting.
  EXPECT_EQ(taken(), (Strings{"R32 03f0", "W32 03f0"}));
  EXPECT_EQ(EvrSetPrescaler(er, 63, 10), 10);
  EXPECT_EQ(taken(), (Strings{"W32 01fc", "R32 01fc"}));
  printed([&] { EvrDumpPulses(er, 2); });
  // Each generator is read from its highest register down: width, delay, prescaler, control.
  EXPECT_EQ(taken(), (Strings{"R32 020c", "R32 0208", "R32 0204", "R32 0200", "R32 021c",
                              "R32 0218", "R32 0214", "R32 0210"}));
}

TEST_F(EvrTraced, OutputMapsAreHalfwords) {
  EXPECT_EQ(EvrSetUnivOutMap(er, 0, 0x12345), 0);
  // A single 16-bit write with no read before it; a 32-bit access would also cover the
  // neighbouring output's entry.
  EXPECT_EQ(taken(true), Strings{"W16 0440=00002345"});
  EXPECT_EQ(EvrSetTBOutMap(er, 63, -1), 0);
  EXPECT_EQ(taken(true), Strings{"W16 04fe=0000ffff"});
  EXPECT_EQ(printed([&] { EvrDumpFPOutMap(er, 2); }).substr(0, 9), "FPOut[0] ");
  EXPECT_EQ(taken(), (Strings{"R16 0400", "R16 0402"}));
}

TEST_F(EvrTraced, InterruptRegisterSequences) {
  const int shown = EvrIrqEnable(er, 0x28);
  const std::vector<sim::Access> a = accesses();
  EXPECT_EQ(taken(), (Strings{"W32 000c", "R32 000c"}));
  EXPECT_EQ(a[0].value, 0x28u);
  // The return value is what the register shows after the write, not the argument handed in.
  EXPECT_EQ(static_cast<std::uint32_t>(shown), a[1].value);
  EXPECT_EQ(EvrSetPulseIrqMap(er, -1), 0);
  EXPECT_EQ(taken(true), Strings{"W32 0010=ffffffff"});
  // Writing a 1 clears that flag and a 0 leaves it alone: from 5, writing 1 leaves 4. The mask
  // below keeps other flags out of the comparison.
  sim::set_irq_flag(kBoard, 0x00000005);  // HB and VIO
  sim::trace::clear();
  const int left = EvrClearIrqFlags(er, 0x00000001);
  EXPECT_EQ(taken(true).at(0), "W32 0008=00000001");
  EXPECT_EQ(left & 0x5, 0x4);  // VIO cleared, HB left
}

TEST_F(EvrTraced, DataBufferCopyUsesWholeWordsUpToTheReceivedSize) {
  // Word w holds the bytes 4w+1 to 4w+4, highest byte first: 0x01020304, then 0x05060708. Every
  // byte thus tells its own position in the buffer.
  for (int w = 0; w < 4; ++w) sim::poke32(kBoard, 0x800 + 4 * w, 0x01020304 + 0x04040404 * w);
  // The low bits of the status give the received size, here 5. Two whole words are read for it,
  // but just five bytes may reach dst, so the 0x55 filling after them must stay.
  sim::poke32(kBoard, 0x020, 0x00005005);
  char dst[8];
  std::memset(dst, 0x55, sizeof dst);
  EXPECT_EQ(EvrGetDBuf(er, dst, 8), 5);
  EXPECT_EQ(taken(), (Strings{"R32 0020", "R32 0800", "R32 0804"}));
  const char expect[8] = {1, 2, 3, 4, 5, 0x55, 0x55, 0x55};  // byte k is byte k
  EXPECT_EQ(std::memcmp(dst, expect, 8), 0);

  sim::poke32(kBoard, 0x020, 0x00005010);
  EXPECT_EQ(EvrGetDBuf(er, dst, 8), -1);  // too small: status only
  EXPECT_EQ(taken(), Strings{"R32 0020"});
  sim::poke32(kBoard, 0x020, 0x00005000);
  // An empty buffer is a success with size 0, even when dst has no room, and no data word is read.
  EXPECT_EQ(EvrGetDBuf(er, dst, 0), 0);
  EXPECT_EQ(taken(), Strings{"R32 0020"});
  EvrReceiveDBuf(er, 1);
  EXPECT_EQ(taken(), (Strings{"R32 0020", "W32 0020", "R32 0020"}));
  EvrSetDBufMode(er, 1);
  EXPECT_EQ(taken(true).at(0), "W32 0020=00001000");
}

TEST_F(EvrTraced, InputsAndDiagnosticCounters) {
  EXPECT_EQ(EvrSetBackEvent(er, 15, 0x40, 1), 0);
  EXPECT_EQ(taken(), (Strings{"R32 053c", "W32 053c", "R32 053c"}));
  EXPECT_EQ(EvrSetBackDBus(er, 0, 0xA5), 0);
  EXPECT_EQ(taken(), (Strings{"R32 0500", "W32 0500", "R32 0500"}));
  EvrClearDiagCounters(er);
  // Clearing is a pulse: all ones, then zero. The second write is needed in the sequence, as the
  // first one alone would leave the bits set.
  EXPECT_EQ(taken(true), (Strings{"W32 1008=ffffffff", "W32 1008=00000000"}));
  EvrEnableDiagCounters(er, 3);
  // The argument 3 is not written as a mask; it turns on all 32 counters.
  EXPECT_EQ(taken(true), Strings{"W32 1004=ffffffff"});
  EvrGetDiagCounter(er, 31);
  EXPECT_EQ(taken(), Strings{"R32 10fc"});
}

namespace {

// Splits one delay load into its frames: returns the three shift words and
// checks the clocking of every bit and the latch pulses.
struct Load {
  // Each word collects the 24 bits of one frame, first bit highest. well_formed starts true and
  // can only be cleared, so a single bad step anywhere in the load is remembered.
  std::uint32_t words[3] = {};
  bool well_formed = true;
};

// Each module has four bits of the register: data, shift clock and latch clock are the lowest
// three, so module 1 uses bits 4 to 6. base is the register with those lines low. The caller must
// have checked that there are 223 accesses, because the indexes run up to 222.
Load decode(const std::vector<sim::Access> &a, std::uint32_t base, int mod) {
  const std::uint32_t din = 1u << (4 * mod), sclk = din << 1, lclk = din << 2;
  Load l;
  std::size_t i = 1;  // after the read
  for (int f = 0; f < 3; ++f) {
    // A bit takes three writes: data set up, the same with the clock high, the same with the clock
    // low. Data must not change while the clock is high.
    for (int bit = 0; bit < 24; ++bit, i += 3) {
      const std::uint32_t v = a[i].value;
      l.well_formed &=
          (v == base || v == (base | din)) && a[i + 1].value == (v | sclk) && a[i + 2].value == v;
      l.words[f] = l.words[f] << 1 | (v == (base | din));
    }
    // After 24 bits the latch line goes up and down once, with data and clock low. A frame is
    // therefore 72 + 2 = 74 writes, and three frames make 222.
    l.well_formed &= a[i].value == (base | lclk) && a[i + 1].value == base;
    i += 2;
  }
  return l;
}

}  // namespace

TEST_F(EvrTraced, DelayLoadIsOneReadAnd222Writes) {
  sim::poke32(kBoard, 0x098, 0x00000000);
  EXPECT_EQ(EvrUnivDlySetDelay(er, 0, 709, 419), 0);
  const std::vector<sim::Access> a = accesses();
  ASSERT_EQ(a.size(), 223u);
  EXPECT_EQ(show(a[0], false), "R32 0098");
  for (std::size_t i = 1; i < a.size(); ++i) ASSERT_EQ(show(a[i], false), "W32 0098") << i;
  // The worked example: first bit 1, second bit 0, then the latch pulse.
  EXPECT_EQ(a[1].value, 0x1u);
  EXPECT_EQ(a[2].value, 0x3u);
  EXPECT_EQ(a[3].value, 0x1u);
  EXPECT_EQ(a[4].value, 0x0u);
  EXPECT_EQ(a[5].value, 0x2u);
  EXPECT_EQ(a[6].value, 0x0u);
  // The first latch pulse follows the opening read and 72 bit writes, hence index 73.
  EXPECT_EQ(a[73].value, 0x4u);
  EXPECT_EQ(a[74].value, 0x0u);
  const Load l = decode(a, 0, 0);
  EXPECT_TRUE(l.well_formed);
  // 709 is 0x2C5 and 419 is 0x1A3. The top byte is the low byte of the second delay, A3; then come
  // the low four bits of the first, 5, the second's top two bits, 1, and the first's upper six
  // bits, 2C. The middle frame differs only by 0x000880.
  EXPECT_EQ(l.words[0], 0xA3512Cu);
  EXPECT_EQ(l.words[1], 0xA359ACu);
  EXPECT_EQ(l.words[2], 0xA3512Cu);
}

TEST_F(EvrTraced, DelayShiftWords) {
  // base is out_before with the three serial lines of both modules low, that is, with 0x77
  // cleared: 0xF7 gives 0x80. In the last row 0x400 and 0xC00 have no bits among the low ten, so
  // both delays are sent as 0.
  const struct {
    int mod;
    std::uint32_t out_before, base;
    unsigned dly0, dly1;
    std::uint32_t word, second;
  } cases[] = {
      {1, 0x000000F7, 0x00000080, 709, 419, 0xA3512C, 0xA359AC},
      {0, 0x000003FF, 0x00000388, 0x3FF, 0, 0x00F03F, 0x00F8BF},
      {1, 0xFFFFFFFF, 0xFFFFFF88, 0, 0x3FF, 0xFF0300, 0xFF0B80},
      {0, 0x00000000, 0x00000000, 0x400, 0xC00, 0x000000, 0x000880},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "module " << c.mod << " dly0 " << c.dly0 << " dly1 " << c.dly1);
    sim::poke32(kBoard, 0x098, c.out_before);
    // The poke and the previous load must not remain in the trace, as decode expects the register
    // read at index 0.
    sim::trace::clear();
    EXPECT_EQ(EvrUnivDlySetDelay(er, c.mod, c.dly0, c.dly1), 0);
    const std::vector<sim::Access> a = accesses();
    ASSERT_EQ(a.size(), 223u);
    const Load l = decode(a, c.base, c.mod);
    EXPECT_TRUE(l.well_formed);
    EXPECT_EQ(l.words[0], c.word);
    EXPECT_EQ(l.words[1], c.second);
    EXPECT_EQ(l.words[2], c.word);
  }
}

TEST_F(EvrTraced, DelayEnableWritesDirectionThenOutput) {
  sim::poke32(kBoard, 0x098, 0x12345677);
  EXPECT_EQ(EvrUnivDlyEnable(er, 1, 0), 0);
  // Disabling module 1 raises bit 7, so 0x77 becomes 0xF7 and the rest of the output word is kept.
  // The direction register is written whole, without being read.
  EXPECT_EQ(taken(true), (Strings{"W32 0090=000000ff", "R32 0098=12345677", "W32 0098=123456f7"}));
}
