// The data-buffer transmitter, identical on both boards but for the control
// word (generator 0x020, receiver 0x024) and the window (0x800, 0x1800).
#include <gtest/gtest.h>

#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "regblock.h"

namespace {

// Holds one board's operations behind void * so that a single test body can drive both; each
// lambda casts back to the register type its own API takes. ctrl and window are byte offsets from
// the start of the block.
struct Board {
  const char *name;
  std::size_t ctrl, window;
  int (*status)(void *);
  int (*mode)(void *, int);
  int (*send)(void *, const char *, int);
};

// One block big enough for either board, used through each board's operations.
class DbufTx : public ::testing::TestWithParam<Board> {
 protected:
  RegBlock<ZeltEgRegs> b;  // 64 KiB covers the receiver's block too
  // The const_cast gives the operations a block they may write. The same address serves as
  // ZeltErRegs in the receiver's lambdas.
  void *regs() { return const_cast<ZeltEgRegs *>(b.p()); }
};

const Board kBoards[] = {
    {"generator", 0x020, 0x800,
     [](void *p) { return EvgGetDBufStatus(static_cast<ZeltEgRegs *>(p)); },
     [](void *p, int e) { return EvgSetDBufMode(static_cast<ZeltEgRegs *>(p), e); },
     [](void *p, const char *d, int s) { return EvgSendDBuf(static_cast<ZeltEgRegs *>(p), d, s); }},
    {"receiver", 0x024, 0x1800,
     [](void *p) { return EvrGetTxDBufStatus(static_cast<ZeltErRegs *>(p)); },
     [](void *p, int e) { return EvrSetTxDBufMode(static_cast<ZeltErRegs *>(p), e); },
     [](void *p, const char *d, int s) {
       return EvrSendTxDBuf(static_cast<ZeltErRegs *>(p), d, s);
     }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of its raw bytes.
void PrintTo(const Board &b, std::ostream *os) { *os << b.name; }

std::vector<char> pattern(int n) {
  // Sizes 0 and -4 still get one byte; a negative n passed straight to the vector would turn into
  // a huge length.
  std::vector<char> d(n > 0 ? n : 1);
  // Gives 1, 8, 15 and so on. As 7 is odd, values repeat only after 256 bytes, so a swapped or
  // shifted neighbour shows.
  for (int i = 0; i < static_cast<int>(d.size()); ++i) d[i] = static_cast<char>(i * 7 + 1);
  return d;
}

}  // namespace

TEST_P(DbufTx, ModeOverwritesTheWholeWord) {
  const Board &bd = GetParam();
  // Starting from all ones, any bit the mode call kept from the old word would show in the exact
  // comparison.
  b.set32(bd.ctrl, 0xFFFFFFFF);
  EXPECT_EQ(bd.mode(regs(), 5), 0x00010000);
  EXPECT_EQ(b.get32(bd.ctrl), 0x00010000u);
  EXPECT_EQ(bd.mode(regs(), 0), 0);
  EXPECT_EQ(bd.status(regs()), 0);
}

TEST_P(DbufTx, SendCopiesBytesInOrderAndTriggers) {
  const Board &bd = GetParam();
  struct Case {
    std::uint32_t status;
    int size;
    std::uint32_t after;
  } cases[] = {
      {0x00110000, 16, 0x00170010},
      {0xFFFFF7FF, 16, 0xFFFFF010},  // old size and TXTRIG cleared, the rest as read
      {0x00110000, 2048, 0x00170800},
      {0x00170800, 4, 0x00170004},  // a full-buffer size is removed by the next send
  };
  // First case: 0x00110000 gains 0x00060000 and the size 0x10, which makes 0x00170010.
  for (const Case &c : cases) {
    b.set32(bd.ctrl, c.status);
    const auto data = pattern(c.size);
    EXPECT_EQ(bd.send(regs(), data.data(), c.size), c.size);
    EXPECT_EQ(b.get32(bd.ctrl), c.after) << std::hex << c.status;
    EXPECT_EQ(std::memcmp(b.bytes() + bd.window, data.data(), c.size), 0);
  }
}

TEST_P(DbufTx, RefusedSendTouchesNothing) {
  const Board &bd = GetParam();
  // The first five cases keep the status that the accepted sends start from, so size alone refuses
  // them: zero, no multiple of 4, above 2048, negative. The last three have good sizes but lack
  // 0x00010000, 0x00100000 or both, so each of these bits is needed.
  struct Case {
    std::uint32_t status;
    int size;
  } cases[] = {{0x00110000, 0},  {0x00110000, 3},  {0x00110000, 6},  {0x00110000, 2052},
               {0x00110000, -4}, {0x00100000, 16}, {0x00010000, 16}, {0x00000000, 4}};
  for (const Case &c : cases) {
    b.set32(bd.ctrl, c.status);
    // Taken after the status is set, so the test's own write does not count as a change.
    const auto before = b.snapshot();
    const auto data = pattern(c.size);
    EXPECT_EQ(bd.send(regs(), data.data(), c.size), -1) << c.size;
    EXPECT_EQ(b.snapshot(), before);
  }
}

// Runs each TEST_P once per board. The lambda's result becomes part of the test name, so board
// names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Boards, DbufTx, ::testing::ValuesIn(kBoards),
                         [](const auto &info) { return std::string(info.param.name); });
