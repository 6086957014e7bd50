// The simulated generator: software events, sequence RAMs, Evan capture,
// and data buffers to the receivers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dbuf.h"
#include "egbits.h"
#include "erbits.h"
#include "fifo_arrivals.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;
namespace tx = zelt::databuf::tx;

class Generator : public simt::Boards {
 protected:
  // Every code saved at the receiver, FIFO running.
  void save_all() {
    link_up();
    // Code 0 is left out: it stands for no event, in a software event as in a sequence.
    for (int code = 1; code < 256; ++code) EvrSetFIFOEvent(er, 0, code, 1);
    EvrEnableFIFO(er, 1);
  }
  // Takes the arrivals out of the FIFO, so a call gives what came since the one before; the tests
  // that expect an empty result rely on this.
  std::vector<Arrival> received() { return fifo_arrivals(er); }
  std::uint32_t seq_control(int ram) { return sim::peek32("evg0", 0x70 + 4 * ram); }
};

}  // namespace

TEST_F(Generator, SoftwareEventsGoOutWhenTheCodeFieldIsWritten) {
  save_all();
  EvgSWEventEnable(eg, 0);
  EvgSendSWEvent(eg, 0x11);  // SWENA clear: nothing
  EvgSWEventEnable(eg, 1);   // writes code 0: no event
  EvgSendSWEvent(eg, 0x12);
  EvgSendSWEvent(eg, 0x12);  // the same code again is a second event
  // The register is big-endian: its last byte, 0x1B, holds the code and 0x1A the SWENA bit.
  // Writing the code's byte is what sends.
  reinterpret_cast<volatile std::uint8_t *>(eg)[0x1B] = 0x13;  // a byte write of the code
  reinterpret_cast<volatile std::uint8_t *>(eg)[0x1A] = 0x01;  // SWENA's byte only: no event
  const std::vector<Arrival> got = received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].code, 0x12u);
  EXPECT_EQ(got[2].code, 0x13u);
  // 0x1234 is cut to its low byte 0x34 and SWENA, 0x100, is still set: 0x134.
  EXPECT_EQ(EvgSendSWEvent(eg, 0x1234) & 0x1FF, 0x134);  // the register holds what was written
}

TEST_F(Generator, FlagsClearByWritingOneAndReadyIsTheBoards) {
  EXPECT_EQ(EvgGetViolation(eg, 0), 1);  // set at power-on
  sim::set_irq_flag("evg0", 0x6);
  // Of 0x6 this clears 0x2; 0x4 and the violation flag, written as 0, stay.
  eg->IrqFlag = __builtin_bswap32(0x2);
  EXPECT_EQ(sim::peek32("evg0", 0x008), EVG_IRQFLAG_VIOFLAG | 0x4u);
  EXPECT_EQ(EvgGetViolation(eg, 1), 1);
  EXPECT_EQ(EvgGetViolation(eg, 0), 0);
  EXPECT_EQ(sim::peek32("evg0", 0x008), 0x4u);
  EXPECT_EQ(EvgSetDBufMode(eg, 1), static_cast<int>(tx::TXMODE | tx::TXREADY));  // written 0
}

TEST_F(Generator, SequencePlaysAtItsTimestampsUntilCodeZero) {
  save_all();
  const struct {
    unsigned ts;
    int code;
  } entries[] = {{0, 0x01}, {10, 0x02}, {10, 0x03}, {250, 0x04}, {400, 0}, {500, 0x05}};
  // Entries with the same timestamp go out at the same tick in RAM order, so 2 and 3 both arrive
  // at start + 10. The code 0 at 400 ends the run, and 5 at 500 is not reached.
  for (int p = 0; p < 6; ++p) EvgSetSeqRamEvent(eg, 1, p, entries[p].ts, entries[p].code);
  EvgSeqRamControl(eg, 1, 1, 0, 0, 0, -1);
  EXPECT_EQ(seq_control(1), EVG_SEQRAMCONTROL_ENA);  // SEQEN acted and reads back 0
  // Time passes between enabling and triggering, to show that timestamps count from the trigger.
  sim::advance(1000);
  const std::uint64_t start = sim::now();
  EvgSeqRamSWTrig(eg, 1);
  EXPECT_EQ(seq_control(1), EVG_SEQRAMCONTROL_ENA | EVG_SEQRAMCONTROL_RUN);  // SWTRIG reads back 0
  sim::advance(399);
  EXPECT_TRUE(seq_control(1) & EVG_SEQRAMCONTROL_RUN);
  sim::advance(1);
  EXPECT_EQ(seq_control(1), EVG_SEQRAMCONTROL_ENA);  // ended at the code-0 entry's time
  sim::advance(10000);
  EXPECT_EQ(received(),
            (std::vector<Arrival>{{1, start}, {2, start + 10}, {3, start + 10}, {4, start + 250}}));
}

