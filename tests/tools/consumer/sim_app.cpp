// A user's test program on the installed simulated boards: an event sent by
// the generator is saved in the receiver's FIFO.
#include <zelt/egapi.h>
#include <zelt/erapi.h>
#include <zelt/zelt_sim.h>

#include <cstdio>

namespace sim = zelt::sim;

int main() {
  sim::reset(1);
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  int gfd = EvgOpen(&eg, sim::evg_path().c_str());
  int rfd = EvrOpen(&er, sim::evr_path(0).c_str());
  if (gfd < 0 || rfd < 0) return std::puts("sim_app: cannot open the boards"), 1;

  EvrEnable(er, 1);
  EvrSetFIFOEvent(er, 0, 0x7D, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrEnableFIFO(er, 1);
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
  EvgSendSWEvent(eg, 0x7D);
  sim::advance(sim::TICKS_PER_SECOND / 1000);

  FIFOEvent fe;
  int got = EvrGetFIFOEvent(er, &fe);
  EvrClose(rfd);
  EvgClose(gfd);
  if (got != 0 || fe.EventCode != 0x7D) return std::puts("sim_app: event not in the FIFO"), 1;
  std::puts("sim_app: ok");
  return 0;
}
