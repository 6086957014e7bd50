// A program on one host of the namespace test, on that host's shared
// system (attached through the simulation API, boards through the library):
//   net_probe arm SYSTEM         receiver 0 saves code 1 in its FIFO
//   net_probe send SYSTEM N MS   the generator sends code 1 N times, MS apart
//   net_probe fifo SYSTEM        receiver 0's FIFO, one "code tick" a line
//   net_probe evan SYSTEM        the generator's Evan records, likewise
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "egapi.h"
#include "erapi.h"
#include "fifo_arrivals.h"
#include "zelt_sim.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  zelt::sim::shared::attach(argv[2]);
  volatile ZeltEgRegs *eg = nullptr;
  volatile ZeltErRegs *er = nullptr;
  if (what == "arm" || what == "fifo") {
    if (EvrOpen(&er, zelt::sim::evr_path(0).c_str()) < 0) return 1;
    if (what == "arm") {
      EvrEnable(er, 1);
      EvrSetFIFOEvent(er, 0, 1, 1);
      EvrMapRamEnable(er, 0, 1);
      EvrEnableFIFO(er, 1);
    } else {
      for (const Arrival &a : fifo_arrivals(er))
        std::printf("%u %llu\n", a.code, (unsigned long long)a.tick);
    }
    return 0;
  }
  if (EvgOpen(&eg, zelt::sim::evg_path().c_str()) < 0) return 1;
  if (what == "send" && argc == 5) {
    EvgEnable(eg, 1);
    EvgSWEventEnable(eg, 1);
    EvgEvanEnable(eg, 1);
    for (int n = std::atoi(argv[3]); n > 0; --n) {
      EvgSendSWEvent(eg, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
    }
    return 0;
  }
  if (what == "evan") {
    EvanStruct ev;
    while (EvgEvanGetEvent(eg, &ev) == 0)
      std::printf("%u %llu\n", ev.EventCode,
                  (unsigned long long)(std::uint64_t{ev.TimestampHigh} << 32 | ev.TimestampLow));
    return 0;
  }
  return 2;
}
