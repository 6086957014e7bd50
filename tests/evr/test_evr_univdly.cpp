// Universal delay modules: what the calls leave in the I/O registers, on a
// block in memory. The serial sequence itself is checked on the simulator.
#include "evr_block.h"

namespace {

constexpr std::size_t GPIODIR = 0x0090, GPIOIN = 0x0094, GPIOOUT = 0x0098;

class EvrUnivDly : public EvrBlock {};

}  // namespace

TEST_F(EvrUnivDly, BadModuleTouchesNothing) {
  b.fill();
  const auto before = b.snapshot();
  for (int m : {2, -1}) {
    EXPECT_EQ(EvrUnivDlyEnable(er, m, 1), -1);
    EXPECT_EQ(EvrUnivDlySetDelay(er, m, 1, 1), -1);
  }
  EXPECT_TRUE(b.snapshot() == before);
}

TEST_F(EvrUnivDly, EnableDrivesTheActiveLowLine) {
  const struct {
    int mod, enable;
    std::uint32_t after;
  } cases[] = {{0, 0, 0x1234567F}, {1, 0, 0x123456F7}, {0, 7, 0x12345677}, {1, 1, 0x12345677}};
  for (const auto &c : cases) {
    b.set32(GPIODIR, 0xFFFF0000);
    b.set32(GPIOOUT, 0x12345677);
    EXPECT_EQ(EvrUnivDlyEnable(er, c.mod, c.enable), 0);
    EXPECT_EQ(b.get32(GPIOOUT), c.after) << c.mod << " " << c.enable;
    EXPECT_EQ(b.get32(GPIODIR), 0x000000FFu);
  }
}

TEST_F(EvrUnivDly, LoadLeavesSerialLinesLowAndEnablesAsRead) {
  for (int mod : {0, 1}) {
    b.set32(GPIODIR, 0xABCD0000);
    b.set32(GPIOIN, 0x5A5A5A5A);
    b.set32(GPIOOUT, 0xABCD00F7);
    EXPECT_EQ(EvrUnivDlySetDelay(er, mod, 709, 419), 0);
    EXPECT_EQ(b.get32(GPIOOUT), 0xABCD0080u);
    EXPECT_EQ(b.get32(GPIODIR), 0xABCD0000u);
    EXPECT_EQ(b.get32(GPIOIN), 0x5A5A5A5Au);
  }
}
