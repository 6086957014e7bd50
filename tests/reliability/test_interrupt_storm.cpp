// An interrupt storm: the generator's sequence RAM sends 100,000 events in
// bursts, the receiver saves every one in its FIFO and interrupts, and the
// application's SIGIO handler drains the FIFO and acknowledges, as
// applications do. Every event carries its own number: its code follows a
// known sequence and its seconds and timestamp are the tick it was sent at.
// Board time moves only when the test advances it, and the handler runs when
// each advance returns, so what the board has queued by then is known
// exactly: up to the FIFO's depth of every step's arrivals, in order. Each
// queued event must be read once, in order, and a step that brought more than
// the FIFO holds must show the FF flag.
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "egbits.h"
#include "erbits.h"
#include "sim/sim_fixture.h"

namespace {

namespace sim = zelt::sim;

constexpr std::size_t kEvents = 100000;
constexpr std::uint64_t kSpacing = 3;    // ticks between the events of a burst
constexpr std::uint64_t kGap = 2500000;  // ticks between bursts: 20 ms
constexpr int kEntries = EVG_SEQRAM_ENTRIES;
constexpr std::size_t kDepth = sim::FIFO_DEPTH;

struct Record {
  std::uint32_t code, seconds, timestamp;
  bool operator==(const Record &o) const {
    return code == o.code && seconds == o.seconds && timestamp == o.timestamp;
  }
};

std::uint32_t code_of(int i) { return 1 + static_cast<std::uint32_t>(i) % 255; }

// What the handler saw; written only by the handler, in memory set aside
// before the storm (a signal handler must not allocate).
std::vector<Record> got;
volatile sig_atomic_t n_got = 0;
std::vector<sig_atomic_t> ff_seen;  // per advance step
volatile sig_atomic_t step = 0;
volatile sig_atomic_t handler_runs = 0;
volatile ZeltErRegs *storm_board = nullptr;
int storm_fd = -1;

void drain_and_ack(int) {
  handler_runs = handler_runs + 1;
  FIFOEvent fe;
  while (EvrGetFIFOEvent(storm_board, &fe) == 0) {
    if (static_cast<std::size_t>(n_got) < got.size())
      got[n_got] = {fe.EventCode, fe.TimestampHigh, fe.TimestampLow};
    n_got = n_got + 1;
  }
  if (EvrGetIrqFlags(storm_board) & EVR_IRQFLAG_FF) {
    ff_seen[step] = 1;
    EvrClearIrqFlags(storm_board, EVR_IRQFLAG_FF);
  }
  EvrIrqHandled(storm_fd);
}

// A burst of `size` events; `per_step` of them arrive in each advance of the
// clock, so a burst with per_step >= size lands all at once.
struct Burst {
  int size, per_step;
};

constexpr Burst kShapes[] = {
    {1, 1},          {64, 64},        {510, 510},  {511, 511}, {512, 512}, {kEntries, kEntries},
    {kEntries, 511}, {kEntries, 512}, {1500, 100}, {700, 700},
};

class Storm : public simt::Boards {
 protected:
  void TearDown() override {
    signal(SIGIO, SIG_IGN);
    sim::trace::enable(true);
    Boards::TearDown();
  }
};

TEST_F(Storm, EveryQueuedEventIsReadOnceInOrderAndOverflowShowsAsFF) {
  sim::trace::enable(false);  // a million accesses need not be kept
  link_up();
  for (int code = 1; code <= 255; ++code) ASSERT_EQ(EvrSetFIFOEvent(er, 0, code, 1), 0);
  EvrEnableFIFO(er, 1);
  EvrIrqEnable(er, static_cast<int>(EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT | EVR_IRQENABLE_FF));
  for (int i = 0; i < kEntries; ++i)
    ASSERT_EQ(EvgSetSeqRamEvent(eg, 0, i, static_cast<unsigned>((i + 1) * kSpacing), code_of(i)),
              0);
  ASSERT_EQ(EvgSeqRamControl(eg, 0, 1, 0, 0, 0, -1), 0);

  // The plan: bursts of the shapes in turn until 100,000 events are sent.
  std::vector<Burst> bursts;
  std::size_t planned = 0, steps = 0;
  for (std::size_t k = 0; planned < kEvents; ++k) {
    Burst b = kShapes[k % std::size(kShapes)];
    b.size = static_cast<int>(std::min<std::size_t>(b.size, kEvents - planned));
    planned += b.size;
    steps += (b.size + b.per_step - 1) / b.per_step;
    bursts.push_back(b);
  }
  got.assign(kEvents + 1, Record{});
  ff_seen.assign(steps, 0);
  n_got = 0;
  step = 0;
  handler_runs = 0;
  storm_board = er;
  storm_fd = evr_fds[0];
  testing::internal::CaptureStdout();
  EvrIrqAssignHandler(er, storm_fd, drain_and_ack);
  ASSERT_EQ(testing::internal::GetCapturedStdout(), "sigaction returned 0\n");

  std::vector<Record> expected;
  std::vector<bool> overflow(steps, false);
  std::size_t sent = 0;
  for (const Burst &b : bursts) {
    // A code of 0 after the burst's last entry ends the run there.
    if (b.size < kEntries) EvgSetSeqRamEvent(eg, 0, b.size, 0, 0);
    const std::uint64_t start = sim::now();
    ASSERT_EQ(EvgSeqRamSWTrig(eg, 0), 0);
    for (int first = 0; first < b.size; first += b.per_step) {
      const int arriving = std::min(b.per_step, b.size - first);
      for (int i = first; i < first + std::min<int>(arriving, kDepth); ++i) {
        const std::uint64_t tick = start + (i + 1) * kSpacing;
        expected.push_back({code_of(i), static_cast<std::uint32_t>(tick / sim::TICKS_PER_SECOND),
                            static_cast<std::uint32_t>(tick % sim::TICKS_PER_SECOND)});
      }
      overflow[step] = arriving > static_cast<int>(kDepth);
      sim::advance(arriving * kSpacing);  // the handler runs as this returns
      step = step + 1;
    }
    sent += b.size;
    if (b.size < kEntries)
      EvgSetSeqRamEvent(eg, 0, b.size, static_cast<unsigned>((b.size + 1) * kSpacing),
                        code_of(b.size));
    sim::advance(kGap);
  }

  ASSERT_EQ(sent, kEvents);
  EXPECT_EQ(static_cast<std::size_t>(step), steps);
  EXPECT_EQ(static_cast<std::size_t>(handler_runs), steps);  // one interrupt per step
  ASSERT_EQ(static_cast<std::size_t>(n_got), expected.size());
  std::size_t first_wrong = expected.size();
  for (std::size_t i = 0; i < expected.size() && first_wrong == expected.size(); ++i)
    if (!(got[i] == expected[i])) first_wrong = i;
  EXPECT_EQ(first_wrong, expected.size())
      << "record " << first_wrong << ": code " << got[first_wrong].code << " at "
      << got[first_wrong].seconds << ":" << got[first_wrong].timestamp << ", expected code "
      << expected[first_wrong].code << " at " << expected[first_wrong].seconds << ":"
      << expected[first_wrong].timestamp;
  std::size_t flagged = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    EXPECT_EQ(ff_seen[s] != 0, overflow[s]) << "step " << s;
    flagged += ff_seen[s] != 0;
  }
  EXPECT_LT(expected.size(), kEvents);     // the storm did overflow the FIFO ...
  EXPECT_GT(flagged, 0u);                  // ... and said so every time
  EXPECT_GE(expected.back().seconds, 2u);  // a hundred gaps of 20 ms: two board seconds crossed
  std::printf(
      "storm: %zu events in %zu bursts and %zu steps; %zu read, %zu lost in %zu steps, each "
      "flagged FF\n",
      sent, bursts.size(), steps, expected.size(), kEvents - expected.size(), flagged);
  FIFOEvent fe;
  EXPECT_EQ(EvrGetFIFOEvent(er, &fe), -1);
}

}  // namespace
