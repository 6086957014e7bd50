// Every index, code and size argument of every operation at the edges of its
// range: -1, the first value past the range, INT_MIN, INT_MAX and 0 where 0
// is out of range give the documented result and make no register access
// (a data-buffer send or copy reads its control word first, and only that),
// while the range's own first and last values are accepted. Arguments that
// keep their field when out of range leave the register as it was, and
// print counts beyond a group print the group and no more.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "egbits.h"
#include "erbits.h"
#include "sim/sim_fixture.h"

namespace {

namespace sim = zelt::sim;

struct Regs {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
};
using CallWith = int (*)(Regs &, int v);
using Prepare = void (*)(Regs &);

constexpr int kAnyResult = INT_MIN;  // an accepted call returns a register value

struct Row {
  const char *what;  // operation and argument
  CallWith call;     // the operation with v in that argument, valid values elsewhere
  std::vector<int> bad;
  std::vector<int> good;
  int rejected = -1;                // the documented result of a rejection
  int accepted = 0;                 // ... and of an accepted call, or kAnyResult
  std::uint32_t reads_first = ~0u;  // a register a refusal still reads, if any
  Prepare prepare = nullptr;
};

// The row's call: `v` stands for the argument under test.
#define WITH(...)                                    \
  +[](Regs &r, int v) -> int {                       \
    [[maybe_unused]] volatile ZeltEgRegs *eg = r.eg; \
    [[maybe_unused]] volatile ZeltErRegs *er = r.er; \
    return __VA_ARGS__;                              \
  }
// The same for an operation that returns nothing.
#define WITH_VOID(...)                               \
  +[](Regs &r, int v) -> int {                       \
    [[maybe_unused]] volatile ZeltEgRegs *eg = r.eg; \
    [[maybe_unused]] volatile ZeltErRegs *er = r.er; \
    __VA_ARGS__;                                     \
    return 0;                                        \
  }

const std::vector<int> kIdx2 = {-1, 2, INT_MIN, INT_MAX};
const std::vector<int> kIdx8 = {-1, 8, INT_MIN, INT_MAX};
const std::vector<int> kIdx16 = {-1, 16, INT_MIN, INT_MAX};
const std::vector<int> kIdx32 = {-1, 32, INT_MIN, INT_MAX};
const std::vector<int> kIdx64 = {-1, 64, INT_MIN, INT_MAX};
const std::vector<int> kCode = {-1, 256, INT_MIN, INT_MAX};
const std::vector<int> kMapCode = {0, -1, 256, INT_MIN, INT_MAX};  // code 0 is never mapped
const std::vector<int> kSendSize = {-1, 0, 3, 6, 2049, 2052, -4, INT_MIN, INT_MAX};

char payload[2048];
char received[64];

// Mode on, and the last transfer done: the board shows TXREADY while idle.
void evg_tx_ready(Regs &r) {
  sim::advance(4096);
  EvgSetDBufMode(r.eg, 1);
}
void evr_tx_ready(Regs &r) {
  sim::advance(4096);
  EvrSetTxDBufMode(r.er, 1);
}
void evr_16_received(Regs &) {
  sim::poke32("evr0", offsetof(ZeltErRegs, DataBufControl),
              EVR_DATABUFCONTROL_RXMODE | EVR_DATABUFCONTROL_RXSTOP | 16);
}

const Row kRows[] = {
    // Generator.
    {"EvgSetACMap map", WITH(EvgSetACMap(eg, v)), {17, INT_MAX}, {16, 0, -1, INT_MIN}},
    {"EvgSetMXCPrescaler mxc", WITH(EvgSetMXCPrescaler(eg, v, 1)), kIdx16, {0, 15}},
    {"EvgSetMxcTrigMap mxc", WITH(EvgSetMxcTrigMap(eg, v, 0)), kIdx16, {0, 15}},
    {"EvgSetMxcTrigMap map",
     WITH(EvgSetMxcTrigMap(eg, 0, v)),
     {-2, 16, INT_MIN, INT_MAX},
     {-1, 0, 15}},
    {"EvgSetTriggerEvent trigger", WITH(EvgSetTriggerEvent(eg, v, 1, 1)), kIdx8, {0, 7}},
    {"EvgSetUnivinMap univ", WITH(EvgSetUnivinMap(eg, v, 0, 0)), kIdx16, {0, 15}},
    {"EvgSetUnivinMap trig",
     WITH(EvgSetUnivinMap(eg, 0, v, 0)),
     {16, INT_MAX},
     {15, 0, -1, INT_MIN}},
    {"EvgSetUnivinMap dbus", WITH(EvgSetUnivinMap(eg, 0, 0, v)), {8, INT_MAX}, {7, 0, -1, INT_MIN}},
    {"EvgSetDBusMap dbus", WITH(EvgSetDBusMap(eg, v, 1)), kIdx8, {0, 7}},
    {"EvgSetDBusMap map", WITH(EvgSetDBusMap(eg, 0, v)), {-1, 4, INT_MIN, INT_MAX}, {0, 3}},
    {"EvgSetUnivOutMap output", WITH(EvgSetUnivOutMap(eg, v, 1)), kIdx32, {0, 31}},
    {"EvgSetSeqRamEvent ram", WITH(EvgSetSeqRamEvent(eg, v, 0, 0, 1)), kIdx2, {0, 1}},
    {"EvgSetSeqRamEvent pos",
     WITH(EvgSetSeqRamEvent(eg, 0, v, 0, 1)),
     {-1, 2048, INT_MIN, INT_MAX},
     {0, 2047}},
    {"EvgSetSeqRamEvent code", WITH(EvgSetSeqRamEvent(eg, 0, 0, 0, v)), kCode, {0, 255}},
    {"EvgSeqRamControl ram", WITH(EvgSeqRamControl(eg, v, 2, 2, 2, 0, -1)), kIdx2, {0, 1}},
    {"EvgSeqRamSWTrig trig", WITH(EvgSeqRamSWTrig(eg, v)), kIdx2, {0, 1}},
    {"EvgSeqRamStatus ram", WITH_VOID(EvgSeqRamStatus(eg, v)), kIdx2, {0, 1}, 0},
    {"EvgSeqRamDump ram", WITH_VOID(EvgSeqRamDump(eg, v)), kIdx2, {0, 1}, 0},
    {"EvgSendDBuf size",
     WITH(EvgSendDBuf(eg, payload, v)),
     kSendSize,
     {4, 2048},
     -1,
     kAnyResult,
     offsetof(ZeltEgRegs, DataBufControl),
     evg_tx_ready},

    // Receiver.
    {"EvrSendTxDBuf size",
     WITH(EvrSendTxDBuf(er, payload, v)),
     kSendSize,
     {4, 2048},
     -1,
     kAnyResult,
     offsetof(ZeltErRegs, TxDataBufControl),
     evr_tx_ready},
    {"EvrMapRamEnable ram", WITH(EvrMapRamEnable(er, v, 1)), kIdx2, {0, 1}, -1, kAnyResult},
    {"EvrSetPulseMap ram", WITH(EvrSetPulseMap(er, v, 1, 0, 0, 0)), kIdx2, {0, 1}},
    {"EvrSetPulseMap code", WITH(EvrSetPulseMap(er, 0, v, 0, 0, 0)), kMapCode, {1, 255}},
    {"EvrClearPulseMap ram", WITH(EvrClearPulseMap(er, v, 1, 0, 0, 0)), kIdx2, {0, 1}},
    {"EvrClearPulseMap code", WITH(EvrClearPulseMap(er, 0, v, 0, 0, 0)), kMapCode, {1, 255}},
    {"EvrSetFIFOEvent ram", WITH(EvrSetFIFOEvent(er, v, 1, 1)), kIdx2, {0, 1}},
    {"EvrSetFIFOEvent code", WITH(EvrSetFIFOEvent(er, 0, v, 1)), kMapCode, {1, 255}},
    {"EvrSetLatchEvent ram", WITH(EvrSetLatchEvent(er, v, 1, 1)), kIdx2, {0, 1}},
    {"EvrSetLatchEvent code", WITH(EvrSetLatchEvent(er, 0, v, 1)), kMapCode, {1, 255}},
    {"EvrSetLedEvent ram", WITH(EvrSetLedEvent(er, v, 1, 1)), kIdx2, {0, 1}},
    {"EvrSetLedEvent code", WITH(EvrSetLedEvent(er, 0, v, 1)), kMapCode, {1, 255}},
    {"EvrSetForwardEvent ram", WITH(EvrSetForwardEvent(er, v, 1, 1)), kIdx2, {0, 1}},
    {"EvrSetForwardEvent code", WITH(EvrSetForwardEvent(er, 0, v, 1)), kMapCode, {1, 255}},
    {"EvrSetFIFOStopEvent ram", WITH(EvrSetFIFOStopEvent(er, v, 1, 1)), kIdx2, {0, 1}},
    {"EvrSetFIFOStopEvent code", WITH(EvrSetFIFOStopEvent(er, 0, v, 1)), kMapCode, {1, 255}},
    {"EvrDumpMapRam ram", WITH(EvrDumpMapRam(er, v)), kIdx2, {0, 1}},
    {"EvrSetPulseParams pulse", WITH(EvrSetPulseParams(er, v, 0, 1, 1)), kIdx32, {0, 31}},
    {"EvrSetPulseProperties pulse",
     WITH(EvrSetPulseProperties(er, v, 0, 0, 0, 1, 1)),
     kIdx32,
     {0, 31}},
    {"EvrSetPrescaler presc", WITH(EvrSetPrescaler(er, v, 7)), kIdx64, {0, 63}, -1, 7},
    {"EvrSetFPOutMap output", WITH(EvrSetFPOutMap(er, v, 1)), kIdx32, {0, 31}},
    {"EvrSetUnivOutMap output", WITH(EvrSetUnivOutMap(er, v, 1)), kIdx32, {0, 31}},
    {"EvrSetTBOutMap output", WITH(EvrSetTBOutMap(er, v, 1)), kIdx64, {0, 63}},
    {"EvrGetDBuf size",
     WITH(EvrGetDBuf(er, received, v)),
     {15, 0, -1, INT_MIN},
     {16, INT_MAX},
     -1,
     16,
     offsetof(ZeltErRegs, DataBufControl),
     evr_16_received},
    {"EvrSetExtEvent ttlin", WITH(EvrSetExtEvent(er, v, 1, 1)), kIdx16, {0, 15}},
    {"EvrSetBackEvent ttlin", WITH(EvrSetBackEvent(er, v, 1, 1)), kIdx16, {0, 15}},
    {"EvrSetBackDBus ttlin", WITH(EvrSetBackDBus(er, v, 1)), kIdx16, {0, 15}},
    {"EvrSetBackDBus dbus", WITH(EvrSetBackDBus(er, 0, v)), {-1, 256, INT_MIN, INT_MAX}, {0, 255}},
    // A counter number the board does not have reads as 0.
    {"EvrGetDiagCounter idx",
     WITH(static_cast<int>(EvrGetDiagCounter(er, v))),
     kIdx32,
     {0, 31},
     0,
     kAnyResult},
    {"EvrUnivDlyEnable dlymod", WITH(EvrUnivDlyEnable(er, v, 1)), kIdx2, {0, 1}},
    {"EvrUnivDlySetDelay dlymod", WITH(EvrUnivDlySetDelay(er, v, 1, 2)), kIdx2, {0, 1}},
};

class BadArguments : public simt::Boards {
 protected:
  // The call's result, what it printed and what the boards saw.
  int run(const Row &row, int v, std::string &printed) {
    Regs r{eg, er};
    if (row.prepare) row.prepare(r);
    sim::trace::clear();
    testing::internal::CaptureStdout();
    const int result = row.call(r, v);
    printed = testing::internal::GetCapturedStdout();
    return result;
  }
};

TEST_F(BadArguments, RejectedWithTheDocumentedResultAndNoAccess) {
  for (const Row &row : kRows) {
    for (int v : row.bad) {
      SCOPED_TRACE(std::string(row.what) + " = " + std::to_string(v));
      std::string printed;
      EXPECT_EQ(run(row, v, printed), row.rejected);
      EXPECT_EQ(printed, "");
      const std::vector<sim::Access> seen = sim::trace::list();
      if (row.reads_first == ~0u) {
        EXPECT_TRUE(seen.empty()) << seen.size() << " accesses, the first "
                                  << sim::trace::line(seen[0]);
      } else {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].dir, sim::Dir::Read);
        EXPECT_EQ(seen[0].offset, row.reads_first);
      }
    }
  }
}

