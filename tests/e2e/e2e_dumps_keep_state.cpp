// Every dump and status print of both boards (and the reads of flags that
// the tools print) leaves the boards as they were.
// The receiver's FIFO holds events, its interrupt flags are set, the
// generator's Evan unit holds records and its violation flag is set; after
// the print every register reads as before (a look at the registers that
// takes nothing out), the print wrote nothing, and every FIFO event and Evan
// record is still there, in order.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "egbits.h"
#include "erbits.h"
#include "printed.h"
#include "timing_system.h"

namespace {

namespace sim = zelt::sim;

struct Print {
  const char *name;
  void (*run)(volatile ZeltEgRegs *eg, volatile ZeltErRegs *er);
};

const Print kPrints[] = {
    {"EvrDumpStatus", [](auto, auto er) { EvrDumpStatus(er); }},
    {"EvrDumpHex", [](auto, auto er) { EvrDumpHex(er); }},
    {"EvrDumpMapRam0", [](auto, auto er) { EvrDumpMapRam(er, 0); }},
    {"EvrDumpMapRam1", [](auto, auto er) { EvrDumpMapRam(er, 1); }},
    {"EvrDumpPulses", [](auto, auto er) { EvrDumpPulses(er, EVR_PULSE_COUNT); }},
    {"EvrDumpFPOutMap", [](auto, auto er) { EvrDumpFPOutMap(er, EVR_FPOUT_COUNT); }},
    {"EvrDumpUnivOutMap", [](auto, auto er) { EvrDumpUnivOutMap(er, EVR_UNIVOUT_COUNT); }},
    {"EvrDumpTBOutMap", [](auto, auto er) { EvrDumpTBOutMap(er, EVR_TBOUT_COUNT); }},
    {"EvrGetViolation", [](auto, auto er) { std::printf("%d\n", EvrGetViolation(er, 0)); }},
    {"EvrGetIrqFlags", [](auto, auto er) { std::printf("%x\n", EvrGetIrqFlags(er)); }},
    {"EvgACDump", [](auto eg, auto) { EvgACDump(eg); }},
    {"EvgMXCDump", [](auto eg, auto) { EvgMXCDump(eg); }},
    {"EvgTriggerEventDump", [](auto eg, auto) { EvgTriggerEventDump(eg); }},
    {"EvgUnivinDump", [](auto eg, auto) { EvgUnivinDump(eg); }},
    {"EvgDBusDump", [](auto eg, auto) { EvgDBusDump(eg); }},
    {"EvgSeqRamStatus0", [](auto eg, auto) { EvgSeqRamStatus(eg, 0); }},
    {"EvgSeqRamStatus1", [](auto eg, auto) { EvgSeqRamStatus(eg, 1); }},
    {"EvgSeqRamDump0", [](auto eg, auto) { EvgSeqRamDump(eg, 0); }},
    {"EvgSeqRamDump1", [](auto eg, auto) { EvgSeqRamDump(eg, 1); }},
    {"EvgGetViolation", [](auto eg, auto) { std::printf("%d\n", EvgGetViolation(eg, 0)); }},
};

void PrintTo(const Print &p, std::ostream *os) { *os << p.name; }

const int kCodes[] = {0x01, 0x7D, 0x22};
constexpr std::uint64_t kGap = 100;  // ticks between the events
constexpr std::uint32_t kEvrFlags = EVR_IRQFLAG_FF | EVR_IRQFLAG_HB | EVR_IRQFLAG_PULSE;

// Every word of both windows, as a read would show it.
std::vector<std::uint32_t> look() {
  std::vector<std::uint32_t> words;
  for (std::uint32_t off = 0; off < EVG_WINDOW_SIZE; off += 4)
    words.push_back(sim::peek32("evg0", off));
  for (std::uint32_t off = 0; off < EVR_WINDOW_SIZE; off += 4)
    words.push_back(sim::peek32("evr0", off));
  return words;
}

class DumpsKeepState : public TimingSystem, public ::testing::WithParamInterface<Print> {
 protected:
  void SetUp() override {
    TimingSystem::SetUp();
    save_in_fifo({kCodes[0], kCodes[1], kCodes[2]});
    EvgSWEventEnable(eg, 1);
    EvgEvanEnable(eg, 1);
    for (int code : kCodes) {
      sent.push_back({static_cast<unsigned>(code), sim::now()});
      EvgSendSWEvent(eg, code);
      sim::advance(kGap);
    }
    // Something in every table the prints show.
    EvrSetFIFOEvent(er, 1, 0x33, 1);
    EvgSetSeqRamEvent(eg, 0, 0, 100, 0x10);
    EvgSetSeqRamEvent(eg, 1, 0, 200, 0x11);
    sim::set_irq_flag("evr0", kEvrFlags);
    sim::set_irq_flag("evg0", EVG_IRQFLAG_VIOFLAG);
  }

  std::vector<Arrival> sent;  // each event's code and tick, at the receiver and in Evan
};

TEST_P(DumpsKeepState, BoardsAreAsTheyWere) {
  const std::uint32_t flags = EvrGetIrqFlags(er);
  ASSERT_EQ(flags & (kEvrFlags | EVR_IRQFLAG_EVENT | EVR_IRQFLAG_VIO),
            kEvrFlags | EVR_IRQFLAG_EVENT | EVR_IRQFLAG_VIO);
  const std::vector<std::uint32_t> before = look();
  sim::trace::clear();

  EXPECT_NE(printed([&] { GetParam().run(eg, er); }), "");

  for (const sim::Access &a : sim::trace::list())
    EXPECT_EQ(a.dir, sim::Dir::Read) << sim::trace::line(a);
  EXPECT_EQ(look(), before);
  EXPECT_EQ(static_cast<std::uint32_t>(EvrGetIrqFlags(er)), flags);
  EXPECT_EQ(EvgGetViolation(eg, 0), 1);
  EXPECT_EQ(at_receiver(), sent);
  EXPECT_EQ(at_evan(), sent);
}

INSTANTIATE_TEST_SUITE_P(EveryPrint, DumpsKeepState, ::testing::ValuesIn(kPrints),
                         [](const ::testing::TestParamInfo<Print> &p) { return p.param.name; });

}  // namespace
