// One generator and one receiver on the simulated boards, opened and enabled
// through the library; every test case starts from a fresh system at tick 0.
#ifndef ZELT_TEST_TIMING_SYSTEM_H
#define ZELT_TEST_TIMING_SYSTEM_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "fifo_arrivals.h"
#include "zelt_sim.h"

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

  // Takes out every FIFO record (the receiver's counters count board ticks).
  std::vector<Arrival> at_receiver() { return fifo_arrivals(er); }

  // Takes out every Evan record: its 64-bit time counts ticks since power-on.
  std::vector<Arrival> at_evan() {
    std::vector<Arrival> out;
    EvanStruct ev;
    while (EvgEvanGetEvent(eg, &ev) == 0)
      out.push_back({ev.EventCode, std::uint64_t{ev.TimestampHigh} << 32 | ev.TimestampLow});
    return out;
  }

  volatile ZeltEgRegs *eg = nullptr;
  volatile ZeltErRegs *er = nullptr;
  int evg_fd = -1, evr_fd = -1;
};

#endif