TEST_F(BadArguments, TheRangesOwnEdgesAreAccepted) {
  erapiDebug = 0;
  for (const Row &row : kRows) {
    for (int v : row.good) {
      SCOPED_TRACE(std::string(row.what) + " = " + std::to_string(v));
      std::string printed;
      const int result = run(row, v, printed);
      if (row.accepted != kAnyResult) {
        EXPECT_EQ(result, row.accepted);
      }
      EXPECT_GT(sim::trace::count(), row.reads_first == ~0u ? 0u : 1u);
    }
  }
}

// Value arguments that keep their field when out of range: the register is
// written back as it was, and the call succeeds.
struct Keep {
  const char *what;
  CallWith call;
  std::vector<int> values;
  const char *board;
  std::uint32_t offset;
  std::uint32_t held;  // the register's contents before the call
};

const Keep kKeeps[] = {
    {"EvgSetTriggerEvent code", WITH(EvgSetTriggerEvent(eg, 0, v, 2)), kCode, "evg0",
     offsetof(ZeltEgRegs, EventTrigger), 0x000001A5},
    {"EvgSetRFInput div",
     WITH(EvgSetRFInput(eg, 2, v)),
     {-1, 64, INT_MIN, INT_MAX},
     "evg0",
     offsetof(ZeltEgRegs, ClockControl),
     0x012A0000},
    {"EvgSetACInput div",
     WITH(EvgSetACInput(eg, 2, 2, v, 0)),
     {0, -1, 256, INT_MIN, INT_MAX},
     "evg0",
     offsetof(ZeltEgRegs, ACControl),
     0x00030A05},
    {"EvgSetACInput delay",
     WITH(EvgSetACInput(eg, 2, 2, 0, v)),
     {0, -1, 256, INT_MIN, INT_MAX},
     "evg0",
     offsetof(ZeltEgRegs, ACControl),
     0x00030A05},
    {"EvgSeqRamControl trigsel",
     WITH(EvgSeqRamControl(eg, 0, 2, 2, 2, 0, v)),
     {-1, 32, INT_MIN, INT_MAX},
     "evg0",
     offsetof(ZeltEgRegs, SeqRamControl),
     0x00180005},
    {"EvrSetExtEvent code", WITH(EvrSetExtEvent(er, 0, v, 1)), kCode, "evr0",
     offsetof(ZeltErRegs, FPInMap), 0x01004011},
    {"EvrSetBackEvent code", WITH(EvrSetBackEvent(er, 0, v, 1)), kCode, "evr0",
     offsetof(ZeltErRegs, FPInMap), 0x02004011},
};

