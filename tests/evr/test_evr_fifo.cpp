// Event FIFO control, record reading and the timestamp registers, on a block
// in memory.
#include "evr_block.h"

namespace {

// Covers the event FIFO, its control bits and the timestamp registers by presetting words in
// memory and reading them back. Record reading depends on the EVENT bit in the flag word, while
// the enable calls write CONTROL and report from STATUS or CONTROL. Because memory has no hardware
// behind it, STATUS changes only when a test sets it.
constexpr std::size_t STATUS = 0x0000, CONTROL = 0x0004, IRQFLAG = 0x0008, EVCNTPRESC = 0x0040,
                      FIFOSEC = 0x0070, FIFOTS = 0x0074, FIFOEV = 0x0078;

class EvrFifo : public EvrBlock {};

}  // namespace

TEST_F(EvrFifo, RecordIsTakenOnlyWhileEventIsFlagged) {
  b.set32(FIFOEV, 0x1234567D);
  b.set32(FIFOSEC, 0x80000010);
  b.set32(FIFOTS, 0x00001234);
  b.set32(IRQFLAG, 0xFFFFFFF7);  // every flag but EVENT
  // Marker values, so that a refused read which still stored something would show.
  FIFOEvent fe{0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC};
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);
  EXPECT_EQ(fe.TimestampHigh, 0xAAAAAAAAu);
  EXPECT_EQ(fe.TimestampLow, 0xBBBBBBBBu);
  EXPECT_EQ(fe.EventCode, 0xCCCCCCCCu);
  // The dump follows the same rule as the read: with EVENT clear it prints nothing and returns 0.
  std::string out = printed([&] { EXPECT_EQ(EvrDumpFIFO(er), 0); });
  EXPECT_EQ(out, "");

  b.set32(IRQFLAG, 0x00000008);
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  EXPECT_EQ(fe.TimestampHigh, 0x80000010u);
  EXPECT_EQ(fe.TimestampLow, 0x00001234u);
  EXPECT_EQ(fe.EventCode, 0x1234567Du);      // the whole word
  EXPECT_EQ(b.get32(IRQFLAG), 0x00000008u);  // not acknowledged
}

TEST_F(EvrFifo, ControlBitsAndResults) {
  b.set32(CONTROL, 0x80000000);
  EXPECT_EQ(EvrClearFIFO(er), static_cast<int>(0x80000008));
  EXPECT_EQ(b.get32(CONTROL), 0x80000008u);

  // The result comes from STATUS, not from the word just written: bit 0x20 is preset there, so
  // disabling returns 32. CONTROL goes from 0x40 to 0x60.
  b.set32(CONTROL, 0x00000040);
  b.set32(STATUS, 0x00000020);
  EXPECT_EQ(EvrEnableFIFO(er, 0), 32);  // FIFODIS added, FIFOEN kept as read
  EXPECT_EQ(b.get32(CONTROL), 0x00000060u);
  b.set32(CONTROL, 0x00000000);
  // All STATUS bits except 0x20 are set, so the result 0 proves that the others are masked out.
  b.set32(STATUS, 0xFFFFFFDF);
  EXPECT_EQ(EvrEnableFIFO(er, 5), 0);
  EXPECT_EQ(b.get32(CONTROL), 0x00000040u);
  EXPECT_EQ(EvrGetFIFOState(er), 0);

  b.set32(CONTROL, 0x80000000);
  EXPECT_EQ(EvrEnableFIFOStopEvent(er, 3), 16);
  EXPECT_EQ(b.get32(CONTROL), 0x80000010u);
  EXPECT_EQ(EvrGetFIFOStopEvent(er), 16);
  EXPECT_EQ(EvrEnableFIFOStopEvent(er, 0), 0);
  EXPECT_EQ(b.get32(CONTROL), 0x80000000u);

  // Only bit 0x4000 moves: 0x0201 becomes 0x4201, and all ones become 0xFFFFBFFF. Here the whole
  // control word is returned.
  b.set32(CONTROL, 0x00000201);
  EXPECT_EQ(EvrSetTimestampDBus(er, 2), 0x00004201);
  EXPECT_EQ(b.get32(CONTROL), 0x00004201u);
  b.set32(CONTROL, 0xFFFFFFFF);
  EXPECT_EQ(EvrSetTimestampDBus(er, 0), static_cast<int>(0xFFFFBFFF));
}

TEST_F(EvrFifo, TimestampRegisters) {
  EXPECT_EQ(EvrSetTimestampDivider(er, -2), -2);
  EXPECT_EQ(b.get32(EVCNTPRESC), 0xFFFFFFFEu);
  EXPECT_EQ(EvrSetTimestampDivider(er, 125), 125);
  EXPECT_EQ(b.get32(EVCNTPRESC), 125u);

  const struct {
    int (*get)(volatile ZeltErRegs *);
    std::size_t off;
  } getters[] = {{EvrGetSecondsCounter, 0x60},
                 {EvrGetTimestampCounter, 0x64},
                 {EvrGetSecondsLatch, 0x68},
                 {EvrGetTimestampLatch, 0x6C}};
  for (const auto &g : getters) {
    // Gives the four neighbouring registers the same filler before marking one, so a getter
    // reading the wrong offset returns 0x11111111. The mark has its top bit set to check that the
    // full 32 bits come back.
    for (std::size_t o = 0x60; o <= 0x6C; o += 4) b.set32(o, 0x11111111);
    b.set32(g.off, 0x80000001);
    EXPECT_EQ(g.get(er), static_cast<int>(0x80000001)) << std::hex << g.off;
  }
}
