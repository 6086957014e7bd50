// The waveform file: what it declares, that it holds changes only and ends
// whole however its writer ends, and the receivers' signals in it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "erbits.h"
#include "vcd_fixture.h"

namespace {

namespace sim = zelt::sim;
using simt::Vcd;
using Ticks = std::vector<std::uint64_t>;

class Waveform : public simt::Waveform {};

}  // namespace

TEST_F(Waveform, DeclaresEveryBoardsSignalsInTicksOfTheEventClock) {
  sim::advance(1234);
  record();
  const Vcd v = recorded();
  EXPECT_EQ(v.timescale(), "8 ns");
  const struct {
    const char *signal;
    int width;
  } declared[] = {
      {"evg0.event", 8},    {"evg0.seq0_run", 1}, {"evg0.seq1_run", 1}, {"evg0.mxc15", 1},
      {"evg0.dbus7", 1},    {"evg0.ac_in", 1},    {"evg0.ac_out", 1},   {"evg0.univ_in15", 1},
      {"evr0.event", 8},    {"evr0.pulse31", 1},  {"evr0.fp_out31", 1}, {"evr0.univ_out31", 1},
      {"evr0.tb_out63", 1}, {"evr0.fp_in15", 1},  {"evr0.irq", 1},      {"evr0.dbus7", 1},
      {"evr1.event", 8},    {"evr1.pulse0", 1},   {"evr1.tb_out0", 1},  {"evr1.dbus0", 1},
  };
  for (const auto &d : declared) {
    ASSERT_TRUE(v.has(d.signal)) << d.signal;
    EXPECT_EQ(v.width(d.signal), d.width) << d.signal;
  }
  EXPECT_FALSE(v.has("evr2.event"));
  EXPECT_FALSE(v.has("evr0.pulse32"));
  EXPECT_FALSE(v.has("evr0.tb_out64"));
  // One bus, seen on every board.
  EXPECT_EQ(v.id("evr0.dbus3"), v.id("evg0.dbus3"));
  EXPECT_EQ(v.id("evr1.dbus3"), v.id("evg0.dbus3"));
  // Every signal starts at the tick the recording started, at the board's level.
  for (const std::string &s : v.signals()) {
    ASSERT_FALSE(v.changes(s).empty()) << s;
    const std::int64_t at_start = s.find(".mxc") != std::string::npos ? -1 : 0;  // not mapped
    EXPECT_EQ(v.changes(s)[0], (simt::VcdChange{1234, at_start})) << s;
  }
}

// Delay and width count prescaled ticks (a prescaler of 0 counts as 1).
TEST_F(Waveform, PulseRisesItsDelayAfterTheEventAndFallsItsWidthLater) {
  const struct {
    unsigned presc, delay, width;
    int code;
  } cases[] = {{1, 10, 100, 0x7D}, {0, 10, 100, 0x30}, {5, 3, 7, 0x31}, {1, 0, 1, 0x32}};
  link_up();
  for (int n = 0; n < 4; ++n)
    pulse_on(n, cases[n].presc, cases[n].delay, cases[n].width, cases[n].code, 3 + n);
  record();
  std::vector<std::uint64_t> sent;
  for (const auto &c : cases) {
    sim::advance(17);
    sent.push_back(sim::now());
    EvgSendSWEvent(eg, c.code);
    sim::advance(1000);
  }
  const Vcd v = recorded();
  expect_changes_only(v);
  for (int n = 0; n < 4; ++n) {
    const auto &c = cases[n];
    const std::uint64_t t = sent[n], unit = c.presc > 1 ? c.presc : 1;
    for (const char *board : {"evg0", "evr0", "evr1"}) {
      const std::string event = std::string(board) + ".event";
      EXPECT_EQ(v.at(event, t), c.code) << event;
      EXPECT_EQ(v.at(event, t + 1), 0) << event;  // shown for one tick
    }
    const std::uint64_t rise = t + c.delay * unit, fall = rise + c.width * unit;
    for (const std::string &s :
         {"evr0.pulse" + std::to_string(n), "evr0.fp_out" + std::to_string(3 + n)}) {
      EXPECT_EQ(v.edges(s, 1), Ticks{rise}) << s;
      EXPECT_EQ(v.edges(s, 0), Ticks{fall}) << s;
    }
    EXPECT_EQ(v.changes("evr1.pulse" + std::to_string(n)).size(), 1u);  // not set up there
  }
}