TEST_F(BadArguments, OutOfRangeValuesKeepTheirField) {
  for (const Keep &k : kKeeps) {
    for (int v : k.values) {
      SCOPED_TRACE(std::string(k.what) + " = " + std::to_string(v));
      sim::poke32(k.board, k.offset, k.held);
      Regs r{eg, er};
      EXPECT_EQ(k.call(r, v), 0);
      EXPECT_EQ(sim::peek32(k.board, k.offset), k.held);
    }
  }
}

// A pulse word whose generator number is not 0..31 is neither read nor
// written, and the call still succeeds.
TEST_F(BadArguments, PulseMapWordsOutOfRangeAreNotTouched) {
  for (int v : kIdx32) {
    SCOPED_TRACE(v);
    for (auto edit : {EvrSetPulseMap, EvrClearPulseMap}) {
      sim::trace::clear();
      EXPECT_EQ(edit(er, 0, 1, v, v, v), 0);
      EXPECT_EQ(sim::trace::count(), 0u);
    }
  }
}

// Print counts: none for 0 or less, the whole group beyond its size.
struct Count {
  const char *what;
  CallWith call;
  std::uint32_t first, last;  // the group's offsets
  std::size_t lines;
};

const Count kCounts[] = {
    {"EvrDumpPulses", WITH_VOID(EvrDumpPulses(er, v)), offsetof(ZeltErRegs, Pulse), 0x3FF, 32},
    {"EvrDumpFPOutMap", WITH_VOID(EvrDumpFPOutMap(er, v)), offsetof(ZeltErRegs, FPOutMap), 0x43F,
     32},
    {"EvrDumpUnivOutMap", WITH_VOID(EvrDumpUnivOutMap(er, v)), offsetof(ZeltErRegs, UnivOutMap),
     0x47F, 32},
    {"EvrDumpTBOutMap", WITH_VOID(EvrDumpTBOutMap(er, v)), offsetof(ZeltErRegs, TBOutMap), 0x4FF,
     64},
};

TEST_F(BadArguments, PrintCountsStayWithinTheGroup) {
  for (const Count &c : kCounts) {
    Regs r{eg, er};
    for (int v : {0, -1, INT_MIN}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v));
      sim::trace::clear();
      testing::internal::CaptureStdout();
      c.call(r, v);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(sim::trace::count(), 0u);
    }
    for (int v : {static_cast<int>(c.lines) + 1, INT_MAX}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v));
      sim::trace::clear();
      testing::internal::CaptureStdout();
      c.call(r, v);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), c.lines);
      for (const sim::Access &a : sim::trace::list())
        EXPECT_TRUE(a.offset >= c.first && a.offset <= c.last) << sim::trace::line(a);
    }
  }
}

}  // namespace
