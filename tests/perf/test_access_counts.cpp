// Bus accesses per operation on the simulated boards. On hardware every
// register access costs a bus cycle of about a microsecond, so the number of
// accesses an operation makes is its cost; this table holds each exported
// operation to its count, and fails when an operation has no row.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "printed.h"
#include "zelt_sim.h"

namespace sim = zelt::sim;

namespace {

struct Boards {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
};
using Step = void (*)(Boards &);

struct Row {
  const char *op;  // the operation the call makes
  Step call;
  std::size_t accesses;  // register accesses of that one call
  Step prepare;          // board state the count depends on, or nullptr
};

// A failing row is shown by its operation.
void PrintTo(const Row &row, std::ostream *os) { *os << row.op; }

char buf[2048];
FIFOEvent fe;
EvanStruct evan;

// The row's name and its call come from one place, so they cannot disagree.
#define CALL(op, ...) \
#op, +[](Boards &b) { \
    [[maybe_unused]] volatile ZeltEgRegs *eg = b.eg; \
    [[maybe_unused]] volatile ZeltErRegs *er = b.er; \
    op(__VA_ARGS__); }

// ---- Board states ------------------------------------------------------------

// Both boards come up with their violation flag set.
void evg_violation(Boards &) { sim::set_irq_flag("evg0", 0x00000001); }
void evr_violation(Boards &) { sim::set_irq_flag("evr0", 0x00000001); }
void evg_no_violation(Boards &) { sim::poke32("evg0", 0x008, 0); }
void evr_no_violation(Boards &) { sim::poke32("evr0", 0x008, 0); }
void evg_tx_ready(Boards &b) {
  EvgSetDBufMode(b.eg, 1);
  sim::poke32("evg0", 0x020, sim::peek32("evg0", 0x020) | 0x00100000);  // TXREADY
}
void evr_tx_ready(Boards &b) {
  EvrSetTxDBufMode(b.er, 1);
  sim::poke32("evr0", 0x024, sim::peek32("evr0", 0x024) | 0x00100000);  // TXREADY
}
// Three live entries among the 2048 positions of RAM 0.
void seq_entries(Boards &b) {
  for (int pos : {0, 100, 2047}) EvgSetSeqRamEvent(b.eg, 0, pos, 10u * pos, 0x20);
}
void evan_record(Boards &) { sim::poke32("evg0", 0x060, 0x00000008); }  // EVANRST: one waits
// The receiver saves code 0x7D in its FIFO; n of them arrive.
void fifo_events(Boards &b, int n) {
  EvrSetFIFOEvent(b.er, 0, 0x7D, 1);
  EvrMapRamEnable(b.er, 0, 1);
  EvrEnable(b.er, 1);
  EvrEnableFIFO(b.er, 1);
  for (int i = 0; i < n; ++i) {
    sim::inject_event(0x7D);
    sim::advance(1000);
  }
}
void one_event(Boards &b) { fifo_events(b, 1); }
void three_events(Boards &b) { fifo_events(b, 3); }
void rx_full_buffer(Boards &) { sim::poke32("evr0", 0x020, 0x00005000 | 2048); }  // RXMODE, RXSTOP
void debug_off(Boards &) { erapiDebug = 0; }

// ---- The table -------------------------------------------------------------------

