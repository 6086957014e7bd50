// Events as values: next_event() takes them in order, each once; it waits up
// to its timeout, woken by the interrupt once it is armed, and acknowledges
// the interrupt once the FIFO is empty.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>
#include <zelt/zelt.hpp>

#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;
using namespace std::chrono_literals;
using zelt::bits::EvrIrqEnable;

std::atomic<int> handled{0};
void count_interrupt(int) { handled.fetch_add(1); }

class CppEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::reset(1);
    g.emplace(sim::evg_path());
    r.emplace(sim::evr_path());
    g->enable(true);
    g->sw_event_enable(true);
    r->enable(true);
    for (int code : {1, 2, 0x7D}) r->set_fifo_event(0, code, true);
    r->map_ram_enable(0, true);
    r->enable_fifo(true);
  }
  std::optional<zelt::Generator> g;
  std::optional<zelt::Receiver> r;
};

TEST_F(CppEvents, InOrderEachOnceAndNoneWhenEmpty) {
  EXPECT_FALSE(r->next_event());
  for (int code : {1, 2, 0x7D}) {
    g->send_sw_event(code);
    sim::advance(10);
  }
  std::vector<unsigned> codes, stamps;
  while (auto e = r->next_event()) {
    codes.push_back(e->code);
    stamps.push_back(e->timestamp);
  }
  EXPECT_EQ(codes, (std::vector<unsigned>{1, 2, 0x7D}));
  EXPECT_LT(stamps[0], stamps[1]);
  EXPECT_LT(stamps[1], stamps[2]);
  // Nothing comes: the wait ends at its timeout.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(r->next_event(20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

// Unarmed, a wait looks at the FIFO until the event is there.
TEST_F(CppEvents, WaitWithoutInterruptSeesAnEventSentMeanwhile) {
  std::thread sender([&] { g->send_sw_event(0x7D); });
  const std::optional<zelt::Event> e = r->next_event(10s);
  sender.join();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0x7Du);
}

// Armed: the receiver's own handler runs on each interrupt, next_event()
// takes the event and acknowledges once the FIFO is empty, so the next
// interrupt comes.
TEST_F(CppEvents, ArmedInterruptRunsTheHandlerAndIsAcknowledged) {
  r->irq_enable(EvrIrqEnable::IRQEN | EvrIrqEnable::EVENT);
  r->irq_assign_handler(count_interrupt);
  handled = 0;
  for (int round = 1; round <= 3; ++round) {
    g->send_sw_event(0x7D);
    EXPECT_EQ(handled.load(), round);
    ASSERT_TRUE(r->next_event());
    const int acks = sim::irq_acks(r->fd());
    EXPECT_FALSE(r->next_event());  // empty: acknowledged
    EXPECT_EQ(sim::irq_acks(r->fd()), acks + 1);
  }
}

// A thread waiting without end is woken by the interrupt that another
// thread's event raises; a moved receiver keeps its wakeup.
TEST_F(CppEvents, WaitingThreadWokenByTheInterrupt) {
  r->irq_enable(EvrIrqEnable::IRQEN | EvrIrqEnable::EVENT);
  r->irq_assign_handler();
  zelt::Receiver moved(std::move(*r));
  for (int i = 0; i < 20; ++i) {
    std::optional<zelt::Event> got;
    std::thread waiter([&] { got = moved.next_event(zelt::forever); });
    g->send_sw_event(0x7D);
    waiter.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->code, 0x7Du);
  }
}

}  // namespace
