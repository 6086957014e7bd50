// Input mapping words and the diagnostic counters, on a block in memory.
#include "evr_block.h"
#include "partial_page.h"

namespace {

// Exercises the per-input mapping words and the diagnostic counters. Each mapping word packs an
// external event code in bits 0 to 7, a backward event code in bits 8 to 15, a DBus mask in bits
// 16 to 23 and two enables at bits 24 and 25. The tests check that an editor changes its own
// fields only, that bad indexes change nothing, and that a word which reads back differently is
// reported.
constexpr std::size_t fpin(int n) { return 0x500 + 4 * n; }
constexpr std::size_t DIAGCE = 0x1004, DIAGRESET = 0x1008;
constexpr std::size_t diag(int n) { return 0x1080 + 4 * n; }

class EvrInputs : public EvrBlock {};

}  // namespace

TEST_F(EvrInputs, BadInputOrDBusTouchesNothing) {
  b.fill();
  const auto before = b.snapshot();
  for (int t : {16, -1}) {
    EXPECT_EQ(EvrSetExtEvent(er, t, 1, 1), -1);
    EXPECT_EQ(EvrSetBackEvent(er, t, 1, 1), -1);
    EXPECT_EQ(EvrSetBackDBus(er, t, 1), -1);
  }
  for (int d : {256, -1}) EXPECT_EQ(EvrSetBackDBus(er, 0, d), -1);
  // The counter getter is unsigned and answers a bad index with 0, not with -1 as the editors do.
  for (int i : {32, -1}) EXPECT_EQ(EvrGetDiagCounter(er, i), 0u);
  EXPECT_TRUE(b.snapshot() == before);
}

TEST_F(EvrInputs, EachOperationChangesOnlyItsFields) {
  // A code outside 0 to 255 leaves the code field as it was, yet the enable is still applied and
  // the result is 0: code 300 with enable 2 turns 0xFC00AB12 into 0xFD00AB12. The second row
  // starts from the first row's result, showing that the two events share a word without
  // disturbing each other.
  const struct {
    const char *what;
    int (*op)(volatile ZeltErRegs *, int, int, int);  // null: EvrSetBackDBus
    int ttlin;
    std::uint32_t before;
    int code, enable;
    std::uint32_t after;
  } cases[] = {
      {"back 0x40 on", EvrSetBackEvent, 3, 0x00000000, 0x40, 1, 0x02004000},
      {"then ext 7 off", EvrSetExtEvent, 3, 0x02004000, 7, 0, 0x02004007},
      {"ext code 300 kept", EvrSetExtEvent, 15, 0xFC00AB12, 300, 2, 0xFD00AB12},
      {"ext code -1 kept", EvrSetExtEvent, 15, 0xFFFFFFFF, -1, 0, 0xFEFFFFFF},
      {"ext code 0", EvrSetExtEvent, 0, 0x010000FF, 0, 1, 0x01000000},
      {"back code 255 off", EvrSetBackEvent, 1, 0xFFFFFFFF, 0x12, 0, 0xFDFF12FF},
      {"back code 256 kept", EvrSetBackEvent, 1, 0x00003400, 256, -7, 0x02003400},
      {"dbus 0", nullptr, 2, 0xFFFFFFFF, 0, 0, 0xFF00FFFF},
      {"dbus 0xA5", nullptr, 2, 0x03000102, 0xA5, 0, 0x03A50102},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    b.set32(fpin(c.ttlin), c.before);
    EXPECT_EQ(c.op ? c.op(er, c.ttlin, c.code, c.enable) : EvrSetBackDBus(er, c.ttlin, c.code), 0);
    EXPECT_EQ(b.get32(fpin(c.ttlin)), c.after);
  }
  // Input 15 is at 0x500 + 4 * 15 = 0x053C; its last writer is the row with code -1. The literal
  // address checks fpin itself.
  EXPECT_EQ(b.get32(0x053C), 0xFEFFFFFFu);  // input 15
}

#ifdef ZELT_HAVE_PARTIAL_PAGE
// A board that does not hold the enable bits: the write is made, the
// read-back differs, and the operations report -1.
TEST_F(EvrInputs, WordThatDidNotHoldIsReported) {
  // mprotect works on whole pages, so the block has to start on a page boundary. The destructor
  // makes the page writable again at the end of the test.
  PartialPage board(b.bytes(), ~0x03000000u);
  EXPECT_EQ(EvrSetExtEvent(er, 4, 7, 1), -1);
  EXPECT_EQ(EvrSetBackEvent(er, 4, 0x40, 1), -1);
  // Both codes, 0x07 and 0x40, were stored although the calls returned -1: a failed read-back does
  // not undo the write.
  EXPECT_EQ(b.get32(fpin(4)), 0x00004007u);
  EXPECT_EQ(EvrSetBackDBus(er, 4, 0x81), 0);  // bits it does hold
  EXPECT_EQ(b.get32(fpin(4)), 0x00814007u);
}
#endif

TEST_F(EvrInputs, DiagnosticCounters) {
  // A nonzero start value, so that the 0 read afterwards must come from the call.
  b.set32(DIAGRESET, 0x12345678);
  EvrClearDiagCounters(er);
  EXPECT_EQ(b.get32(DIAGRESET), 0u);  // the last of its writes
  EvrEnableDiagCounters(er, 5);
  EXPECT_EQ(b.get32(DIAGCE), 0xFFFFFFFFu);
  EvrEnableDiagCounters(er, 0);
  EXPECT_EQ(b.get32(DIAGCE), 0u);
  b.set32(diag(31), 0xFEDCBA98);
  b.set32(diag(0), 7);
  EXPECT_EQ(EvrGetDiagCounter(er, 31), 0xFEDCBA98u);
  EXPECT_EQ(b.get32(0x10FC), 0xFEDCBA98u);
  EXPECT_EQ(EvrGetDiagCounter(er, 0), 7u);
}