// An output shows what it carries from the write of its map on, in each group.
TEST_F(Waveform, AnOutputMapChangeShowsOnTheMappedOutput) {
  const struct {
    const char *output;
    int (*set_map)(volatile ZeltErRegs *, int, int);
    int n;
  } groups[] = {{"fp_out", EvrSetFPOutMap, 5},
                {"univ_out", EvrSetUnivOutMap, 30},
                {"tb_out", EvrSetTBOutMap, 63}};
  link_up();
  EvrSetPulseProperties(er, 2, 0, 1, 1, 0, 1);
  EvrSetPulseMap(er, 0, 0x20, -1, 2, -1);  // 0x20 sets pulse generator 2
  EvrSetPulseMap(er, 0, 0x21, -1, -1, 2);  // 0x21 clears it
  EvgSendSWEvent(eg, 0x20);
  record();
  const std::uint64_t t0 = sim::now();
  for (const auto &g : groups) {
    g.set_map(er, g.n, 2);  // carries the active pulse: high at once
    sim::advance(10);
    g.set_map(er, g.n, 63);  // no pulse generator: low
    sim::advance(10);
    g.set_map(er, g.n, 2);
    sim::advance(10);
  }
  EvgSendSWEvent(eg, 0x21);  // the pulse ends on every output that carries it
  const std::uint64_t end = sim::now();
  const Vcd v = recorded();
  expect_changes_only(v);
  for (int i = 0; i < 3; ++i) {
    const std::string s = std::string("evr0.") + groups[i].output + std::to_string(groups[i].n);
    const std::uint64_t t = t0 + 30 * static_cast<std::uint64_t>(i);
    EXPECT_EQ(v.edges(s, 1), (Ticks{t, t + 20})) << s;
    EXPECT_EQ(v.edges(s, 0), (Ticks{t + 10, end})) << s;
    const std::string neighbour =
        std::string("evr0.") + groups[i].output + std::to_string(groups[i].n - 1);
    EXPECT_EQ(v.changes(neighbour).size(), 1u) << neighbour;
  }
}

TEST_F(Waveform, TheInterruptLineFollowsTheRequest) {
  link_up();
  pulse_on(0, 1, 5, 50, 0x7D, 0);
  EvrSetPulseIrqMap(er, 1);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_PULSE));
  record();
  const std::uint64_t t = sim::now();
  EvgSendSWEvent(eg, 0x7D);
  sim::advance(100);
  EvrClearIrqFlags(er, EVR_IRQFLAG_PULSE);
  const std::uint64_t cleared = sim::now();
  sim::advance(10);
  sim::poke32("evr0", 0x000C, EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_VIO);  // VIO is up
  const std::uint64_t poked = sim::now();
  const Vcd v = recorded();
  EXPECT_EQ(v.edges("evr0.irq", 1), (Ticks{t + 5, poked}));
  EXPECT_EQ(v.edges("evr0.irq", 0), Ticks{cleared});
  EXPECT_EQ(v.changes("evr1.irq").size(), 1u);
}

// A FIFO read ends a request only while EVENT's is enabled: records taken
// out before change nothing the line shows, enabling it (a write or a
// poke) raises it while records wait, and the last one taken lowers it.
TEST_F(Waveform, TheInterruptLineFollowsTheFifoWhileItsRequestIsEnabled) {
  link_up();
  EvrSetFIFOEvent(er, 0, 0x7D, 1);
  EvrEnableFIFO(er, 1);
  record();
  FIFOEvent fe;
  for (int i = 0; i < 3; ++i) EvgSendSWEvent(eg, 0x7D);
  sim::advance(10);
  ASSERT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  sim::advance(10);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  const std::uint64_t enabled = sim::now();
  sim::advance(10);
  ASSERT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  sim::advance(10);
  ASSERT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  const std::uint64_t emptied = sim::now();
  sim::advance(10);
  EvgSendSWEvent(eg, 0x7D);
  const std::uint64_t sent = sim::now();
  sim::advance(10);
  sim::poke32("evr0", 0x000C, 0);
  const std::uint64_t poked_off = sim::now();
  sim::advance(10);
  ASSERT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  sim::advance(10);
  EvgSendSWEvent(eg, 0x7D);
  sim::advance(10);
  sim::poke32("evr0", 0x000C, EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT);
  const std::uint64_t poked_on = sim::now();
  sim::advance(10);
  ASSERT_EQ(EvrGetFIFOEvent(er, &fe), 0);
  const std::uint64_t last = sim::now();
  const Vcd v = recorded();
  EXPECT_EQ(v.edges("evr0.irq", 1), (Ticks{enabled, sent, poked_on}));
  EXPECT_EQ(v.edges("evr0.irq", 0), (Ticks{emptied, poked_off, last}));
}

TEST_F(Waveform, InputsShowTheirLevels) {
  record();
  const std::uint64_t t = sim::now();
  sim::set_input("evr1", 'F', 15, 1);
  sim::advance(3);
  sim::pulse_input("evg0", 'U', 0);  // up and down within a tick
  sim::set_input("evr1", 'F', 15, 0);
  const Vcd v = recorded();
  EXPECT_EQ(v.edges("evr1.fp_in15", 1), Ticks{t});
  EXPECT_EQ(v.edges("evr1.fp_in15", 0), Ticks{t + 3});
  EXPECT_EQ(v.changes("evg0.univ_in0"),
            (std::vector<simt::VcdChange>{{t, 0}, {t + 3, 1}, {t + 3, 0}}));
}