TEST_F(Generator, RecycleSingleResetAndDisable) {
  save_all();
  EvgSetSeqRamEvent(eg, 0, 0, 5, 0x21);
  EvgSetSeqRamEvent(eg, 0, 1, 100, 0);  // a run is 100 ticks long
  EvgSeqRamControl(eg, 0, 1, 0, 1, 0, -1);
  const std::uint64_t start = sim::now();
  EvgSeqRamSWTrig(eg, 0);
  sim::advance(350);
  // Recycling starts the next run at the tick of the code-0 entry, so the event at 5 comes again
  // at 105, 205 and 305; the fifth, at 405, lies beyond the 350 ticks.
  EXPECT_EQ(received(),
            (std::vector<Arrival>{
                {0x21, start + 5}, {0x21, start + 105}, {0x21, start + 205}, {0x21, start + 305}}));
  EXPECT_TRUE(seq_control(0) & EVG_SEQRAMCONTROL_RUN);
  // A 2, like the -1 of the last argument, leaves its setting as it is: ENA and RECYCLE from the
  // first call are still there afterwards.
  EvgSeqRamControl(eg, 0, 2, 2, 2, 1, -1);  // reset: the run stops, ENA stays
  EXPECT_EQ(seq_control(0), EVG_SEQRAMCONTROL_ENA | EVG_SEQRAMCONTROL_RECYCLE);
  sim::advance(1000);
  EXPECT_TRUE(received().empty());

  // SINGLE is added while RECYCLE stays set, and it wins: after one run ENA is cleared. The 7 goes
  // to the low bits.
  EvgSeqRamControl(eg, 0, 2, 1, 2, 0, 7);  // single: one run, then disabled
  EvgSeqRamSWTrig(eg, 0);
  sim::advance(1000);
  EXPECT_EQ(received().size(), 1u);
  EXPECT_EQ(seq_control(0), EVG_SEQRAMCONTROL_SINGLE | EVG_SEQRAMCONTROL_RECYCLE | 7u);
  EvgSeqRamSWTrig(eg, 0);  // disabled: no run
  sim::advance(1000);
  EXPECT_TRUE(received().empty());

  EvgSeqRamControl(eg, 0, 1, 0, 0, 0, -1);
  EvgSeqRamSWTrig(eg, 0);
  // The clock is not advanced between trigger and disable, so the event due 5 ticks after the
  // trigger must not go out.
  EvgSeqRamControl(eg, 0, 0, -1, -1, 0, -1);  // disable stops a run
  EXPECT_EQ(seq_control(0) & (EVG_SEQRAMCONTROL_RUN | EVG_SEQRAMCONTROL_ENA), 0u);
  sim::advance(1000);
  EXPECT_TRUE(received().empty());
}

TEST_F(Generator, EmptySequenceIsNotRecycled) {
  EvgSeqRamControl(eg, 0, 1, 0, 1, 0, -1);  // RAM 0 all zero: the run ends as it starts
  EvgSeqRamSWTrig(eg, 0);
  // Recycled, a run of no length would start again at the same tick without end, so it stops even
  // though RECYCLE is set.
  EXPECT_EQ(seq_control(0), EVG_SEQRAMCONTROL_ENA | EVG_SEQRAMCONTROL_RECYCLE);
  EvgSetSeqRamEvent(eg, 0, 0, 3, 0);  // an empty run of 3 ticks recycles
  EvgSeqRamSWTrig(eg, 0);
  sim::advance(3000);
  EXPECT_TRUE(seq_control(0) & EVG_SEQRAMCONTROL_RUN);
}

TEST_F(Generator, EvanRecordsWhatTheGeneratorSends) {
  link_up();
  EvgEvanEnable(eg, 1);
  sim::advance(7);
  // The 7 ticks before the reset must not count: the first capture reads 0x10, and the second 0x10
  // + 0x123456789 = 0x123456799, split into high 0x1 and low 0x23456799.
  EvgEvanResetCount(eg);
  EXPECT_EQ(sim::peek32("evg0", 0x60) & EVG_EVANCONTROL_EVANRSTCNT, 0u);
  sim::advance(0x10);
  EvgSendSWEvent(eg, 0x31);
  sim::advance(0x123456789);  // beyond 32 bits of ticks
  EvgSendSWEvent(eg, 0x32);
  EvanStruct ev;
  ASSERT_EQ(EvgEvanGetEvent(eg, &ev), 0);
  EXPECT_EQ(ev.EventCode, 0x31u);
  EXPECT_EQ(ev.TimestampHigh, 0u);
  EXPECT_EQ(ev.TimestampLow, 0x10u);
  ASSERT_EQ(EvgEvanGetEvent(eg, &ev), 0);
  EXPECT_EQ(ev.EventCode, 0x32u);
  EXPECT_EQ(ev.TimestampHigh, 0x1u);
  EXPECT_EQ(ev.TimestampLow, 0x23456799u);
  EXPECT_EQ(EvgEvanGetEvent(eg, &ev), -1);

  EvgEvanEnable(eg, 0);
  EvgSendSWEvent(eg, 0x33);  // not captured while disabled
  EXPECT_EQ(EvgEvanGetEvent(eg, &ev), -1);
  EvgEvanEnable(eg, 1);
  // The queue is empty here, so it takes EVAN_DEPTH events and 5 are dropped.
  for (std::size_t i = 0; i < sim::EVAN_DEPTH + 5; ++i) EvgSendSWEvent(eg, 0x34);
  EXPECT_EQ(sim::evan_dropped(), 5u);
  EvgEvanReset(eg);  // empties the queue
  EXPECT_EQ(sim::peek32("evg0", 0x60) & EVG_EVANCONTROL_EVANRST, 0u);
  EXPECT_EQ(EvgEvanGetEvent(eg, &ev), -1);
}

