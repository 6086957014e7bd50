// The simulated receiver: flags, the event FIFO, counters and latch, the
// mapping RAM, pulse generators and outputs, as the library's operations
// and the generator's events see them.
#include <cstdint>

#include "erbits.h"
#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

constexpr std::uint64_t kSecond = sim::TICKS_PER_SECOND;

class Receiver : public simt::Boards {
 protected:
  std::uint32_t flags() { return sim::peek32("evr0", 0x008); }
  std::uint32_t status() { return sim::peek32("evr0", 0x000); }
  std::uint32_t control() { return sim::peek32("evr0", 0x004); }
  bool out(int pulse) {
    return sim::peek32("evr0", 0x200 + 16 * pulse) & EVR_PULSECONTROL_OUTSTATE;
  }

  // Code saved to the FIFO and latched; FIFO started.
  void save(int code) {
    EvrSetFIFOEvent(er, 0, code, 1);
    EvrSetLatchEvent(er, 0, code, 1);
    EvrEnableFIFO(er, 1);
  }
  std::vector<FIFOEvent> drain() {
    std::vector<FIFOEvent> out;
    FIFOEvent fe;
    while (EvrGetFIFOEvent(er, &fe) == 0) out.push_back(fe);
    return out;
  }
};

}  // namespace

TEST_F(Receiver, FlagsClearOnlyWhereOneIsWritten) {
  EXPECT_EQ(flags(), EVR_IRQFLAG_VIO);  // as before a link locks
  sim::set_irq_flag("evr0", EVR_IRQFLAG_DBUF | EVR_IRQFLAG_PULSE | EVR_IRQFLAG_HB | EVR_IRQFLAG_FF);
  const struct {
    std::uint32_t write, left;
  } steps[] = {
      {0x00000000, 0x37},
      {EVR_IRQFLAG_VIO, 0x36},
      {EVR_IRQFLAG_VIO, 0x36},  // clearing a clear flag changes nothing
      {EVR_IRQFLAG_HB | EVR_IRQFLAG_FF, 0x30},
      {0xFFFFFFFF, 0x00},
  };
  for (const auto &s : steps) {
    EvrClearIrqFlags(er, static_cast<int>(s.write));
    EXPECT_EQ(flags(), s.left) << std::hex << s.write;
  }
  // A narrower write clears only within the bytes it covers.
  sim::set_irq_flag("evr0", EVR_IRQFLAG_VIO | EVR_IRQFLAG_FF);
  reinterpret_cast<volatile std::uint8_t *>(er)[0x0A] = 0xFF;
  EXPECT_EQ(flags(), EVR_IRQFLAG_VIO | EVR_IRQFLAG_FF);
  reinterpret_cast<volatile std::uint8_t *>(er)[0x0B] = 0x01;
  EXPECT_EQ(flags(), EVR_IRQFLAG_FF);
}

TEST_F(Receiver, EventFlagFollowsTheFifoAndIrqenTheMasterEnable) {
  link_up();
  save(0x21);
  EvgSendSWEvent(eg, 0x21);
  EXPECT_TRUE(flags() & EVR_IRQFLAG_EVENT);
  EvrClearIrqFlags(er, EVR_IRQFLAG_EVENT | EVR_IRQFLAG_IRQEN);  // neither is the writer's to clear
  EXPECT_TRUE(flags() & EVR_IRQFLAG_EVENT);
  EXPECT_EQ(drain().size(), 1u);
  EXPECT_FALSE(flags() & EVR_IRQFLAG_EVENT);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  EXPECT_TRUE(flags() & EVR_IRQFLAG_IRQEN);
  EvrIrqEnable(er, EVR_IRQFLAG_EVENT);
  EXPECT_FALSE(flags() & EVR_IRQFLAG_IRQEN);
}

TEST_F(Receiver, FifoActionBitsActAndReadBackZero) {
  EXPECT_TRUE(status() & EVR_STATUS_FIFOSTOP);  // stopped at power-on
  EXPECT_EQ(EvrEnableFIFO(er, 1), 0);
  EXPECT_EQ(control() & (EVR_CONTROL_FIFOEN | EVR_CONTROL_FIFODIS | EVR_CONTROL_FIFORST), 0u);
  EXPECT_EQ(EvrEnableFIFO(er, 0), static_cast<int>(EVR_STATUS_FIFOSTOP));
  EXPECT_EQ(control() & EVR_CONTROL_FIFODIS, 0u);
  EXPECT_EQ(EvrGetFIFOState(er), static_cast<int>(EVR_STATUS_FIFOSTOP));
  EXPECT_EQ(EvrClearFIFO(er) & EVR_CONTROL_FIFORST, 0);
  EvrEnableFIFOStopEvent(er, 1);
  EXPECT_TRUE(control() & EVR_CONTROL_FIFOSTOPEN);  // a setting, not an action
}

