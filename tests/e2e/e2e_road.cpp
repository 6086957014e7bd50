// The road of a typical request on the simulated system, through the public
// API: the generator sends 0x7D from software; the receiver pulses an FP
// output through pulse generator 0, latches the time and queues a FIFO
// record; the application's SIGIO handler drains the FIFO and acknowledges.
// Time moves only with sim::advance, and the receiver's counters count
// board ticks (divider 0), so every record's time is known exactly.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "erbits.h"
#include "printed.h"
#include "timing_system.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;

constexpr int kCode = 0x7D;
constexpr int kPulse = 0;
constexpr unsigned kPresc = 2, kDelay = 50, kWidth = 100;  // rise 100, fall 300 ticks after
constexpr int kPulseOut = 1;                               // FP output routed to pulse generator 0
constexpr int kIdleOut = 2;  // FP output routed to pulse generator 5, never triggered
constexpr int kIrqMask = static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT);

// What the handler took out of the FIFO. It runs only inside library or
// simulation calls of this thread, so plain storage is safe.
struct Log {
  static constexpr int CAP = 4096;
  volatile ZeltErRegs *er = nullptr;
  int fd = -1;
  FIFOEvent rec[CAP];
  volatile sig_atomic_t count = 0;
  volatile sig_atomic_t calls = 0;
};
Log log_;

void drain_and_ack(int) {
  FIFOEvent fe;
  while (EvrGetFIFOEvent(log_.er, &fe) == 0) {
    if (log_.count < Log::CAP) log_.rec[log_.count] = fe;
    log_.count = log_.count + 1;
  }
  log_.calls = log_.calls + 1;
  EvrIrqHandled(log_.fd);
}

struct Time {
  unsigned seconds, timestamp;
  bool operator==(const Time &o) const { return seconds == o.seconds && timestamp == o.timestamp; }
  bool operator<(const Time &o) const {
    return seconds != o.seconds ? seconds < o.seconds : timestamp < o.timestamp;
  }
};

// Board time now, as the receiver's counters show it.
Time board_time() {
  const std::uint64_t t = sim::now();
  return {static_cast<unsigned>(t / sim::TICKS_PER_SECOND),
          static_cast<unsigned>(t % sim::TICKS_PER_SECOND)};
}

Time time_of(const FIFOEvent &fe) { return {fe.TimestampHigh, fe.TimestampLow}; }

class Road : public TimingSystem {
 protected:
  void SetUp() override {
    TimingSystem::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(EvgSWEventEnable(eg, 1), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(EvrSetPulseParams(er, kPulse, kPresc, kDelay, kWidth), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "EvrSetPulseParams Pulse 0: Success! prescaler is now 2\n");
    ASSERT_EQ(EvrSetPulseProperties(er, kPulse, 0, 0, 0, 1, 1), 0);
    ASSERT_EQ(EvrSetPulseMap(er, 0, kCode, kPulse, -1, -1), 0);
    ASSERT_EQ(EvrSetFIFOEvent(er, 0, kCode, 1), 0);
    ASSERT_EQ(EvrSetLatchEvent(er, 0, kCode, 1), 0);
    ASSERT_NE(EvrMapRamEnable(er, 0, 1) & static_cast<int>(EVR_CONTROL_MAPENA), 0);
    ASSERT_EQ(EvrSetFPOutMap(er, kPulseOut, kPulse), 0);
    ASSERT_EQ(EvrSetFPOutMap(er, kIdleOut, 5), 0);
    ASSERT_EQ(EvrEnableFIFO(er, 1), 0);  // running

    log_.er = er;
    log_.fd = evr_fd;
    log_.count = 0;
    log_.calls = 0;
    ASSERT_EQ(EvrIrqEnable(er, kIrqMask), kIrqMask);
    testing::internal::CaptureStdout();
    EvrIrqAssignHandler(er, evr_fd, drain_and_ack);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sigaction returned 0\n");
    EXPECT_EQ(log_.calls, 0);
  }

  void TearDown() override {
    signal(SIGIO, SIG_IGN);
    TimingSystem::TearDown();
  }

  // Sends a code and returns the board time it was sent at.
  Time send(int code) {
    const Time t = board_time();
    EvgSendSWEvent(eg, code);
    return t;
  }

  std::string pulse_line() {
    return printed([&] { EvrDumpPulses(er, 1); });
  }
};

TEST_F(Road, OneEventPulsesTheOutputLatchesAndIsDrainedByTheHandler) {
  sim::advance(1000);
  const Time sent = send(kCode);

  ASSERT_EQ(log_.calls, 1);
  ASSERT_EQ(log_.count, 1);
  EXPECT_EQ(log_.rec[0].EventCode, static_cast<unsigned>(kCode));
  EXPECT_EQ(time_of(log_.rec[0]), sent);
  EXPECT_EQ(static_cast<unsigned>(EvrGetSecondsLatch(er)), sent.seconds);
  EXPECT_EQ(static_cast<unsigned>(EvrGetTimestampLatch(er)), sent.timestamp);
  FIFOEvent fe{};
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);  // the handler left nothing behind

