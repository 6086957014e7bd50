// What the rows of bench_sim share: the shared system a row starts, the
// boards' setup for events, and the trace kept small.
#ifndef ZELT_BENCH_ROWS_H
#define ZELT_BENCH_ROWS_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "zelt_sim.h"

namespace zelt::bench {

namespace sim = zelt::sim;

// A shared system with manual time that a row starts and, whatever happens
// in the row, stops again; named after this process and the row, so that
// rows never meet on one.
class SharedSystem {
 public:
  SharedSystem(const std::string &row, int receivers, bool manual_time = true)
      : name_("bench-" + std::to_string(getpid()) + "-" + row) {
    sim::shared::Options o;
    o.manual_time = manual_time;
    o.receivers = receivers;
    sim::shared::start(name_, o);
  }
  ~SharedSystem() {
    try {
      sim::shared::stop(name_);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "bench_sim: %s\n", e.what());
    }
  }
  SharedSystem(const SharedSystem &) = delete;
  SharedSystem &operator=(const SharedSystem &) = delete;
  const std::string &name() const { return name_; }

 private:
  std::string name_;
};

// The trace is kept, as in a test; cleared now and then so that it does not grow.
inline void keep_trace_small(std::uint64_t i) {
  if ((i & 0xFFFF) == 0) sim::trace::clear();
}

// The event every events row sends: a software event that the receivers map
// into their FIFO.
constexpr int kEventCode = 0x7D;

// The generator sends software events.
inline void arm_sender(volatile ZeltEgRegs *eg) {
  EvgEnable(eg, 1);
  EvgSWEventEnable(eg, 1);
}

// The receiver stores kEventCode in its FIFO.
inline void arm_fifo(volatile ZeltErRegs *er) {
  EvrEnable(er, 1);
  EvrSetFIFOEvent(er, 0, kEventCode, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrEnableFIFO(er, 1);
}

// Registers, for one repetition, the rows whose work runs in processes of
// their own: SharedTrappedRead, SharedWallClockRead, SharedEventsToFifo,
// SharedAdvance, SameBoard1, then for each count N PrivateScalingN,
// SharedScalingN, PrivateEventsN, SharedEventsN and SharedSameBoardN.
void register_process_rows(const std::vector<int> &counts);

}  // namespace zelt::bench

#endif
