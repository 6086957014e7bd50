// Data buffers from the generator to the receiver on the simulated system:
// what EvgSendDBuf hands over arrives byte for byte through EvrGetDBuf once
// the transfer has had time; a refused send leaves the receiver as it was;
// a buffer the receiver flags bad is still copied out but reported as -1.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "erbits.h"
#include "timing_system.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;

constexpr int kFull = 2048;
constexpr std::uint64_t kSettle = sim::TICKS_PER_SECOND / 1000;  // far longer than a transfer
constexpr char kUntouched = static_cast<char>(0xEE);

std::vector<char> payload(int size, int seed) {
  std::vector<char> b(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>(i * 7 + seed);
  return b;
}

class DataBuffer : public TimingSystem {
 protected:
  void SetUp() override {
    TimingSystem::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(EvgSetDBufMode(eg, 1), 0);
    ASSERT_NE(EvrSetDBufMode(er, 1) & static_cast<int>(EVR_DATABUFCONTROL_RXMODE), 0);
    receive();
  }

  void receive() {
    ASSERT_NE(EvrReceiveDBuf(er, 1) & static_cast<int>(EVR_DATABUFCONTROL_RXENA), 0);
  }

  // EvrGetDBuf into a buffer of untouched bytes.
  int get(std::vector<char> &out) {
    out.assign(kFull, kUntouched);
    return EvrGetDBuf(er, out.data(), kFull);
  }

  static void expect_received(const std::vector<char> &out, const std::vector<char> &sent) {
    ASSERT_TRUE(std::equal(sent.begin(), sent.end(), out.begin()));
    for (std::size_t i = sent.size(); i < out.size(); ++i)
      ASSERT_EQ(out[i], kUntouched) << "byte " << i << " written past the buffer";
  }
};

TEST_F(DataBuffer, ArrivesByteIdenticalAfterTheTransfer) {
  std::vector<char> out;
  for (int size : {4, 16, 2044, 2048}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const std::vector<char> sent = payload(size, size);
    ASSERT_EQ(EvgSendDBuf(eg, sent.data(), size), size);
    EXPECT_EQ(get(out), -1);  // still on its way
    sim::advance(kSettle);
    ASSERT_EQ(get(out), size);
    expect_received(out, sent);
    ASSERT_EQ(get(out), size);  // reading does not consume the buffer
    receive();
  }
}

TEST_F(DataBuffer, RefusedSendChangesNothingAtTheReceiver) {
  const std::vector<char> big = payload(kFull + 64, 1);
  const struct {
    const char *what;
    int mode;
    int size;
  } cases[] = {{"mode off", 0, 16}, {"size 0", 1, 0},       {"size 3", 1, 3},
               {"size 6", 1, 6},    {"size 2052", 1, 2052}, {"size -4", 1, -4}};
  std::vector<char> out;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EvgSetDBufMode(eg, c.mode);
    const int before = EvrGetDBufStatus(er);
    EXPECT_EQ(EvgSendDBuf(eg, big.data(), c.size), -1);
    sim::advance(kSettle);
    EXPECT_EQ(EvrGetDBufStatus(er), before);
    EXPECT_EQ(get(out), -1);
    expect_received(out, {});
  }

  // Not ready: the first buffer is still being sent, the second is refused.
  EvgSetDBufMode(eg, 1);
  const std::vector<char> first = payload(64, 3), second = payload(64, 9);
  ASSERT_EQ(EvgSendDBuf(eg, first.data(), 64), 64);
  EXPECT_EQ(EvgSendDBuf(eg, second.data(), 64), -1);
  sim::advance(kSettle);
  ASSERT_EQ(get(out), 64);
  expect_received(out, first);
}

TEST_F(DataBuffer, BufferFlaggedBadIsCopiedAndReportedAsFailure) {
  sim::set_rx_error(0, true);
  const std::vector<char> bad = payload(16, 5);
  ASSERT_EQ(EvgSendDBuf(eg, bad.data(), 16), 16);
  sim::advance(kSettle);
  std::vector<char> out;
  EXPECT_EQ(get(out), -1);
  EXPECT_NE(EvrGetDBufStatus(er) & static_cast<int>(EVR_DATABUFCONTROL_RXERR), 0);
  expect_received(out, bad);

  sim::set_rx_error(0, false);
  receive();
  const std::vector<char> good = payload(32, 6);
  ASSERT_EQ(EvgSendDBuf(eg, good.data(), 32), 32);
  sim::advance(kSettle);
  EXPECT_EQ(get(out), 32);
  expect_received(out, good);
}

}  // namespace
