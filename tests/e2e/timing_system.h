// One generator and one receiver on the simulated boards, opened and enabled
// through the library; every test case starts from a fresh system at tick 0.
#ifndef ZELT_TEST_TIMING_SYSTEM_H
#define ZELT_TEST_TIMING_SYSTEM_H

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "zelt_sim.h"

// An event code and the board tick it was recorded at.
struct Arrival {
  unsigned code;
  std::uint64_t tick;
  bool operator==(const Arrival &o) const { return code == o.code && tick == o.tick; }
};

inline std::ostream &operator<<(std::ostream &os, const Arrival &a) {
  return os << "code 0x" << std::hex << a.code << std::dec << " at tick " << a.tick;
}

class TimingSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    zelt::sim::reset(1);
    evg_fd = EvgOpen(&eg, zelt::sim::evg_path().c_str());
    ASSERT_GE(evg_fd, 0);
    evr_fd = EvrOpen(&er, zelt::sim::evr_path(0).c_str());
    ASSERT_GE(evr_fd, 0);
    ASSERT_NE(EvgEnable(eg, 1), 0);
    ASSERT_NE(EvrEnable(er, 1), 0);
  }

  void TearDown() override {
    if (evr_fd >= 0) EvrClose(evr_fd);
    if (evg_fd >= 0) EvgClose(evg_fd);
  }

  // The receiver saves these codes in its FIFO, which is started.
  void save_in_fifo(std::initializer_list<int> codes) {
    for (int code : codes) ASSERT_EQ(EvrSetFIFOEvent(er, 0, code, 1), 0);
    EvrMapRamEnable(er, 0, 1);
    ASSERT_EQ(EvrEnableFIFO(er, 1), 0);
  }

  // Takes out every FIFO record; the receiver's counters count board ticks
  // (divider 0), so (seconds, timestamp) is the tick a record arrived at.
  std::vector<Arrival> at_receiver() {
    std::vector<Arrival> out;
    FIFOEvent fe;
    while (EvrGetFIFOEvent(er, &fe) == 0)
      out.push_back({fe.EventCode, std::uint64_t{fe.TimestampHigh} * zelt::sim::TICKS_PER_SECOND +
                                       fe.TimestampLow});
    return out;
  }

  volatile ZeltEgRegs *eg = nullptr;
  volatile ZeltErRegs *er = nullptr;
  int evg_fd = -1, evr_fd = -1;
};

#endif
