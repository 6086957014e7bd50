// A fresh simulated system with both boards open through the library, and
// a look at what the boards saw.
#ifndef ZELT_TESTS_SIM_FIXTURE_H
#define ZELT_TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "zelt_sim.h"

namespace simt {

namespace sim = zelt::sim;

class Boards : public ::testing::Test {
 protected:
  void SetUp() override { open_all(1); }
  void TearDown() override { close_all(); }

  // Closes every board, so that open_all() can open a system anew.
  void close_all() {
    for (int fd : evr_fds) EvrClose(fd);
    evr_fds.clear();
    ers.clear();
    if (evg_fd >= 0) EvgClose(evg_fd);
    evg_fd = -1;
  }

  void open_all(int receivers) {
    sim::reset(receivers);
    evg_fd = EvgOpen(&eg, sim::evg_path().c_str());
    ASSERT_GE(evg_fd, 0);
    for (int n = 0; n < receivers; ++n) {
      volatile ZeltErRegs *r = nullptr;
      const int fd = EvrOpen(&r, sim::evr_path(n).c_str());
      ASSERT_GE(fd, 0);
      evr_fds.push_back(fd);
      ers.push_back(r);
    }
    er = ers[0];
    erapiDebug = 0;
    sim::trace::clear();
  }

  // The accesses of one board since the last clear, as trace lines.
  static std::vector<std::string> lines(const std::string &board) {
    std::vector<std::string> out;
    for (const sim::Access &a : sim::trace::list())
      if (a.board == board) out.push_back(sim::trace::line(a));
    return out;
  }

  // Generator on with software events, receiver n on and mapping RAM 0 on.
  void link_up(int n = 0) {
    EvgEnable(eg, 1);
    EvgSWEventEnable(eg, 1);
    EvrEnable(ers[n], 1);
    EvrMapRamEnable(ers[n], 0, 1);
  }

  volatile ZeltEgRegs *eg = nullptr;
  volatile ZeltErRegs *er = nullptr;
  std::vector<volatile ZeltErRegs *> ers;
  int evg_fd = -1;
  std::vector<int> evr_fds;
};

}  // namespace simt

#endif
