// The demo's setup (examples/demo.c) at a scale a picture can show, ticks
// instead of tenths of a second, recorded into a waveform file:
//   sim_vcd_demo FILE
// Sequence RAM 0 plays 0x7d at 0, 0x10 at 200, 0x7d at 400 and 0x11 at 600
// ticks after its trigger. The receiver maps 0x7d to pulse generator 0
// (delay 30, width 100 ticks) on FP output 0, saves every code in its FIFO,
// and requests an interrupt while the FIFO holds one; the program empties
// the FIFO 40 ticks after each arrival, as a handler would.
#include <cstdio>

#include "egapi.h"
#include "erapi.h"
#include "erbits.h"
#include "zelt_sim.h"

namespace sim = zelt::sim;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sim_vcd_demo FILE\n");
    return 2;
  }
  const struct {
    unsigned at;
    int code;
  } sequence[] = {{0, 0x7D}, {200, 0x10}, {400, 0x7D}, {600, 0x11}};
  sim::reset(1);
  volatile ZeltEgRegs *eg = nullptr;
  volatile ZeltErRegs *er = nullptr;
  const int evg = EvgOpen(&eg, sim::evg_path().c_str()),
            evr = EvrOpen(&er, sim::evr_path().c_str());
  if (evg < 0 || evr < 0) return 1;
  erapiDebug = 0;
  EvgEnable(eg, 1);
  EvrEnable(er, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrEnableFIFO(er, 1);
  EvrSetPulseParams(er, 0, 1, 30, 100);
  EvrSetPulseProperties(er, 0, 0, 0, 0, 1, 1);
  EvrSetPulseMap(er, 0, 0x7D, 0, -1, -1);
  EvrSetFPOutMap(er, 0, 0);
  for (int i = 0; i < 4; ++i) {
    EvrSetFIFOEvent(er, 0, sequence[i].code, 1);
    EvgSetSeqRamEvent(eg, 0, i, sequence[i].at, sequence[i].code);
  }
  EvgSetSeqRamEvent(eg, 0, 4, sequence[3].at, 0);
  EvgSeqRamControl(eg, 0, 1, 0, 0, 1, -1);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  EvrClearIrqFlags(er, EVR_IRQFLAG_VIO);

  sim::advance(1000);
  sim::vcd::start(argv[1]);
  sim::advance(50);
  EvgSeqRamSWTrig(eg, 0);
  unsigned now = 0;
  for (const auto &e : sequence) {
    sim::advance(e.at + 40 - now);
    now = e.at + 40;
    FIFOEvent fe;
    while (EvrGetFIFOEvent(er, &fe) == 0) continue;
  }
  sim::advance(150);
  sim::vcd::stop();
  EvrClose(evr);
  EvgClose(evg);
  return 0;
}
