// A reader takes records out of a receiver's FIFO without the model lock
// (under the FIFO's own, or none), beside the model that puts them in
// under the model lock: a thread
// draining the FIFO while another sends takes every record once, in order,
// with its own timestamp, and EVENT is down once the last is out. While a
// waveform records, the reads it would see (those that may end EVENT's
// interrupt request) go to the model, the others stay the FIFO's own: the
// line recorded follows the request as EVENT's enable comes and goes.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "erbits.h"
#include "sim_fixture.h"
#include "vcd_reader.h"

namespace {

namespace sim = zelt::sim;

class FifoReader : public simt::Boards {};

TEST_F(FifoReader, TakesEveryRecordOnceInOrderWhileTheyAreSent) {
  constexpr int kEvents = 20000, kAhead = 400;  // within the FIFO's 511
  link_up();
  EvrSetFIFOEvent(er, 0, 0x21, 1);
  EvrEnableFIFO(er, 1);
  sim::trace::enable(false);  // the trace of every poll would grow without bound
  std::atomic<int> taken{0};
  std::vector<std::uint32_t> seen;
  seen.reserve(kEvents);
  std::thread reader([&] {
    FIFOEvent fe;
    while (taken < kEvents)
      if (EvrGetFIFOEvent(er, &fe) == 0) {
        if (fe.EventCode != 0x21) ADD_FAILURE() << "code " << fe.EventCode;
        seen.push_back(fe.TimestampLow);
        ++taken;
      }
  });
  // Each event at a tick of its own: its timestamp names it.
  for (int i = 0; i < kEvents; ++i) {
    while (i - taken >= kAhead) std::this_thread::yield();
    EvgSendSWEvent(eg, 0x21);
    sim::advance(1);
  }
  reader.join();
  sim::trace::enable(true);
  ASSERT_EQ(seen.size(), std::size_t{kEvents});
  for (std::size_t i = 1; i < seen.size(); ++i)
    ASSERT_EQ(seen[i], seen[i - 1] + 1) << "record " << i;
  EXPECT_EQ(sim::fifo_dropped(0), 0u);
  EXPECT_FALSE(EvrGetIrqFlags(er) & EVR_IRQFLAG_EVENT);
}

TEST_F(FifoReader, AWaveformSeesTheRequestAsEventsEnableComesAndGoes) {
  constexpr int kEvents = 4000, kAhead = 100;
  link_up();
  EvrSetFIFOEvent(er, 0, 0x21, 1);
  EvrEnableFIFO(er, 1);
  sim::trace::enable(false);
  char path[] = "/tmp/zelt-sim-fifo-vcdXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  sim::vcd::start(path);
  std::atomic<int> taken{0};
  std::thread reader([&] {
    FIFOEvent fe;
    while (taken < kEvents)
      if (EvrGetFIFOEvent(er, &fe) == 0) ++taken;
  });
  for (int i = 0; i < kEvents; ++i) {
    while (i - taken >= kAhead) std::this_thread::yield();
    if (i % 7 == 0)
      EvrIrqEnable(er, i % 14 ? 0 : static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
    EvgSendSWEvent(eg, 0x21);
    sim::advance(1);
  }
  reader.join();
  // Enabled at the end, with the FIFO empty: the request is down.
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT));
  sim::advance(1);
  sim::vcd::stop();
  sim::trace::enable(true);
  const simt::Vcd v(path);
  unlink(path);
  ASSERT_EQ(v.error(), "");
  const std::vector<simt::VcdChange> irq = v.changes("evr0.irq");
  ASSERT_FALSE(irq.empty());
  EXPECT_EQ(irq.back().value, 0);
  EXPECT_GT(irq.size(), 2u);  // it rose while events waited, and fell
  for (std::size_t i = 1; i < irq.size(); ++i) ASSERT_NE(irq[i].value, irq[i - 1].value) << i;
}

}  // namespace