TEST_F(Receiver, GeneratorEventActsThroughTheMappingRam) {
  link_up();
  save(0x7D);
  EvrSetPulseParams(er, 0, 2, 10, 30);  // active 20 ticks after, for 60
  EvrSetPulseProperties(er, 0, 0, 0, 0, 1, 1);
  EvrSetPulseMap(er, 0, 0x7D, 0, -1, -1);
  EvrSetFPOutMap(er, 4, 0);

  sim::advance(2 * kSecond + 1000);
  EvgSendSWEvent(eg, 0x7D);
  const std::uint64_t sent = sim::now();
  EXPECT_EQ(EvrGetSecondsLatch(er), 2);
  EXPECT_EQ(EvrGetTimestampLatch(er), static_cast<int>(sent - 2 * kSecond));
  std::vector<FIFOEvent> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].EventCode, 0x7Du);
  EXPECT_EQ(got[0].TimestampHigh, 2u);
  EXPECT_EQ(got[0].TimestampLow, sent - 2 * kSecond);

  const struct {
    std::uint64_t at;
    bool level;
  } pulse[] = {{19, false}, {20, true}, {79, true}, {80, false}};
  for (const auto &p : pulse) {
    sim::advance(sent + p.at - sim::now());
    EXPECT_EQ(out(0), p.level) << "tick " << p.at;
    EXPECT_EQ(sim::output_level(0, 'F', 4), p.level ? 1 : 0) << "tick " << p.at;
  }
}

TEST_F(Receiver, EveryReceiverGetsEveryEvent) {
  close_all();
  open_all(3);
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  for (int n = 0; n < 3; ++n) {
    EvrEnable(ers[n], 1);
    EvrSetFIFOEvent(ers[n], 1, 0x30 + n, 1);  // RAM 1: each its own code
    EvrMapRamEnable(ers[n], 1, 1);
    EvrEnableFIFO(ers[n], 1);
  }
  for (int code : {0x30, 0x31, 0x32, 0x31}) EvgSendSWEvent(eg, code);
  FIFOEvent fe;
  for (int n = 0; n < 3; ++n) {
    int got = 0;
    while (EvrGetFIFOEvent(ers[n], &fe) == 0) {
      EXPECT_EQ(fe.EventCode, 0x30u + n);
      ++got;
    }
    EXPECT_EQ(got, n == 1 ? 2 : 1) << "receiver " << n;
  }
}

TEST_F(Receiver, NothingActsWithoutEnableMappingOrCode) {
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvrSetFIFOEvent(er, 0, 0x10, 1);
  EvrSetFIFOEvent(er, 1, 0x11, 1);
  EvrEnableFIFO(er, 1);
  EvrMapRamEnable(er, 0, 1);
  EvgSendSWEvent(eg, 0x10);  // MSEN clear
  EvrEnable(er, 1);
  EvrMapRamEnable(er, 0, 0);
  EvgSendSWEvent(eg, 0x10);  // MAPENA clear
  EvrMapRamEnable(er, 1, 1);
  EvgSendSWEvent(eg, 0x10);  // RAM 1 selected: 0x10 maps to nothing there
  EvgEnable(eg, 0);
  EvgSendSWEvent(eg, 0x11);  // generator disabled: nothing is sent
  EXPECT_TRUE(drain().empty());
  EvgEnable(eg, 1);
  EvgSendSWEvent(eg, 0x11);
  EXPECT_EQ(drain().size(), 1u);
}

TEST_F(Receiver, FullFifoSetsFFAndKeepsTheOldest) {
  link_up();
  save(0x42);
  EvrSetLatchEvent(er, 0, 0x42, 0);
  for (std::size_t i = 0; i <= sim::FIFO_DEPTH; ++i) {
    EvgSendSWEvent(eg, 0x42);
    sim::advance(1);
    EXPECT_EQ((flags() & EVR_IRQFLAG_FF) != 0, i == sim::FIFO_DEPTH) << i;
  }
  EXPECT_EQ(sim::fifo_dropped(0), 1u);  // the one that found it full
  const std::vector<FIFOEvent> got = drain();
  ASSERT_EQ(got.size(), sim::FIFO_DEPTH);
  for (std::size_t i = 1; i < got.size(); ++i)
    EXPECT_EQ(got[i].TimestampLow, got[0].TimestampLow + i);
  EXPECT_TRUE(flags() & EVR_IRQFLAG_FF);  // until cleared
  EvrClearIrqFlags(er, EVR_IRQFLAG_FF);
  EXPECT_FALSE(flags() & EVR_IRQFLAG_FF);
}

