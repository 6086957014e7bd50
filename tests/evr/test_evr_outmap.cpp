// Output map entries and their dumps, on a block in memory.
#include "evr_block.h"

namespace {

// One row per output group: base is the byte offset of entry 0 in the block and entries is the
// group's own limit, so one test body covers all three setters and dumps.
struct Group {
  const char *name;
  int (*set)(volatile ZeltErRegs *, int, int);
  void (*dump)(volatile ZeltErRegs *, int);
  std::size_t base;
  int entries;
} const kGroups[] = {
    {"FPOut", EvrSetFPOutMap, EvrDumpFPOutMap, 0x400, 32},
    {"UnivOut", EvrSetUnivOutMap, EvrDumpUnivOutMap, 0x440, 32},
    {"TBOut", EvrSetTBOutMap, EvrDumpTBOutMap, 0x480, 64},
};

class EvrOutMap : public EvrBlock {};

int lines(const std::string &s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

TEST_F(EvrOutMap, SetWritesOneHalfword) {
  for (const Group &g : kGroups) {
    SCOPED_TRACE(g.name);
    b.fill();
    auto expect = b.snapshot();
    for (int bad : {g.entries, -1}) EXPECT_EQ(g.set(er, bad, 1), -1);
    // expect carries over from case to case and changes by two bytes each time, so a stray write
    // anywhere in the block fails the comparison.
    EXPECT_TRUE(b.snapshot() == expect);

    // Only the low 16 bits of map are stored: 0x12345 becomes 0x2345, and -1 becomes 0xFFFF.
    const struct {
      int output, map;
      std::uint16_t stored;
    } cases[] = {{0, 0x12345, 0x2345}, {g.entries - 1, -1, 0xFFFF}, {1, 0x3F, 0x003F}};
    for (const auto &c : cases) {
      EXPECT_EQ(g.set(er, c.output, c.map), 0);
      const std::size_t off = g.base + 2 * c.output;
      // The high byte lies at the lower address, so 0x2345 is 0x23 then 0x45.
      expect[off] = c.stored >> 8;
      expect[off + 1] = c.stored & 0xFF;
      EXPECT_TRUE(b.snapshot() == expect) << "output " << c.output;
    }
  }
}

TEST_F(EvrOutMap, DumpFormatAndCount) {
  for (const Group &g : kGroups) {
    SCOPED_TRACE(g.name);
    b.set16(g.base, 0x003F);
    b.set16(g.base + 2, 0x0123);
    for (int n : {0, -5}) EXPECT_EQ(printed([&] { g.dump(er, n); }), "");
    const std::string name = g.name;
    EXPECT_EQ(printed([&] { g.dump(er, 2); }), name + "[0] 3f\n" + name + "[1] 123\n");
    // Counts beyond the group print the whole group and nothing after it.
    std::string out = printed([&] { g.dump(er, g.entries + 10); });
    EXPECT_EQ(lines(out), g.entries);
    // The last entry was never set here. Its 00 shows a minimum of two hex digits.
    EXPECT_EQ(out.substr(out.rfind(name)), name + "[" + std::to_string(g.entries - 1) + "] 00\n");
  }
}