const Row kRows[] = {
    // Generator: data buffer transmitter
    {CALL(EvgGetDBufStatus, eg), 1, nullptr},
    {CALL(EvgSetDBufMode, eg, 1), 2, nullptr},
    {CALL(EvgSendDBuf, eg, buf, 2048), 1 + 512 + 2, evg_tx_ready},
    {CALL(EvgSendDBuf, eg, buf, 16), 1 + 4 + 2, evg_tx_ready},
    {CALL(EvgSendDBuf, eg, buf, 6), 1, evg_tx_ready},
    {CALL(EvgSendDBuf, eg, buf, 16), 1, nullptr},  // mode off
    // Generator: control and software events
    {CALL(EvgEnable, eg, 1), 3, nullptr},
    {CALL(EvgGetEnable, eg), 1, nullptr},
    {CALL(EvgRxEnable, eg, 1), 3, nullptr},
    {CALL(EvgRxGetEnable, eg), 1, nullptr},
    {CALL(EvgGetViolation, eg, 1), 2, evg_violation},
    {CALL(EvgGetViolation, eg, 1), 1, evg_no_violation},
    {CALL(EvgGetViolation, eg, 0), 1, evg_violation},
    {CALL(EvgSWEventEnable, eg, 1), 3, nullptr},
    {CALL(EvgGetSWEventEnable, eg), 1, nullptr},
    {CALL(EvgSendSWEvent, eg, 0x7D), 3, nullptr},
    // Generator: clocking and AC input
    {CALL(EvgSetRFInput, eg, 1, 63), 2, nullptr},
    {CALL(EvgSetFracDiv, eg, 0x0C928166), 2, nullptr},
    {CALL(EvgSetACInput, eg, 1, 0, 255, 1), 2, nullptr},
    {CALL(EvgSetACMap, eg, 16), 1, nullptr},
    {CALL(EvgSetACMap, eg, 17), 0, nullptr},
    {CALL(EvgACDump, eg), 1, nullptr},
    // Generator: MXC counters
    {CALL(EvgSetMXCPrescaler, eg, 15, 0xFFFFFFFF), 1, nullptr},
    {CALL(EvgSetMxcTrigMap, eg, 3, 7), 1, nullptr},
    {CALL(EvgSyncMxc, eg), 2, nullptr},
    {CALL(EvgMXCDump, eg), 8 * 4, nullptr},
    // Generator: trigger events, input and output mapping
    {CALL(EvgSetTriggerEvent, eg, 7, 0x10, 1), 2, nullptr},
    {CALL(EvgSetTriggerEvent, eg, 8, 0x10, 1), 0, nullptr},
    {CALL(EvgTriggerEventDump, eg), 8, nullptr},
    {CALL(EvgSetUnivinMap, eg, 3, 15, 7), 1, nullptr},
    {CALL(EvgUnivinDump, eg), 10 * 2, nullptr},
    {CALL(EvgSetDBusMap, eg, 7, 3), 4, nullptr},
    {CALL(EvgDBusDump, eg), 8, nullptr},
    {CALL(EvgSetUnivOutMap, eg, 31, 0x12345), 1, nullptr},
    // Generator: sequence RAMs
    {CALL(EvgSetSeqRamEvent, eg, 1, 2047, 0xFFFFFFFF, 255), 2, nullptr},
    {CALL(EvgSetSeqRamEvent, eg, 0, 2048, 0, 1), 0, nullptr},
    {CALL(EvgSeqRamControl, eg, 0, 1, 1, 0, 1, 3), 2, nullptr},
    {CALL(EvgSeqRamSWTrig, eg, 1), 2, nullptr},
    {CALL(EvgSeqRamStatus, eg, 0), 1, nullptr},
    {CALL(EvgSeqRamDump, eg, 0), 2048, nullptr},
    {CALL(EvgSeqRamDump, eg, 0), 2048 + 3 * 2, seq_entries},
    // Generator: Evan event capture
    {CALL(EvgEvanEnable, eg, 1), 3, nullptr},
    {CALL(EvgEvanGetEnable, eg), 1, nullptr},
    {CALL(EvgEvanReset, eg), 2 + 1, nullptr},
    {CALL(EvgEvanResetCount, eg), 2, nullptr},
    {CALL(EvgEvanGetEvent, eg, &evan), 1, nullptr},
    {CALL(EvgEvanGetEvent, eg, &evan), 4, evan_record},

    // Receiver: data buffer transmitter
    {CALL(EvrGetTxDBufStatus, er), 1, nullptr},
    {CALL(EvrSetTxDBufMode, er, 1), 2, nullptr},
    {CALL(EvrSendTxDBuf, er, buf, 2048), 1 + 512 + 2, evr_tx_ready},
    {CALL(EvrSendTxDBuf, er, buf, 2052), 1, evr_tx_ready},
    // Receiver: control and status
    {CALL(EvrEnable, er, 1), 3, nullptr},
    {CALL(EvrGetEnable, er), 1, nullptr},
    {CALL(EvrGetViolation, er, 1), 2, evr_violation},
    {CALL(EvrGetViolation, er, 1), 1, evr_no_violation},
    {CALL(EvrEnableEventForwarding, er, 1), 3, nullptr},
    {CALL(EvrGetEventForwarding, er), 1, nullptr},
    {CALL(EvrGetFormFactor, er), 1, nullptr},
    {CALL(EvrSetFracDiv, er, 0x0C928166), 2, nullptr},
    {CALL(EvrGetFracDiv, er), 1, nullptr},
    {CALL(EvrDumpStatus, er), 4, nullptr},
    {CALL(EvrDumpHex, er), 48 * 8 - 1, nullptr},  // FIFOEvent is not read
    // Receiver: event mapping RAM
    {CALL(EvrMapRamEnable, er, 1, 1), 2, nullptr},
    {CALL(EvrMapRamEnable, er, 2, 1), 0, nullptr},
    {CALL(EvrSetPulseMap, er, 0, 0x7D, 0, 1, 2), 6, nullptr},
    {CALL(EvrSetPulseMap, er, 0, 0x7D, 32, 3, -1), 2, nullptr},
    {CALL(EvrSetPulseMap, er, 0, 0, 0, 1, 2), 0, nullptr},
    {CALL(EvrClearPulseMap, er, 1, 255, 31, 31, 31), 6, nullptr},
    {CALL(EvrSetFIFOEvent, er, 0, 0x7D, 1), 2, nullptr},
    {CALL(EvrSetFIFOEvent, er, 0, 256, 1), 0, nullptr},
    {CALL(EvrSetLatchEvent, er, 0, 0x7D, 1), 2, nullptr},
    {CALL(EvrSetLedEvent, er, 1, 1, 1), 2, nullptr},
    {CALL(EvrSetForwardEvent, er, 0, 0x7D, 0), 2, nullptr},
    {CALL(EvrSetFIFOStopEvent, er, 0, 0x7D, 1), 2, nullptr},
    {CALL(EvrDumpMapRam, er, 0), 256 * 4, nullptr},
    {CALL(EvrDumpMapRam, er, 2), 0, nullptr},
    // Receiver: event FIFO and timestamping
    {CALL(EvrClearFIFO, er), 3, nullptr},
    {CALL(EvrEnableFIFO, er, 1), 3, nullptr},
    {CALL(EvrGetFIFOState, er), 1, nullptr},
    {CALL(EvrEnableFIFOStopEvent, er, 1), 3, nullptr},
    {CALL(EvrGetFIFOStopEvent, er), 1, nullptr},
    {CALL(EvrGetFIFOEvent, er, &fe), 1, nullptr},
    {CALL(EvrGetFIFOEvent, er, &fe), 4, one_event},
    {CALL(EvrDumpFIFO, er), 1, nullptr},
    {CALL(EvrDumpFIFO, er), 3 * 4 + 1, three_events},
    {CALL(EvrSetTimestampDivider, er, -1), 2, nullptr},
    {CALL(EvrSetTimestampDBus, er, 1), 3, nullptr},
    {CALL(EvrGetTimestampCounter, er), 1, nullptr},
    {CALL(EvrGetSecondsCounter, er), 1, nullptr},
    {CALL(EvrGetTimestampLatch, er), 1, nullptr},
    {CALL(EvrGetSecondsLatch, er), 1, nullptr},
    // Receiver: pulse generators and prescalers
    {CALL(EvrSetPulseParams, er, 0, 5, 100, 50), 3, debug_off},
    {CALL(EvrSetPulseParams, er, 2, 5, 100, 50), 3 + 1, nullptr},  // read back, success line
    {CALL(EvrSetPulseParams, er, 3, 5, 100, 50), 3, nullptr},      // never read back
    {CALL(EvrSetPulseParams, er, 32, 5, 100, 50), 0, nullptr},
    {CALL(EvrSetPulseProperties, er, 31, 1, 1, 1, 1, 1), 2, nullptr},
    {CALL(EvrDumpPulses, er, 32), 32 * 4, nullptr},
    {CALL(EvrDumpPulses, er, 0), 0, nullptr},
    {CALL(EvrSetPrescaler, er, 63, 100), 2, nullptr},
    // Receiver: output routing
    {CALL(EvrSetFPOutMap, er, 31, 0x3F), 1, nullptr},
    {CALL(EvrSetUnivOutMap, er, 0, 0x3F), 1, nullptr},
    {CALL(EvrSetTBOutMap, er, 63, 0x3F), 1, nullptr},
    {CALL(EvrDumpFPOutMap, er, 32), 32, nullptr},
    {CALL(EvrDumpUnivOutMap, er, 32), 32, nullptr},
    {CALL(EvrDumpTBOutMap, er, 64), 64, nullptr},
    // Receiver: interrupts
    {CALL(EvrIrqEnable, er, 0x00000009), 2, nullptr},
    {CALL(EvrGetIrqFlags, er), 1, nullptr},
    {CALL(EvrClearIrqFlags, er, 0x00000001), 2, nullptr},
    {CALL(EvrSetPulseIrqMap, er, -1), 1, nullptr},
    // Receiver: data buffer reception
    {CALL(EvrSetDBufMode, er, 1), 2, nullptr},
    {CALL(EvrReceiveDBuf, er, 1), 3, nullptr},
    {CALL(EvrGetDBufStatus, er), 1, nullptr},
    {CALL(EvrGetDBuf, er, buf, 2048), 1 + 512, rx_full_buffer},
    {CALL(EvrGetDBuf, er, buf, 2048), 1, nullptr},  // reception off
    // Receiver: input events and diagnostic counters
    {CALL(EvrSetExtEvent, er, 15, 0x40, 1), 3, nullptr},
    {CALL(EvrSetBackEvent, er, 0, 0x40, 1), 3, nullptr},
    {CALL(EvrSetBackDBus, er, 3, 0xA5), 3, nullptr},
    {CALL(EvrSetBackDBus, er, 3, 256), 0, nullptr},
    {CALL(EvrClearDiagCounters, er), 2, nullptr},
    {CALL(EvrEnableDiagCounters, er, 1), 1, nullptr},
    {CALL(EvrGetDiagCounter, er, 31), 1, nullptr},
    // Receiver: universal delay modules
    {CALL(EvrUnivDlyEnable, er, 1, 1), 3, nullptr},
    {CALL(EvrUnivDlySetDelay, er, 0, 709, 419), 1 + 3 * (24 * 3 + 2), nullptr},
    {CALL(EvrUnivDlySetDelay, er, 2, 709, 419), 0, nullptr},
};