TEST_F(Receiver, FifoResetStopAndStopEvent) {
  link_up();
  save(0x50);
  EvrSetFIFOEvent(er, 0, 0x51, 1);
  EvrSetFIFOStopEvent(er, 0, 0x51, 1);
  EvgSendSWEvent(eg, 0x50);
  EvrClearFIFO(er);
  EXPECT_TRUE(drain().empty());
  EvgSendSWEvent(eg, 0x51);  // stop events are off: saved, FIFO keeps running
  EvrEnableFIFOStopEvent(er, 1);
  EvgSendSWEvent(eg, 0x51);  // saved, then the FIFO stops
  EvgSendSWEvent(eg, 0x50);
  EXPECT_EQ(EvrGetFIFOState(er), static_cast<int>(EVR_STATUS_FIFOSTOP));
  const std::vector<FIFOEvent> got = drain();  // read while stopped
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].EventCode, 0x51u);
  EvrEnableFIFO(er, 1);
  EvgSendSWEvent(eg, 0x50);
  EXPECT_EQ(drain().size(), 1u);
}

TEST_F(Receiver, FifoReadPresentsTheRecordsTimeAfterTheCode) {
  link_up();
  save(0x60);
  sim::advance(5);
  EvgSendSWEvent(eg, 0x60);
  sim::advance(5);
  EvgSendSWEvent(eg, 0x60);
  const std::uint32_t base = 0x070;
  EXPECT_EQ(sim::peek32("evr0", 0x078), 0x60u);  // the head, not taken out by a look
  EXPECT_EQ(er->FIFOEvent, __builtin_bswap32(0x60));
  EXPECT_EQ(sim::peek32("evr0", base + 4), 5u);
  EXPECT_EQ(er->FIFOEvent, __builtin_bswap32(0x60));
  EXPECT_EQ(sim::peek32("evr0", base + 4), 10u);
  EXPECT_FALSE(flags() & EVR_IRQFLAG_EVENT);
  EXPECT_EQ(er->FIFOEvent, __builtin_bswap32(0x60));  // empty: the last code stays
  EXPECT_EQ(sim::peek32("evr0", base + 4), 10u);
  save(0x61);
  sim::advance(5);
  EvgSendSWEvent(eg, 0x61);
  EvrClearFIFO(er);  // the record is dropped; what the last one taken out left stays
  EXPECT_EQ(er->FIFOEvent, __builtin_bswap32(0x60));
  EXPECT_EQ(sim::peek32("evr0", base + 4), 10u);
  EXPECT_EQ(sim::peek32("evr0", base), 0u);
}

TEST_F(Receiver, CountersRunWithTheDividerAndRestartEachSecond) {
  sim::advance(1000);
  EXPECT_EQ(EvrGetTimestampCounter(er), 1000);
  EXPECT_EQ(EvrSetTimestampDivider(er, 10), 10);
  sim::advance(1000);
  EXPECT_EQ(EvrGetTimestampCounter(er), 1100);  // the count so far is kept
  EvrSetTimestampDivider(er, 0);                // 0 counts every tick, as 1 does
  sim::advance(kSecond - 2000);
  EXPECT_EQ(EvrGetSecondsCounter(er), 1);
  EXPECT_EQ(EvrGetTimestampCounter(er), 0);
  sim::advance(3600 * kSecond + 7);  // an hour, at once
  EXPECT_EQ(EvrGetSecondsCounter(er), 3601);
  EXPECT_EQ(EvrGetTimestampCounter(er), 7);
  er->SecondsCounter = 0;  // counters are the board's
  EXPECT_EQ(EvrGetSecondsCounter(er), 3601);

  link_up();
  sim::poke32("evr0", 0x4000 + 0x10 * 0x7B, EVR_INTEVENT_RESTS);
  sim::advance(50);
  EvgSendSWEvent(eg, 0x7B);
  sim::advance(3);
  EXPECT_EQ(EvrGetTimestampCounter(er), 3);
}

