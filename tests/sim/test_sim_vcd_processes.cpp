// Waveforms of programs in processes of their own: a program of the library
// alone under the preloaded simulator with ZELT_SIM_VCD, and a shared
// system whose server writes what every process did, started through the
// simulation API or the zelt-sim command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "erapi.h"
#include "vcd_reader.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;
using simt::Vcd;
using Ticks = std::vector<std::uint64_t>;

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = "/tmp/zelt-sim-vcd-" + std::to_string(getpid());
    path = base + ".vcd";
    err = base + ".err";
    name = "test-vcd-" + std::to_string(getpid());
  }
  void TearDown() override {
    if (sim::shared::running(name)) sim::shared::stop(name);
    unlink(path.c_str());
    unlink(err.c_str());
  }

  // Runs a shell command line with standard error into `err`; its exit status.
  int shell(const std::string &line) {
    const int status = std::system((line + " 2>" + err).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string said() const {
    std::ifstream in(err);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A program of the library alone on the preloaded simulator.
  static std::string preloaded(const std::string &system, const std::string &program) {
    return std::string("env LD_PRELOAD=") + ZELT_SIM_LIB + " ZELT_SIM_SYSTEM=" + system + " " +
           program;
  }

  // The pulse of tests/sim/vcd_pulse.c in the file: code 0x7D at one tick
  // on every board, pulse generator 0 and FP output 3 up 10 ticks later and
  // down 100 after that.
  static void expect_pulse(const Vcd &v) {
    ASSERT_EQ(v.error(), "");
    EXPECT_EQ(v.timescale(), "8 ns");
    const Ticks sent = v.edges("evr0.event", 0x7D);
    ASSERT_EQ(sent.size(), 1u);
    const std::uint64_t t = sent[0];
    EXPECT_EQ(v.edges("evg0.event", 0x7D), sent);
    for (const char *s : {"evr0.pulse0", "evr0.fp_out3"}) {
      EXPECT_EQ(v.edges(s, 1), Ticks{t + 10}) << s;
      EXPECT_EQ(v.edges(s, 0), Ticks{t + 110}) << s;
    }
  }

  std::string path, err, name;
};

}  // namespace

TEST_F(Processes, APreloadedProgramRecordsWithZeltSimVcd) {
  ASSERT_EQ(shell(preloaded("private", "ZELT_SIM_VCD=" + path + " " + VCD_PULSE) + " >/dev/null"),
            0);
  EXPECT_EQ(said(), "");
  expect_pulse(Vcd(path));
}

TEST_F(Processes, AWaveformThatCannotBeWrittenIsSaidAndTheProgramRunsOn) {
  EXPECT_EQ(shell(preloaded("private",
                            std::string("ZELT_SIM_VCD=/nonexistent-folder/w.vcd ") + VCD_PULSE) +
                  " >/dev/null"),
            0);
  EXPECT_EQ(said(),
            "zelt-sim: cannot record the waveform: /nonexistent-folder/w.vcd: No such file or "
            "directory\n");
}

// The server writes what every process did: a program that sends the event
// and this one, whose advance runs the pulse.
TEST_F(Processes, ASharedSystemRecordsEveryProcess) {
  sim::shared::Options o;
  o.manual_time = true;
  o.vcd = path;
  sim::shared::start(name, o);
  EXPECT_NE(sim::shared::status(name).find(", waveform " + path + "\n"), std::string::npos);
  sim::shared::attach(name);
  volatile ZeltErRegs *er = nullptr;
  const int fd = EvrOpen(&er, sim::evr_path(0).c_str());
  ASSERT_GE(fd, 0);
  erapiDebug = 0;
  EvrEnable(er, 1);
  EvrMapRamEnable(er, 0, 1);
  EvrSetPulseParams(er, 0, 1, 10, 100);
  EvrSetPulseProperties(er, 0, 0, 0, 0, 1, 1);
  EvrSetPulseMap(er, 0, 0x7D, 0, -1, -1);
  EvrSetFPOutMap(er, 3, 0);
  ASSERT_EQ(shell(preloaded(name, std::string(SHARED_CLIENT) + " send 1")), 0);
  sim::advance(1000);
  EvrClose(fd);
  sim::shared::stop(name);
  const Vcd v(path);
  expect_pulse(v);
  EXPECT_EQ(v.last_time(), 1000u);
}

TEST_F(Processes, TheZeltSimCommandRecordsWithVcd) {
  const std::string command = std::string(ZELT_SIM_COMMAND) + " ";
  const std::string named = " --name " + name;
  ASSERT_EQ(shell(command + "start --manual-time --vcd " + path + named + " >/dev/null"), 0);
  ASSERT_EQ(shell(preloaded(name, std::string(SHARED_CLIENT) + " send 2")), 0);
  ASSERT_EQ(shell(command + "advance 500" + named), 0);
  ASSERT_EQ(shell(command + "stop" + named + " >/dev/null"), 0);
  const Vcd v(path);
  ASSERT_EQ(v.error(), "");
  EXPECT_EQ(v.changes("evg0.event"),
            (std::vector<simt::VcdChange>{{0, 0}, {0, 0x7D}, {0, 0x7D}, {1, 0}}));
  EXPECT_EQ(v.last_time(), 500u);
  // Another name: the stopped server may still be on its way out.
  EXPECT_EQ(shell(command + "start --vcd /nonexistent-folder/w.vcd" + named + "-bad"), 1);
  EXPECT_EQ(said(), "zelt-sim: /nonexistent-folder/w.vcd: No such file or directory\n");
}

// The run behind the picture in docs/waveforms.md shows what it says.
TEST_F(Processes, TheDemoRunOfThePicture) {
  ASSERT_EQ(shell(std::string(VCD_DEMO) + " " + path), 0);
  const Vcd v(path);
  ASSERT_EQ(v.error(), "");
  const Ticks run = v.edges("evg0.seq0_run", 1);
  ASSERT_EQ(run.size(), 1u);
  const std::uint64_t t = run[0];
  EXPECT_EQ(v.edges("evg0.seq0_run", 0), Ticks{t + 600});
  EXPECT_EQ(v.edges("evr0.event", 0x7D), (Ticks{t, t + 400}));
  EXPECT_EQ(v.edges("evr0.event", 0x10), Ticks{t + 200});
  EXPECT_EQ(v.edges("evr0.event", 0x11), Ticks{t + 600});
  for (const char *s : {"evr0.pulse0", "evr0.fp_out0"}) {
    EXPECT_EQ(v.edges(s, 1), (Ticks{t + 30, t + 430})) << s;
    EXPECT_EQ(v.edges(s, 0), (Ticks{t + 130, t + 530})) << s;
  }
  EXPECT_EQ(v.edges("evr0.irq", 1), (Ticks{t, t + 200, t + 400, t + 600}));
  EXPECT_EQ(v.edges("evr0.irq", 0), (Ticks{t + 40, t + 240, t + 440, t + 640}));
}
