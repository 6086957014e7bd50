// The generator's signals in a waveform: the events it sends, its sequence
// RAMs' runs, the MXC counters while they are mapped, the DBus bits from
// each source and the AC input.
#include <cstdint>
#include <vector>

#include "egbits.h"
#include "vcd_fixture.h"

namespace {

namespace sim = zelt::sim;
using simt::Vcd;
using simt::VcdChange;
using Ticks = std::vector<std::uint64_t>;

class Waveform : public simt::Waveform {};

// The edges of a counter of period p started at `start`, seen from `from`
// to `to`: rising every p ticks, falling (p + 1) / 2 ticks after each rise.
Ticks mxc_edges(std::uint64_t p, std::uint64_t start, std::uint64_t from, std::uint64_t to,
                bool rising) {
  Ticks out;
  for (std::uint64_t rise = start; rise <= to; rise += p) {
    const std::uint64_t t = rising ? rise : rise + (p + 1) / 2;
    if (t > from && t <= to) out.push_back(t);
  }
  return out;
}

}  // namespace

TEST_F(Waveform, ASequenceRunAndTheEventsItSends) {
  const struct {
    unsigned at;
    int code;
  } sequence[] = {{0, 0x7D}, {200, 0x10}, {400, 0x7D}, {600, 0x11}};
  EvgEnable(eg, 1);
  for (int i = 0; i < 4; ++i) EvgSetSeqRamEvent(eg, 0, i, sequence[i].at, sequence[i].code);
  EvgSetSeqRamEvent(eg, 0, 4, 600, 0);
  EvgSeqRamControl(eg, 0, 1, 0, 0, 1, -1);
  record();
  sim::advance(10);
  const std::uint64_t t = sim::now();
  EvgSeqRamSWTrig(eg, 0);
  sim::advance(1000);
  const Vcd v = recorded();
  expect_changes_only(v);
  EXPECT_EQ(v.edges("evg0.seq0_run", 1), Ticks{t});
  EXPECT_EQ(v.edges("evg0.seq0_run", 0), Ticks{t + 600});
  EXPECT_EQ(v.changes("evg0.seq1_run").size(), 1u);
  std::vector<VcdChange> codes = {{t - 10, 0}};
  for (const auto &e : sequence) {
    codes.push_back({t + e.at, static_cast<std::int64_t>(e.code)});
    codes.push_back({t + e.at + 1, 0});
  }
  for (const char *s : {"evg0.event", "evr0.event", "evr1.event"}) EXPECT_EQ(v.changes(s), codes);
}

// Events of one tick are each written, in the order they went out.
TEST_F(Waveform, EventsOfOneTickAreEachWritten) {
  EvgEnable(eg, 1);
  for (int i = 0; i < 3; ++i) EvgSetSeqRamEvent(eg, 1, i, 5, 0x50 + i);
  EvgSetSeqRamEvent(eg, 1, 3, 5, 0);
  EvgSeqRamControl(eg, 1, 1, 1, 0, 1, -1);
  record();
  const std::uint64_t t = sim::now();
  EvgSeqRamSWTrig(eg, 1);
  sim::advance(10);
  const Vcd v = recorded();
  EXPECT_EQ(
      v.changes("evr1.event"),
      (std::vector<VcdChange>{{t, 0}, {t + 5, 0x50}, {t + 5, 0x51}, {t + 5, 0x52}, {t + 6, 0}}));
}

// A counter shows its state while a trigger map or its DBus bit uses it; x otherwise.
TEST_F(Waveform, MxcCounterShowsItsStateWhileMapped) {
  for (const std::uint64_t p : {2, 5, 1000}) {
    record();
    EvgSetMXCPrescaler(eg, 4, static_cast<unsigned>(p));
    const std::uint64_t start = sim::now();
    sim::advance(3 * p + 1);
    const std::uint64_t mapped = sim::now();
    EvgSetMxcTrigMap(eg, 4, 1);
    sim::advance(4 * p);
    const std::uint64_t unmapped = sim::now();
    EvgSetMxcTrigMap(eg, 4, -1);
    sim::advance(3 * p);
    const Vcd v = recorded();
    expect_changes_only(v);
    const std::vector<VcdChange> c = v.changes("evg0.mxc4");
    ASSERT_GE(c.size(), 3u) << p;
    EXPECT_EQ(c.front(), (VcdChange{start, -1})) << p;
    EXPECT_EQ(c[1], (VcdChange{mapped, (mapped - start) % p < (p + 1) / 2})) << p;
    EXPECT_EQ(c.back(), (VcdChange{unmapped, -1})) << p;
    Ticks rises = v.edges("evg0.mxc4", 1), falls = v.edges("evg0.mxc4", 0);
    std::erase(rises, mapped);
    std::erase(falls, mapped);
    EXPECT_EQ(rises, mxc_edges(p, start, mapped, unmapped - 1, true)) << p;
    EXPECT_EQ(falls, mxc_edges(p, start, mapped, unmapped - 1, false)) << p;
    EvgSetMXCPrescaler(eg, 4, 0);
  }
}