TEST_F(Receiver, PulseTimingSetClearAndPolarity) {
  link_up();
  EvrSetPulseMap(er, 0, 0x01, 3, -1, -1);  // trigger
  EvrSetPulseMap(er, 0, 0x02, -1, 3, -1);  // set
  EvrSetPulseMap(er, 0, 0x03, -1, -1, 3);  // clear
  EvrSetPulseParams(er, 3, 0, 5, 4);       // prescaler 0 counts ticks
  EvrSetPulseProperties(er, 3, 0, 1, 1, 1, 1);
  EvrSetTBOutMap(er, 63, 3);
  EvrSetUnivOutMap(er, 0, 40);  // a code that carries no pulse generator

  EvgSendSWEvent(eg, 0x01);
  sim::advance(5);
  EXPECT_TRUE(out(3));
  EXPECT_EQ(sim::output_level(0, 'T', 63), 1);
  sim::advance(2);
  EvgSendSWEvent(eg, 0x01);  // retrigger: the pulse starts over
  sim::advance(4);
  EXPECT_FALSE(out(3));
  sim::advance(1);
  EXPECT_TRUE(out(3));
  sim::advance(4);
  EXPECT_FALSE(out(3));

  EvgSendSWEvent(eg, 0x02);
  EXPECT_TRUE(out(3));
  EvgSendSWEvent(eg, 0x01);
  EvgSendSWEvent(eg, 0x03);  // clears and drops the pending pulse
  sim::advance(100);
  EXPECT_FALSE(out(3));

  EvrSetPulseProperties(er, 3, 1, -1, -1, -1, -1);  // NEG: the inactive output reads high
  EXPECT_TRUE(out(3));
  EvrSetPulseProperties(er, 3, 0, 0, 0, 0, -1);  // no requests accepted
  for (int code : {1, 2, 3}) EvgSendSWEvent(eg, code);
  sim::advance(100);
  EXPECT_FALSE(out(3));
  EXPECT_EQ(sim::output_level(0, 'U', 0), 0);
  EXPECT_EQ(sim::output_level(0, 'T', 64), -1);
  er->Pulse[3].Control = __builtin_bswap32(EVR_PULSECONTROL_OUTSTATE |
                                           EVR_PULSECONTROL_ENA);  // OUTSTATE is the board's
  EXPECT_FALSE(out(3));
}

TEST_F(Receiver, PrescaledPulsesAndThePulseFlag) {
  link_up();
  EvrSetPulseMap(er, 0, 0x05, 7, -1, -1);
  EvrSetPulseMap(er, 0, 0x05, 8, -1, -1);
  EvrSetPulseParams(er, 7, 4, 3, 2);  // active after 12 ticks, for 8
  EvrSetPulseParams(er, 8, 1, 0, 0);  // width 0: no pulse
  EvrSetPulseProperties(er, 7, 0, 0, 0, 1, 1);
  EvrSetPulseProperties(er, 8, 0, 0, 0, 1, 1);
  EvrSetPulseIrqMap(er, 1 << 7);
  EvgSendSWEvent(eg, 0x05);
  sim::advance(11);
  EXPECT_FALSE(flags() & EVR_IRQFLAG_PULSE);
  sim::advance(1);
  EXPECT_TRUE(out(7));
  EXPECT_FALSE(out(8));
  EXPECT_TRUE(flags() & EVR_IRQFLAG_PULSE);
  sim::advance(7);
  EXPECT_TRUE(out(7));
  sim::advance(1);
  EXPECT_FALSE(out(7));
  EvrSetPulseProperties(er, 7, -1, -1, -1, -1, 0);  // disabling ends a pulse at once
  EvrSetPulseProperties(er, 7, -1, -1, -1, -1, 1);
  EvgSendSWEvent(eg, 0x05);
  sim::advance(14);
  EvrSetPulseProperties(er, 7, -1, -1, -1, -1, 0);
  EXPECT_FALSE(out(7));
  sim::advance(100);
  EXPECT_FALSE(out(7));
}

TEST_F(Receiver, ViolationAndVersionAreTheBoards) {
  EXPECT_EQ(EvrGetViolation(er, 1), 1);
  EXPECT_EQ(EvrGetViolation(er, 0), 0);
  sim::set_irq_flag("evr0", EVR_IRQFLAG_VIO);
  EXPECT_EQ(EvrGetViolation(er, 0), 1);
  EXPECT_EQ(EvrGetFormFactor(er), 1);
  er->FPGAVersion = 0;
  EXPECT_EQ(EvrGetFormFactor(er), 1);
}
