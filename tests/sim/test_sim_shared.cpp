// A shared virtual timing system: programs that are separate processes,
// each with the simulator preloaded, on the boards one server runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "erbits.h"
#include "host/system_trace.h"
#include "shared_program.h"
#include "zelt_sim.h"

namespace {

using namespace shared_bench;

TEST_F(SharedSystem, AWriteOfOneProcessIsReadByTheNext) {
  const std::string sys = start(options(2, false));
  EXPECT_EQ(output(sys, {"enabled", "/dev/zelt-sim/evr0"}), "off");
  EXPECT_EQ(run(sys, {"enable", "/dev/zelt-sim/evr0"}), 0);
  EXPECT_EQ(output(sys, {"enabled", "/dev/zelt-sim/evr0"}), "on");
  EXPECT_EQ(output(sys, {"enabled", "/dev/zelt-sim/evr1"}), "off");
}

// Two receivers in two processes, each draining its FIFO from its SIGIO
// handler, get every event a third process sends; so they do again after a
// client that hammered a receiver was killed, whatever it held.
TEST_F(SharedSystem, EventsAndInterruptsCrossProcessesAndSurviveAKilledClient) {
  if (!kHandlersReachBoards) GTEST_SKIP() << "the receivers drain in their SIGIO handlers";
  const std::string sys = start(options(2, true));
  for (const bool with_killed_client : {false, true}) {
    SCOPED_TRACE(with_killed_client ? "after SIGKILL" : "first");
    if (with_killed_client) {
      Program hammer(sys, {"hammer", "/dev/zelt-sim/evr0"});
      ASSERT_EQ(hammer.line(), "ready");
      hammer.kill_now();
      EXPECT_EQ(hammer.finish(), -1);
    }
    Program a(sys, {"receive", "/dev/zelt-sim/evr0", "20"});
    Program b(sys, {"receive", "/dev/zelt-sim/evr1", "20"});
    ASSERT_EQ(a.line(), "sigaction returned 0");
    ASSERT_EQ(a.line(), "ready");
    ASSERT_EQ(b.line(), "sigaction returned 0");
    ASSERT_EQ(b.line(), "ready");
    EXPECT_EQ(run(sys, {"send", "20"}), 0);
    EXPECT_EQ(a.line(), "received 20");
    EXPECT_EQ(b.line(), "received 20");
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
  }
  // Nothing of the killed client is left open.
  EXPECT_NE(shared::status(sys).find("descriptors: none"), std::string::npos);
}

// Stopped under a client, the boards are gone as a removed device is: reads
// show all ones, writes are dropped, and a new open fails.
TEST_F(SharedSystem, StoppedUnderItsClientsTheBoardsAreGone) {
  const std::string sys = start();
  Program p(sys, {"outlive", "/dev/zelt-sim/evr0"});
  ASSERT_EQ(p.line(), "ready");
  shared::stop(sys);
  EXPECT_FALSE(shared::running(sys));
  p.say("go");
  EXPECT_EQ(p.line(), "flags ffffffff fracdiv ffffffff");
  EXPECT_EQ(p.line(), "open No such device");
  EXPECT_EQ(p.finish(), 0);
  // A program started now finds no system of that name.
  EXPECT_EQ(output(sys, {"enabled", "/dev/zelt-sim/evr0"}),
            "open /dev/zelt-sim/evr0: No such file or directory");
}

TEST_F(SharedSystem, TwoSystemsSideBySideShareNothing) {
  const std::string one = start(), two = start();
  EXPECT_EQ(run(one, {"enable", "/dev/zelt-sim/evr0"}), 0);
  EXPECT_EQ(output(one, {"enabled", "/dev/zelt-sim/evr0"}), "on");
  EXPECT_EQ(output(two, {"enabled", "/dev/zelt-sim/evr0"}), "off");
  EXPECT_THROW(shared::start(one), std::runtime_error);  // runs already
}

TEST_F(SharedSystem, OnlyItsUserReachesIt) {
  start();
  const std::string folder = systems_folder();
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(SharedSystem, ManualTimeMovesOnlyWhenAdvanced) {
  const std::string sys = start(options(1, true));
  const std::string before = output(sys, {"timestamp", "/dev/zelt-sim/evr0"});
  EXPECT_EQ(output(sys, {"timestamp", "/dev/zelt-sim/evr0"}), before);
  shared::advance(sys, 1000);
  EXPECT_EQ(std::stoul(output(sys, {"timestamp", "/dev/zelt-sim/evr0"})),
            std::stoul(before) + 1000);
  // The wall clock's systems are not advanced by hand.
  const std::string walled = start();
  EXPECT_THROW(shared::advance(walled, 1), std::runtime_error);
}

// Every client's accesses in one file, each line with the client's pid.
TEST_F(SharedSystem, ItsTraceHoldsEveryClientsAccessesWithTheirPid) {
  const std::string trace = testing::TempDir() + "shared-trace-" + std::to_string(getpid());
  shared::Options o;
  o.trace = trace;
  const std::string sys = start(o);
  Program p(sys, {"enable", "/dev/zelt-sim/evr0"});
  const pid_t pid = p.pid();
  EXPECT_EQ(p.finish(), 0);
  shared::stop(sys);
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const std::string id = std::to_string(pid);
  EXPECT_EQ(lines, (std::vector<std::string>{id + " evr0 R 32 0x0004 0x00000000",
                                             id + " evr0 W 32 0x0004 0x80000000",
                                             id + " evr0 R 32 0x0004 0x80000000"}));
  std::remove(trace.c_str());
}

// A trace named from the folder the system was started in: a client in
// another folder whose queue of the trace fills writes it out to that same
// file, not to one of its own.
TEST_F(SharedSystem, ARelativeTraceIsOneFileWhereverItsClientsRun) {
  const std::string base = testing::TempDir() + "shared-trace-" + std::to_string(getpid());
  const std::string started = base + "-started", elsewhere = base + "-elsewhere";
  ASSERT_EQ(mkdir(started.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  char home[PATH_MAX];
  ASSERT_NE(getcwd(home, sizeof home), nullptr);
  ASSERT_EQ(chdir(started.c_str()), 0);
  shared::Options o = options(1, true);
  o.trace = "trace";
  const std::string sys = start(o);
  // This process is the client, elsewhere.
  ASSERT_EQ(chdir(elsewhere.c_str()), 0);
  shared::attach(sys);
  const int fd = ::open("/dev/zelt-sim/evr0", O_RDWR);
  ASSERT_GE(fd, 0);
  void *window = ::mmap(nullptr, EVR_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(window, MAP_FAILED);
  const auto *regs = static_cast<volatile std::uint32_t *>(window);
  // The server writes the queue out too, every 100 ms: stopped meanwhile,
  // it leaves this process to write out the three queues' worth of reads.
  const pid_t server = server_pid(sys);
  ASSERT_GT(server, 0);
  ASSERT_EQ(kill(server, SIGSTOP), 0);
  const std::size_t reads = 3 * zelt::sim::SYSTEM_TRACE_RECORDS;
  std::uint32_t seen = 0;
  for (std::size_t i = 0; i < reads; ++i) seen |= regs[1];
  ASSERT_EQ(kill(server, SIGCONT), 0);
  EXPECT_EQ(seen, 0u);
  ::munmap(window, EVR_WINDOW_SIZE);
  ::close(fd);
  shared::stop(sys);
  zelt::sim::reset();  // boards of its own again
  ASSERT_EQ(chdir(home), 0);
  const std::string line = std::to_string(getpid()) + " evr0 R 32 0x0004 0x00000000";
  std::ifstream in(started + "/trace");
  std::size_t same = 0, other = 0;
  for (std::string l; std::getline(in, l);) ++(l == line ? same : other);
  EXPECT_EQ(same, reads);
  EXPECT_EQ(other, 0u);
  EXPECT_NE(access((elsewhere + "/trace").c_str(), F_OK), 0);
  std::remove((started + "/trace").c_str());
  std::remove((elsewhere + "/trace").c_str());
  rmdir(started.c_str());
  rmdir(elsewhere.c_str());
}

}  // namespace
