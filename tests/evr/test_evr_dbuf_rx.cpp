// Data-buffer reception, on a block in memory.
#include "evr_block.h"

namespace {

// Checks the data-buffer control word and the copy out of the receive window. SetUp fills the
// window with a known pattern, and each case then presets the control word as if a transfer had
// ended in that state. The copy test compares bytes taken, bytes left alone and the control word
// afterwards.
constexpr std::size_t DBUFCTRL = 0x0020, DATABUF = 0x0800;
constexpr unsigned char UNTOUCHED = 0xEE;

class EvrDbufRx : public EvrBlock {
 protected:
  void SetUp() override {
    // Consecutive bytes differ by 7 and the pattern repeats only after 256 bytes, so a copy
    // starting at a slightly wrong offset is noticed.
    for (int k = 0; k < 2048; ++k) b.bytes()[DATABUF + k] = static_cast<unsigned char>(k * 7 + 1);
  }
};

}  // namespace

TEST_F(EvrDbufRx, ModeAndReceiveWords) {
  b.set32(DBUFCTRL, 0xFFFFFFFF);
  EXPECT_EQ(EvrSetDBufMode(er, 7), 0x00001000);
  EXPECT_EQ(b.get32(DBUFCTRL), 0x00001000u);
  EXPECT_EQ(EvrSetDBufMode(er, 0), 0);
  EXPECT_EQ(b.get32(DBUFCTRL), 0u);

  // Enabling adds 0x8000 and disabling adds 0x4000, other bits being kept: 0x1234 becomes 0x9234
  // or 0x5234. The result is the word after the write.
  const struct {
    int enable;
    std::uint32_t before, after;
  } cases[] = {{1, 0x00001234, 0x00009234},
               {0, 0x00001234, 0x00005234},
               {-1, 0x00004000, 0x0000C000},
               {0, 0x00008000, 0x0000C000}};
  for (const auto &c : cases) {
    b.set32(DBUFCTRL, c.before);
    EXPECT_EQ(EvrReceiveDBuf(er, c.enable), static_cast<int>(c.after));
    EXPECT_EQ(b.get32(DBUFCTRL), c.after);
    EXPECT_EQ(EvrGetDBufStatus(er), static_cast<int>(c.after));
  }
}

TEST_F(EvrDbufRx, GetCopiesTheReceivedBytesOnly) {
  // The low 12 bits give the byte count, 0x010 being 16. Too small a destination fails before
  // copying, but 0x7010, with 0x2000 set, copies its 16 bytes and still returns -1, so result and
  // copied are listed apart.
  const struct {
    std::uint32_t status;
    int size, result, copied;
  } cases[] = {
      {0x00005010, 16, 16, 16},       {0x00005010, 2048, 16, 16},     {0x00005010, 15, -1, 0},
      {0x00007010, 16, -1, 16},       {0x00005000, 0, 0, 0},          {0x00005000, -1, -1, 0},
      {0x00004010, 16, -1, 0},        {0x00001010, 16, -1, 0},        {0x00005005, 5, 5, 5},
      {0x00005007, 7, 7, 7},          {0x00005800, 2048, 2048, 2048},  // a full buffer
      {0x00005801, 4096, -1, 0},      {0x00005FFF, 4096, -1, 0},       // beyond the window
      {0xFFFF57FF, 2048, 2047, 2047},  // bits above the size field are not the size
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status << std::dec << " size " << c.size);
    b.set32(DBUFCTRL, c.status);
    // Longer than the largest size passed, 4096, so bytes written past the expected count land in
    // the vector and are found.
    std::vector<unsigned char> dst(4100, UNTOUCHED);
    EXPECT_EQ(EvrGetDBuf(er, reinterpret_cast<char *>(dst.data()), c.size), c.result);
    for (int k = 0; k < c.copied; ++k) ASSERT_EQ(dst[k], b.bytes()[DATABUF + k]) << k;
    for (int k = c.copied; k < 4100; ++k) ASSERT_EQ(dst[k], UNTOUCHED) << k;
    EXPECT_EQ(b.get32(DBUFCTRL), c.status);  // nothing restarted or cleared
  }
}