  // The output follows the pulse: delay and width count prescaled ticks.
  const struct {
    std::uint64_t advance;
    int level;
  } steps[] = {{0, 0}, {99, 0}, {1, 1}, {199, 1}, {1, 0}, {1000, 0}};
  std::uint64_t at = 0;
  for (const auto &s : steps) {
    sim::advance(s.advance);
    at += s.advance;
    SCOPED_TRACE("tick " + std::to_string(at) + " after the event");
    EXPECT_EQ(sim::output_level(0, 'F', kPulseOut), s.level);
    EXPECT_EQ(sim::output_level(0, 'F', kIdleOut), 0);
    const std::string line = pulse_line();
    EXPECT_NE(line.find(" Output " + std::to_string(s.level) + " MAPTRIG ENA\n"), std::string::npos)
        << line;
  }
  EXPECT_EQ(log_.calls, 1);  // the pulse raises no interrupt of its own
}

TEST_F(Road, RecordsArriveInOrderAcrossSecondsAndTheLatchHoldsTheLast) {
  std::vector<Time> sent;
  for (int i = 0; i < 5; ++i) {
    sim::advance(sim::TICKS_PER_SECOND * 3 / 10);
    sent.push_back(send(kCode));
    sim::advance(77);
    send(0x22);  // not mapped: no record, no latch
  }
  ASSERT_EQ(log_.count, 5);
  EXPECT_EQ(log_.calls, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(log_.rec[i].EventCode, static_cast<unsigned>(kCode));
    EXPECT_EQ(time_of(log_.rec[i]), sent[i]) << "record " << i;
    if (i > 0) {
      EXPECT_LT(time_of(log_.rec[i - 1]), time_of(log_.rec[i]));
    }
  }
  EXPECT_EQ(sent.back().seconds, 1u);  // the run crossed a board second
  EXPECT_EQ(static_cast<unsigned>(EvrGetSecondsLatch(er)), sent.back().seconds);
  EXPECT_EQ(static_cast<unsigned>(EvrGetTimestampLatch(er)), sent.back().timestamp);
  const Time counters{static_cast<unsigned>(EvrGetSecondsCounter(er)),
                      static_cast<unsigned>(EvrGetTimestampCounter(er))};
  EXPECT_LT(sent.back(), counters);
}

// Codes other than 0x7D are saved too, so that each record can be told apart.
class RoadBurst : public Road {
 protected:
  void SetUp() override {
    Road::SetUp();
    for (int c = 0x10; c < 0x20; ++c) ASSERT_EQ(EvrSetFIFOEvent(er, 0, c, 1), 0);
  }
  static int code_of(std::size_t i) {
    return i % 17 == 16 ? kCode : 0x10 + static_cast<int>(i % 17);
  }

  // SIGIO waits while held: the board's interrupt stays pending meanwhile.
  void hold_interrupts() {
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &io, &unheld_), 0);
  }
  void release_interrupts() { ASSERT_EQ(sigprocmask(SIG_SETMASK, &unheld_, nullptr), 0); }

  void expect_drained(const std::vector<Time> &sent) {
    ASSERT_EQ(log_.count, static_cast<sig_atomic_t>(sent.size()));
    for (std::size_t i = 0; i < sent.size(); ++i) {
      ASSERT_EQ(log_.rec[i].EventCode, static_cast<unsigned>(code_of(i))) << i;
      ASSERT_EQ(time_of(log_.rec[i]), sent[i]) << i;
    }
    FIFOEvent fe{};
    EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);
  }

  sigset_t unheld_;
};

TEST_F(RoadBurst, ThousandEventsWithTimeBetweenEachArriveOnce) {
  std::vector<Time> sent;
  for (std::size_t i = 0; i < 1000; ++i) {
    sent.push_back(send(code_of(i)));
    sim::advance(1 + i % 7);
  }
  EXPECT_EQ(log_.calls, 1000);
  expect_drained(sent);
  for (std::size_t i = 1; i < sent.size(); ++i) ASSERT_LT(sent[i - 1], sent[i]);
}

TEST_F(RoadBurst, FifoFullOfEventsSentAtOnceIsDrainedByOneInterrupt) {
  hold_interrupts();
  std::vector<Time> sent;
  for (std::size_t i = 0; i < sim::FIFO_DEPTH; ++i) sent.push_back(send(code_of(i)));
  EXPECT_EQ(log_.calls, 0);
  release_interrupts();  // the pending SIGIO runs now
  EXPECT_EQ(log_.calls, 1);
  expect_drained(sent);
  EXPECT_EQ(EvrGetIrqFlags(er) & static_cast<int>(EVR_IRQFLAG_FF), 0);

  // The interrupt is armed again, and the next event is the next record.
  sim::advance(10);
  log_.count = 0;
  const Time next = send(code_of(0));
  EXPECT_EQ(log_.calls, 2);
  expect_drained({next});
}

TEST_F(RoadBurst, OneEventMoreThanTheFifoHoldsIsDroppedAndFlaggedFull) {
  hold_interrupts();
  std::vector<Time> sent;
  for (std::size_t i = 0; i < sim::FIFO_DEPTH; ++i) sent.push_back(send(code_of(i)));
  send(kCode);
  EXPECT_NE(EvrGetIrqFlags(er) & static_cast<int>(EVR_IRQFLAG_FF), 0);
  release_interrupts();
  expect_drained(sent);
  EXPECT_EQ(
      EvrClearIrqFlags(er, static_cast<int>(EVR_IRQFLAG_FF)) & static_cast<int>(EVR_IRQFLAG_FF), 0);
}

}  // namespace
