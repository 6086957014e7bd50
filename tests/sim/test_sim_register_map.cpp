// The register maps' rules on small maps: what the boards' maps keep to
// compile, and what a part may attach behaviour to.
#include <gtest/gtest.h>

#include <cstdint>

#include "boards/register_map.h"

namespace {

using zelt::sim::RegisterInfo;
using zelt::sim::well_formed;

// One row of the table: two entries that make up a whole map, and whether that map is well formed;
// `what` names the row when its check fails.
struct Case {
  const char *what;
  RegisterInfo a, b;
  bool ok;
};

// Entries are offset, count, stride and width in bits. Arrays of 4 with stride 8 interleave, at
// 0x0, 0x8, 0x10, 0x18 and 0x4, 0xC, 0x14, 0x1C; with stride 4 the last entry lands on 0xC and
// collides with B.
const Case kCases[] = {
    {"apart", {"A", 0x0}, {"B", 0x4}, true},
    {"an array beside a register", {"A", 0x0, 4, 8}, {"B", 0x4, 4, 8}, true},
    {"16-bit entries sharing a word", {"A", 0x0, 1, 2, 16}, {"B", 0x2, 1, 2, 16}, true},
    {"one word twice", {"A", 0x8}, {"B", 0x8}, false},
    {"an array over a register", {"A", 0x0, 4, 4}, {"B", 0xC}, false},
    {"the window's last lane", {"A", 0x0}, {"B", 0x3E, 1, 2, 16}, true},
    {"past the window", {"A", 0x0}, {"B", 0x40}, false},
    {"misaligned", {"A", 0x0}, {"B", 0x6}, false},
    {"read only and action bits",
     {"A", 0x0, 1, 4, 32, {.read_only = 1, .action = 1}},
     {"B", 0x4},
     false},
    {"w1c and action bits", {"A", 0x0, 1, 4, 32, {.w1c = 3, .action = 2}}, {"B", 0x4}, false},
    {"declared bits on a 16-bit entry", {"A", 0x0, 1, 2, 16, {.reset = 1}}, {"B", 0x4}, false},
};

TEST(RegisterMap, RefusesOverlapsAndBitsClaimedTwice) {
  for (const Case &c : kCases) {
    const RegisterInfo map[] = {c.a, c.b};
    // The window is 0x40 bytes: a 16-bit entry at 0x3E ends exactly at its edge.
    EXPECT_EQ(well_formed<0x40>(map), c.ok) << c.what;
  }
}

TEST(RegisterMapDeathTest, BehaviourOutsideTheMapStopsTheModel) {
  std::uint8_t bytes[0x40] = {};
  const std::uint32_t removed = 0;
  zelt::sim::RegisterFile regs(bytes, sizeof bytes, &removed);
  const RegisterInfo map[] = {{"A", 0x0}, {"B", 0x8, 1, 4, 32, {.reset = 0x5A}}};
  zelt::sim::declare(regs, map);
  regs.power_on();
  EXPECT_EQ(regs.get32(0x8), 0x5Au);
  const auto hook = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {};
  // An offset the map declares takes the hook, so the death below comes from the offset 0x4, in
  // the gap between A and B.
  regs.on_write(0x0, hook);
  EXPECT_DEATH(regs.on_write(0x4, hook), "offset 0x0004, which the register map lacks");
}

}  // namespace
