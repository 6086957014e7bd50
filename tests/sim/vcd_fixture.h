// Two receivers and a generator whose signals are recorded into a file of
// the test's own, read back once the recording stops.
#ifndef ZELT_TESTS_SIM_VCD_FIXTURE_H
#define ZELT_TESTS_SIM_VCD_FIXTURE_H

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "vcd_reader.h"

namespace simt {

class Waveform : public Boards {
 protected:
  void SetUp() override {
    open_all(2);
    char name[] = "/tmp/zelt-sim-vcdXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
  }
  void TearDown() override {
    Boards::TearDown();
    unlink(path.c_str());
  }

  // Pulse generator n of receiver 0, triggered by `code`, drives FP output `fp`.
  void pulse_on(int n, unsigned presc, unsigned delay, unsigned width, int code, int fp) {
    ASSERT_EQ(EvrSetPulseParams(er, n, presc, delay, width), 0);
    ASSERT_EQ(EvrSetPulseProperties(er, n, 0, 0, 0, 1, 1), 0);
    ASSERT_EQ(EvrSetPulseMap(er, 0, code, n, -1, -1), 0);
    ASSERT_EQ(EvrSetFPOutMap(er, fp, n), 0);
  }

  void record() { sim::vcd::start(path); }
  // Stops the recording and reads the file; a file a viewer would misread fails the test.
  Vcd recorded() {
    sim::vcd::stop();
    Vcd v(path);
    EXPECT_EQ(v.error(), "");
    return v;
  }

  // Every signal but the event codes and the strobes shows changes of level only.
  static void expect_changes_only(const Vcd &v) {
    for (const std::string &s : v.signals()) {
      if (s.ends_with(".event") || s.ends_with(".ac_in") || s.ends_with(".ac_out")) continue;
      const std::vector<VcdChange> c = v.changes(s);
      for (std::size_t i = 1; i < c.size(); ++i)
        EXPECT_NE(c[i].value, c[i - 1].value) << s << " at " << c[i].time;
    }
  }

  std::string path;
};

}  // namespace simt

#endif