// Bus bit b follows counter b, here one that changes every tick over
// several fillings of the queue, worked out only as time passes.
TEST_F(Waveform, DbusFollowsItsMxcCounterEveryTick) {
  record();
  EvgSetMXCPrescaler(eg, 1, 2);
  const std::uint64_t start = sim::now();
  EvgSetDBusMap(eg, 1, EVG_DBUSSOURCE_MXC);
  const std::uint64_t mapped = sim::now();
  sim::advance(200001);
  EvgSetDBusMap(eg, 1, EVG_DBUSSOURCE_OFF);
  const std::uint64_t off = sim::now();
  sim::advance(10);
  const Vcd v = recorded();
  const std::vector<VcdChange> bus = v.changes("evr0.dbus1");
  ASSERT_EQ(bus.size(), 1 + (off - mapped) + 1);  // the start, one per tick, then off
  for (std::size_t i = 1; i + 1 < bus.size(); ++i)
    ASSERT_EQ(bus[i], (VcdChange{mapped + i - 1, (mapped + i - 1 - start) % 2 == 0}));
  EXPECT_EQ(bus.back(), (VcdChange{off, 0}));
  EXPECT_EQ(v.changes("evg0.mxc1").size(), bus.size());  // mapped onto the bus
  EXPECT_EQ(v.changes("evg0.mxc1").back(), (VcdChange{off, -1}));
}

TEST_F(Waveform, DbusBitsFromInputsAndFromTheReceivers) {
  EvgSetUnivinMap(eg, 3, -1, 2);
  EvgSetDBusMap(eg, 2, EVG_DBUSSOURCE_EXT);
  EvrSetBackDBus(ers[1], 5, 1 << 4);
  EvgSetDBusMap(eg, 4, EVG_DBUSSOURCE_FWD);
  EvgRxEnable(eg, 1);
  record();
  const std::uint64_t t = sim::now();
  sim::set_input("evg0", 'U', 3, 1);
  sim::set_input("evr1", 'F', 5, 1);
  sim::advance(10);
  sim::set_input("evg0", 'U', 3, 0);
  EvgRxEnable(eg, 0);  // the generator receives nothing
  sim::advance(10);
  EvgRxEnable(eg, 1);
  sim::advance(10);
  EvgSetDBusMap(eg, 4, EVG_DBUSSOURCE_OFF);
  const Vcd v = recorded();
  expect_changes_only(v);
  EXPECT_EQ(v.changes("evr0.dbus2"), (std::vector<VcdChange>{{t, 0}, {t, 1}, {t + 10, 0}}));
  EXPECT_EQ(v.changes("evr0.dbus4"),
            (std::vector<VcdChange>{{t, 0}, {t, 1}, {t + 10, 0}, {t + 20, 1}, {t + 30, 0}}));
  EXPECT_EQ(v.changes("evg0.univ_in3"), (std::vector<VcdChange>{{t, 0}, {t, 1}, {t + 10, 0}}));
}

// ac_in pulses for a tick each mains period; ac_out when a pulse came
// through the divider and the delay.
TEST_F(Waveform, AcInputAndWhatComesThrough) {
  record();
  const std::uint64_t t = sim::now();
  sim::set_ac_frequency(static_cast<double>(sim::TICKS_PER_SECOND) / 10000);  // 10000 ticks
  EvgSetACInput(eg, 0, 0, 2, 1);  // every second pulse, 0.1 ms later
  sim::advance(60005);
  const Vcd v = recorded();
  Ticks mains;
  for (std::uint64_t k = 1; k <= 6; ++k) {
    mains.push_back(t + 10000 * k);
    EXPECT_EQ(v.at("evg0.ac_in", t + 10000 * k + 1), 0);
  }
  EXPECT_EQ(v.edges("evg0.ac_in", 1), mains);
  const std::uint64_t d = sim::AC_DELAY_TICKS;
  EXPECT_EQ(v.edges("evg0.ac_out", 1), (Ticks{t + 20000 + d, t + 40000 + d}));
}