TEST_F(Waveform, StopEndsTheFileAtNowAndAStartBeginsAFreshOne) {
  record();
  const std::uint64_t t = sim::now();
  sim::advance(100);
  Vcd first = recorded();
  EXPECT_EQ(first.last_time(), t + 100);
  sim::advance(50);
  sim::vcd::stop();  // nothing runs: nothing to do
  record();
  sim::inject_event(0x44);
  sim::advance(5);
  const Vcd second = recorded();
  EXPECT_EQ(second.changes("evr0.event"),
            (std::vector<simt::VcdChange>{{t + 150, 0}, {t + 150, 0x44}, {t + 151, 0}}));
  EXPECT_EQ(second.last_time(), t + 155);
  EXPECT_THROW(sim::vcd::start("/nonexistent-folder/wave.vcd"), std::runtime_error);
}

// Closing a board writes what is complete: every time step before now.
TEST_F(Waveform, ABoardClosedWritesTheCompleteTimeSteps) {
  link_up();
  pulse_on(0, 1, 10, 100, 0x7D, 0);
  record();
  const std::uint64_t t = sim::now();
  EvgSendSWEvent(eg, 0x7D);
  sim::advance(200);
  volatile ZeltErRegs *again = nullptr;
  EvrClose(EvrOpen(&again, sim::evr_path(0).c_str()));
  const Vcd v(path);  // still recording
  EXPECT_EQ(v.error(), "");
  EXPECT_EQ(v.edges("evr0.pulse0", 1), Ticks{t + 10});
  EXPECT_EQ(v.edges("evr0.pulse0", 0), Ticks{t + 110});
}

// A writer killed at any moment leaves a file that ends at a complete time
// step: each step holds all of its changes, here a pulse with its output.
TEST_F(Waveform, AKilledWriterLeavesAParsableFileOfCompleteTimeSteps) {
  link_up();
  pulse_on(0, 1, 10, 100, 0x7D, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    record();
    for (int i = 0; i < 30000; ++i) {  // several fillings of the queue
      sim::inject_event(0x7D);
      sim::advance(150);
    }
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const Vcd v(path);
  EXPECT_EQ(v.error(), "");
  const Ticks rises = v.edges("evr0.pulse0", 1), falls = v.edges("evr0.pulse0", 0);
  EXPECT_GT(rises.size(), 10000u);
  EXPECT_LT(rises.size(), 30000u);
  EXPECT_EQ(v.edges("evr0.fp_out0", 1), rises);
  EXPECT_EQ(v.edges("evr0.fp_out0", 0), falls);
  EXPECT_EQ(v.edges("evr0.event", 0x7D).size(), v.edges("evr1.event", 0x7D).size());
}

// A poke stores without the board's behaviour; the waveform shows it all the same.
TEST_F(Waveform, PokedRegistersShowOnTheirSignals) {
  record();
  const std::uint64_t t = sim::now();
  sim::poke32("evr0", 0x0200, EVR_PULSECONTROL_ENA | EVR_PULSECONTROL_OUTSTATE);  // Pulse[0]
  sim::advance(5);
  sim::poke16("evr0", 0x0400 + 2 * 3, 63);  // FPOutMap[3]: low
  const Vcd v = recorded();
  expect_changes_only(v);
  EXPECT_EQ(v.edges("evr0.pulse0", 1), Ticks{t});
  for (const char *s : {"evr0.fp_out3", "evr0.univ_out0", "evr0.tb_out63"})
    EXPECT_EQ(v.edges(s, 1), Ticks{t}) << s;  // every output carries generator 0 at power-on
  EXPECT_EQ(v.edges("evr0.fp_out3", 0), Ticks{t + 5});
  EXPECT_EQ(v.changes("evr0.fp_out2").size(), 2u);
}

// From no receiver to the most, each board in a scope of its own.
TEST_F(Waveform, EverySystemSizeHasItsScopes) {
  close_all();
  for (const int receivers : {0, 64}) {
    sim::reset(receivers);
    record();
    sim::inject_event(0x7D);
    sim::advance(3);
    const Vcd v = recorded();
    EXPECT_TRUE(v.has("evg0.ac_out")) << receivers;
    EXPECT_EQ(v.has("evr0.irq"), receivers > 0) << receivers;
    EXPECT_FALSE(v.has("evr" + std::to_string(receivers) + ".irq")) << receivers;
    for (int n = 0; n < receivers; ++n) {
      const std::string e = "evr" + std::to_string(n) + ".event";
      EXPECT_EQ(v.edges(e, 0x7D).size(), 1u) << e;
    }
    if (receivers) {
      EXPECT_EQ(v.id("evr63.tb_out63").size(), 3u);  // the last signal
    }
  }
}
