// A reader takes records out of a receiver's FIFO under the FIFO's own
// lock, beside the model that puts them in under the model lock: a thread
// draining the FIFO while another sends takes every record once, in order,
// with its own timestamp, and EVENT is down once the last is out.
#include <atomic>
#include <thread>
#include <vector>

#include "erbits.h"
#include "sim_fixture.h"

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

}  // namespace
