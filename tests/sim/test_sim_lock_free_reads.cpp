// Reads that take no lock (plain storage, the FIFO's own lock) beside what
// the rest of the process does: the trace cleared under them, a fork while
// a thread reads the FIFO.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "sim_fixture.h"

namespace {

namespace sim = zelt::sim;

class LockFreeReads : public simt::Boards {
 protected:
  // A thread reading `reg` without pause while it lives.
  struct Reader {
    explicit Reader(volatile unsigned int &reg)
        : thread([this, &reg] {
            while (!stop) {
              const unsigned int v = reg;
              (void)v;
            }
          }) {}
    ~Reader() {
      stop = true;
      thread.join();
    }
    std::atomic<bool> stop{false};
    std::thread thread;
  };
};

// Claims held across a clear are not rewound under: the count never wraps,
// the list never fails, no record from before a clear shows after it (this
// thread reads Prescaler[1] before each clear, the reader Prescaler[0]),
// and what is read after the clear is there.
TEST_F(LockFreeReads, TheTraceClearedUnderReadsStaysWhole) {
  {
    Reader r(er->Prescaler[0]);
    for (int i = 0; i < 20000; ++i) {
      for (int k = 0; k < 4; ++k) (void)er->Prescaler[1];
      sim::trace::clear();
      ASSERT_LT(sim::trace::count(), std::size_t{1} << 40) << "round " << i;
      for (const sim::Access &a : sim::trace::list())
        ASSERT_EQ(a.offset, 0x100u) << "round " << i << ": a record from before the clear";
    }
  }
  sim::trace::clear();
  const unsigned int v = er->Prescaler[1];
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(lines("evr0"), std::vector<std::string>{"evr0 R 32 0x0104 0x00000000"});
}

// A child forked while another thread holds the FIFO's lock gets one it can
// take: its own read of the FIFO returns.
TEST_F(LockFreeReads, AForkWhileAThreadReadsTheFifoLeavesTheChildAFifo) {
  sim::trace::enable(false);
  Reader r(er->FIFOEvent);
  for (int i = 0; i < 50; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const unsigned int code = er->FIFOEvent;
      _exit(code == 0 ? 0 : 1);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) == 0)
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the child's read of the FIFO never returned (fork " << i << ")";
      }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fork " << i;
  }
  sim::trace::enable(true);
}

}  // namespace
