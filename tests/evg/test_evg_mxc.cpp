// MXC counters on a register block in memory.
#include <climits>

#include "evg_block.h"

using namespace evgt;

namespace {
// Tests the counters' prescaler and control words, the synchronising bit in the generator's
// control register, and the dump that combines them. The setters replace a whole word of one
// counter or refuse without touching the block. Counters 0 to 15 can be set, but the dump lists
// just the first eight.
class EvgMxc : public EvgBlock {};
}  // namespace

TEST_F(EvgMxc, PrescalerWritesOnlyThatCounter) {
  struct Case {
    int mxc;
    unsigned presc;
    int result;
  } cases[] = {{15, 0xFFFFFFFF, 0}, {0, 0x00000000, 0}, {16, 1, -1}, {-1, 1, -1}};
  for (const Case &c : cases) {
    // Filling first gives the word a value to lose, so that writing prescaler 0 to counter 0 is
    // seen as a change.
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSetMXCPrescaler(eg, c.mxc, c.presc), c.result) << c.mxc;
    if (c.result == 0) {
      EXPECT_EQ(b.changed_since(before), Offsets{mxc_prescaler(c.mxc)});
      EXPECT_EQ(b.get32(mxc_prescaler(c.mxc)), c.presc);
    } else {
      EXPECT_EQ(b.changed_since(before), Offsets{});
    }
  }
}

// Map n writes 1 << n and -1 writes 0 for no trigger. Unlike the universal input map, other
// negatives such as -2 are refused.
TEST_F(EvgMxc, TrigMapWritesTheWholeControlWord) {
  struct Case {
    int mxc, map, result;
    std::uint32_t word;
  } cases[] = {
      {0, -1, 0, 0x00000000}, {0, 15, 0, 0x00008000}, {9, 0, 0, 0x00000001},
      {0, 16, -1, 0},         {0, -2, -1, 0},         {0, INT_MAX, -1, 0},
      {0, INT_MIN, -1, 0},    {16, 0, -1, 0},         {-1, 0, -1, 0},
  };
  for (const Case &c : cases) {
    b.fill();
    const auto before = b.snapshot();
    EXPECT_EQ(EvgSetMxcTrigMap(eg, c.mxc, c.map), c.result) << c.mxc << " " << c.map;
    if (c.result == 0) {
      EXPECT_EQ(b.changed_since(before), Offsets{mxc_control(c.mxc)});
      EXPECT_EQ(b.get32(mxc_control(c.mxc)), c.word);
    } else {
      EXPECT_EQ(b.changed_since(before), Offsets{});
    }
  }
}

// Bit 24 is ORed in, so the master enable and receive bits in the same register survive a sync.
TEST_F(EvgMxc, SyncSetsOnlyMxcsync) {
  for (std::uint32_t ctrl : {0x00000000u, 0xC0000000u, 0xFFFFFFFFu}) {
    b.set32(CONTROL, ctrl);
    EvgSyncMxc(eg);
    EXPECT_EQ(b.get32(CONTROL), ctrl | 0x01000000u);
  }
}

TEST_F(EvgMxc, DumpPrintsCountersZeroToSeven) {
  // The dump prints a prescaler in hex and as a signed decimal, so values from 0x80000000 up come
  // out negative: 0xFFFFFFFF prints as -1.
  const std::uint32_t presc[8] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 10, 0x1234, 125000000};
  // Bits 0 to 15 are the trigger map and bit 31 the state. 0x7FFF0000 has neither, so it prints
  // Trig 00000000 State 0.
  const std::uint32_t ctrl[8] = {0,          0x00008000, 0x80000001, 0xFFFFFFFF,
                                 0x7FFF0000, 0x0000FFFF, 0x80000000, 2};
  for (int n = 0; n < 8; ++n) {
    b.set32(mxc_prescaler(n), presc[n]);
    b.set32(mxc_control(n), ctrl[n]);
  }
  // These must not appear in the output, which ends at counter 7.
  for (int n = 8; n < 16; ++n) b.set32(mxc_prescaler(n), 0xEEEEEEEE);
  EXPECT_EQ(printed([&] { EvgMXCDump(eg); }),
            "MXC0 Prescaler 00000000 (0) Trig 00000000 State 0\n"
            "MXC1 Prescaler 00000001 (1) Trig 00008000 State 0\n"
            "MXC2 Prescaler 7fffffff (2147483647) Trig 00000001 State 1\n"
            "MXC3 Prescaler 80000000 (-2147483648) Trig 0000ffff State 1\n"
            "MXC4 Prescaler ffffffff (-1) Trig 00000000 State 0\n"
            "MXC5 Prescaler 0000000a (10) Trig 0000ffff State 0\n"
            "MXC6 Prescaler 00001234 (4660) Trig 00000000 State 1\n"
            "MXC7 Prescaler 07735940 (125000000) Trig 00000002 State 0\n");
}
