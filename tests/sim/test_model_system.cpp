// The board models alone: a system built over plain memory, with no preload,
// no region, no signals and no host, run by advancing its clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "boards/system.h"
#include "egbits.h"
#include "erbits.h"

namespace zelt::sim {
namespace {

namespace evg = layout::evg;
namespace evr = layout::evr;

// What an observer is told: the codes sent, and each change of pulse
// generator 0's level at any receiver, with the tick it happened at.
struct Watch : Observer {
  explicit Watch(System &s) : sys(s), level(static_cast<std::size_t>(s.receivers())) {}
  void sent(std::uint8_t code) override { codes.push_back(code); }
  void pulse(const Evr &r, int n) override {
    const bool now = r.pulses.level(0);
    if (n == 0 && level.at(static_cast<std::size_t>(r.id() - 1)) != now)
      edges.emplace_back(sys.now(), now);
    level[static_cast<std::size_t>(r.id() - 1)] = now;
  }
  System &sys;
  std::vector<bool> level;
  std::vector<std::uint8_t> codes;
  std::vector<std::pair<std::uint64_t, bool>> edges;
};

struct FreeMemory {
  void operator()(std::uint8_t *p) const { std::free(p); }
};

// A system of one generator and `receivers` receivers in memory of its own.
struct ModelSystem {
  explicit ModelSystem(int receivers)
      : bytes((System::bytes(receivers) + 4095) & ~std::size_t{4095}),
        memory(static_cast<std::uint8_t *>(std::aligned_alloc(4096, bytes))) {
    std::memset(memory.get(), 0, bytes);
    sys = std::make_unique<System>(SystemMemory{memory.get(), receivers, 0, nullptr, false}, true);
  }
  std::size_t bytes;
  std::unique_ptr<std::uint8_t, FreeMemory> memory;
  std::unique_ptr<System> sys;
};

constexpr std::uint8_t kCode = 0x2A;
constexpr std::uint32_t kDelay = 10, kWidth = 5;

// The receiver saves kCode in its FIFO and triggers pulse generator 0
// (delay kDelay, width kWidth ticks), which every output carries at power-on.
void arm(Evr &r) {
  const std::uint32_t entry = evr::MapEntry(0, kCode);
  r.regs.bus_write(entry + evr::MapIntEvent, 32, EVR_INTEVENT_SAVE);
  r.regs.bus_write(entry + evr::MapPulseTrigger, 32, 1u << 0);
  r.regs.bus_write(evr::PulsePrescaler(0), 32, 1);
  r.regs.bus_write(evr::PulseDelay(0), 32, kDelay);
  r.regs.bus_write(evr::PulseWidth(0), 32, kWidth);
  r.regs.bus_write(evr::PulseControl(0), 32, EVR_PULSECONTROL_ENA | EVR_PULSECONTROL_MAPTRIG);
  r.regs.bus_write(evr::Control, 32, EVR_CONTROL_MSEN | EVR_CONTROL_MAPENA | EVR_CONTROL_FIFOEN);
}

// One receiver armed, its generator on: a software event of kCode is sent,
// and a read of FIFOEvent takes a record out.
struct Armed {
  Armed() : sys(*m.sys), r(sys.evr(0)), g(sys.evg()) {
    arm(r);
    g.regs.bus_write(evg::Control, 32, EVG_CONTROL_MASTEREN);
  }
  void send() { g.regs.bus_write(evg::SWEvent, 32, EVG_SWEVENT_SWENA | kCode); }
  std::uint32_t take() { return r.regs.bus_read(evr::FIFOEvent, 32) & 0xFF; }
  ModelSystem m{1};
  System &sys;
  Evr &r;
  Evg &g;
};

TEST(ModelSystem, SoftwareEventReachesTheFifoAndPulsesAnOutput) {
  ModelSystem m(2);
  System &sys = *m.sys;
  Watch watch(sys);
  sys.observe(watch);
  for (int n = 0; n < sys.receivers(); ++n) arm(sys.evr(n));
  sys.clock.run_until(1000);

  Evg &g = sys.evg();
  g.regs.bus_write(evg::Control, 32, EVG_CONTROL_MASTEREN);
  g.regs.bus_write(evg::SWEvent, 32, EVG_SWEVENT_SWENA | kCode);
  EXPECT_EQ(watch.codes, std::vector<std::uint8_t>{kCode});

  for (int n = 0; n < sys.receivers(); ++n) {
    Evr &r = sys.evr(n);
    EXPECT_EQ(r.fifo.size(), 1u) << "receiver " << n;
    EXPECT_EQ(r.regs.bus_read(evr::FIFOEvent, 32) & 0xFF, kCode) << "receiver " << n;
    EXPECT_EQ(r.fifo.size(), 0u) << "the read took it";
    EXPECT_EQ(r.pulses.output_level('F', 0), 0);
  }
  sys.clock.run_until(1000 + kDelay - 1);
  EXPECT_EQ(sys.evr(1).pulses.output_level('F', 0), 0);
  sys.clock.run_until(1000 + kDelay);
  EXPECT_EQ(sys.evr(1).pulses.output_level('F', 0), 1);
  EXPECT_EQ(sys.evr(1).pulses.output_level('T', 7), 1);
  sys.clock.run_until(1000 + kDelay + kWidth);
  EXPECT_EQ(sys.evr(1).pulses.output_level('F', 0), 0);
  EXPECT_EQ(sys.now(), 1000 + kDelay + kWidth);

  // Each receiver's edges, as its observer saw them, at their ticks.
  const std::vector<std::pair<std::uint64_t, bool>> one = {{1000 + kDelay, true},
                                                           {1000 + kDelay + kWidth, false}};
  std::vector<std::pair<std::uint64_t, bool>> both = one;
  both.insert(both.begin() + 1, one[0]);
  both.push_back(one[1]);
  EXPECT_EQ(watch.edges, both);
}

// A second system built over the first one's memory finds it as it was
// left: the state lives in the memory, not in the objects.
TEST(ModelSystem, AnotherBuildOverTheSameMemoryFindsTheBoardsAsTheyWere) {
  ModelSystem m(1);
  arm(m.sys->evr(0));
  m.sys->clock.run_until(77);
  m.sys.reset();
  System again(SystemMemory{m.memory.get(), 1, 0, nullptr, false}, false);
  EXPECT_EQ(again.now(), 77u);
  again.evg().regs.bus_write(evg::Control, 32, EVG_CONTROL_MASTEREN);
  again.evg().regs.bus_write(evg::SWEvent, 32, EVG_SWEVENT_SWENA | kCode);
  again.clock.run_until(77 + kDelay);
  EXPECT_EQ(again.evr(0).pulses.output_level('U', 3), 1);
  EXPECT_EQ(again.evr(0).regs.bus_read(evr::FIFOEvent, 32) & 0xFF, kCode);
}

// The sender may put a record into an empty FIFO while a read of FIFOEvent
// shows the latched code (here from within the read, after the FIFO has
// looked): that read takes nothing out, and the next one shows the record
// and takes it.
TEST(ModelSystem, ARecordPutInDuringAReadOfTheEmptyFifoStaysForTheNextRead) {
  Armed a;
  bool sent = false;
  a.r.regs.on_read(evr::FIFOEvent, [&](std::uint32_t, std::uint32_t shown) {
    if (!sent) a.send();
    sent = true;
    return shown;
  });
  EXPECT_EQ(a.take(), 0u);  // nothing taken out yet
  EXPECT_EQ(a.r.fifo.size(), 1u);
  EXPECT_EQ(a.take(), kCode);
  EXPECT_EQ(a.r.fifo.size(), 0u);
}

// A sender killed between making a record whole and counting it leaves a
// record the readers may take already; the repair after the model lock's
// owner died counts it, so that the next event neither overwrites it nor
// goes where no reader looks.
TEST(ModelSystem, ARecordADeadSenderMadeWholeIsCountedByTheRepair) {
  Armed a;
  Evr &r = a.r;
  const auto half_saved = [&](std::uint8_t code) {
    EvrFifo::State &f = r.state.fifo;
    EvrFifo::Record &rec = f.ring[f.put % EvrFifo::SLOTS];
    rec.code = code;
    rec.seq = static_cast<std::uint32_t>(f.put + 1);
  };
  for (const bool taken_before_repair : {true, false}) {
    half_saved(0x33);
    if (taken_before_repair) {
      EXPECT_EQ(a.take(), 0x33u);
    }
    a.sys.repair();
    a.send();
    if (!taken_before_repair) {
      EXPECT_EQ(a.take(), 0x33u);
    }
    EXPECT_EQ(a.take(), kCode) << taken_before_repair;
    EXPECT_EQ(r.fifo.size(), 0u) << taken_before_repair;
    EXPECT_FALSE(r.regs.bus_read(evr::IrqFlag, 32) & EVR_IRQFLAG_EVENT);
  }
}

}  // namespace
}  // namespace zelt::sim