TEST_F(Generator, DataBufferReachesEveryReceiverInReception) {
  close_all();
  open_all(2);
  std::vector<char> data(2048);
  // 7 is odd, so 256 neighbouring bytes all differ and a shifted or repeated copy shows.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 1);
  EvrSetDBufMode(ers[0], 1);
  EvrReceiveDBuf(ers[0], 1);
  EvrSetDBufMode(ers[1], 1);  // mode on, reception not started
  EvgSetDBufMode(eg, 1);
  ASSERT_EQ(EvgSendDBuf(eg, data.data(), 2048), 2048);
  EXPECT_EQ(EvgGetDBufStatus(eg) & tx::TXREADY, 0);  // the transfer runs
  EXPECT_EQ(EvgSendDBuf(eg, data.data(), 4), -1);
  EXPECT_EQ(EvrGetDBufStatus(ers[0]) & EVR_DATABUFCONTROL_RXSTOP, 0);
  sim::advance(2048);
  EXPECT_NE(EvgGetDBufStatus(eg) & tx::TXREADY, 0);
  EXPECT_EQ(EvgGetDBufStatus(eg) & tx::TXTRIG, 0);
  // 0x800 is the size received, 2048 bytes, beside the flags.
  EXPECT_EQ(EvrGetDBufStatus(ers[0]),
            static_cast<int>(0x800 | EVR_DATABUFCONTROL_RXMODE | EVR_DATABUFCONTROL_RXSTOP));
  EXPECT_TRUE(sim::peek32("evr0", 0x008) & EVR_IRQFLAG_DBUF);
  std::vector<char> got(2048);
  EXPECT_EQ(EvrGetDBuf(ers[0], got.data(), 2048), 2048);
  EXPECT_EQ(got, data);
  EXPECT_EQ(EvrGetDBufStatus(ers[1]),
            static_cast<int>(EVR_DATABUFCONTROL_RXMODE));  // not receiving
  EXPECT_EQ(EvrGetDBuf(ers[1], got.data(), 2048), -1);

  sim::set_rx_error(0, true);
  EvrReceiveDBuf(ers[0], 1);
  EXPECT_EQ(EvrGetDBufStatus(ers[0]),
            static_cast<int>(EVR_DATABUFCONTROL_RXMODE | EVR_DATABUFCONTROL_RXENA));
  // Sent from 8 bytes on, so that the first buffer's leftovers cannot pass for this one.
  ASSERT_EQ(EvgSendDBuf(eg, data.data() + 8, 16), 16);
  sim::advance(16);
  std::fill(got.begin(), got.end(), 0);
  EXPECT_EQ(EvrGetDBuf(ers[0], got.data(), 2048), -1);  // flagged bad, copied anyway
  EXPECT_EQ(std::memcmp(got.data(), data.data() + 8, 16), 0);
}

TEST_F(Generator, StoppedReceptionAndTheReceiversOwnSend) {
  EvrSetDBufMode(er, 1);
  EvrReceiveDBuf(er, 1);
  // Stopping by hand sets RXSTOP as a finished buffer does; the size of 0 tells the two apart. The
  // send after it must leave that unchanged.
  EvrReceiveDBuf(er, 0);
  EXPECT_EQ(EvrGetDBufStatus(er),
            static_cast<int>(EVR_DATABUFCONTROL_RXMODE | EVR_DATABUFCONTROL_RXSTOP));
  EvgSetDBufMode(eg, 1);
  const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EvgSendDBuf(eg, data, 8);
  sim::advance(100);
  EXPECT_EQ(EvrGetDBufStatus(er),
            static_cast<int>(EVR_DATABUFCONTROL_RXMODE | EVR_DATABUFCONTROL_RXSTOP));  // size 0

  EvrSetTxDBufMode(er, 1);
  ASSERT_EQ(EvrSendTxDBuf(er, data, 8), 8);
  EXPECT_EQ(EvrGetTxDBufStatus(er) & tx::TXREADY, 0);
  // tx_count rises as the transfer ends, 8 ticks for 8 bytes, and not as it starts.
  EXPECT_EQ(sim::tx_count(0), 0);
  sim::advance(8);
  EXPECT_NE(EvrGetTxDBufStatus(er) & tx::TXREADY, 0);
  EXPECT_EQ(sim::tx_count(0), 1);
  EXPECT_EQ(sim::tx_buffer(0), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}