// Operations that make no register access at all.
const std::set<std::string> kNoRegisterAccess = {
    "EvgOpen", "EvgClose", "EvrOpen", "EvrClose", "EvrIrqAssignHandler", "EvrIrqHandled"};

// Every operation the public headers declare (the names check_exports.sh
// holds libzelt.so's exports to).
std::set<std::string> declared_operations() {
  std::set<std::string> ops;
  const std::regex decl(R"(\b(Ev[gr][A-Za-z0-9]+)\()");
  for (const char *path : {ZELT_EGAPI_HEADER, ZELT_ERAPI_HEADER}) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator m(s.begin(), s.end(), decl), end; m != end; ++m) ops.insert((*m)[1]);
  }
  return ops;
}

class AccessCount : public ::testing::TestWithParam<Row> {
 protected:
  Boards b{};
  int eg_fd = -1, er_fd = -1;

  void SetUp() override {
    sim::reset(1);
    eg_fd = EvgOpen(&b.eg, sim::evg_path().c_str());
    er_fd = EvrOpen(&b.er, sim::evr_path(0).c_str());
    ASSERT_GE(eg_fd, 0);
    ASSERT_GE(er_fd, 0);
  }
  void TearDown() override {
    erapiDebug = 1;
    if (eg_fd >= 0) EvgClose(eg_fd);
    if (er_fd >= 0) EvrClose(er_fd);
  }
};

TEST_P(AccessCount, IsTheOperationsCount) {
  const Row &row = GetParam();
  if (row.prepare) row.prepare(b);
  sim::trace::clear();
  printed([&] { row.call(b); });  // dumps print; only their accesses count here
  EXPECT_EQ(sim::trace::count(), row.accesses) << row.op;
}

std::string row_name(const testing::TestParamInfo<Row> &info) {
  return std::string(info.param.op) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, AccessCount, testing::ValuesIn(kRows), row_name);

TEST(AccessCountTable, CoversEveryDeclaredOperation) {
  const std::set<std::string> declared = declared_operations();
  std::set<std::string> counted;
  for (const Row &row : kRows) counted.insert(row.op);
  for (const std::string &op : declared)
    EXPECT_TRUE(counted.count(op) || kNoRegisterAccess.count(op)) << op << " has no row";
  for (const std::string &op : counted) EXPECT_TRUE(declared.count(op)) << op << " is not declared";
  EXPECT_GT(declared.size(), 100u);
}

}  // namespace
