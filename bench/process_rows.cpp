// Rows whose work runs in processes forked once the row has started, over
// one window: items per second are those of all the processes together.
// Each counterpart does the same work on boards of its own per process
// (sim::reset), which scales with the machine's CPUs; the Shared rows do it
// on one shared system that every process attaches to. SharedTrappedRead,
// SharedEventsToFifo and SharedAdvance are the work of their bench_sim
// counterparts in one attached process; SharedWallClockRead is
// SharedTrappedRead's with the wall clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "processes.h"
#include "regs.h"
#include "rows.h"

namespace zelt::bench {
namespace {

// How long the processes count.
constexpr double kWindow = 0.25;

// Events the generator may send ahead of the slowest receiver's drain: well
// within the FIFO, so that none is dropped.
constexpr std::uint64_t kCredit = 256;
// A drainer publishes its count every this many events, not to make the
// sender's reads of the counters a cost of every event.
constexpr std::uint64_t kPublishEvery = 32;
static_assert(kCredit + kPublishEvery < sim::FIFO_DEPTH);

// The boards one process uses: those of the shared system `system`, or
// boards of its own when system is empty (a fresh private system, with one
// receiver).
struct Boards {
  explicit Boards(const std::string &system) {
    if (system.empty())
      sim::reset(1);
    else
      sim::shared::attach(system);
  }
  Boards(const Boards &) = delete;
  Boards &operator=(const Boards &) = delete;
  ~Boards() {
    if (er_fd >= 0) EvrClose(er_fd);
    if (eg_fd >= 0) EvgClose(eg_fd);
  }
  volatile ZeltErRegs *receiver(int n) {
    er_fd = EvrOpen(&er, sim::evr_path(n).c_str());
    if (er_fd < 0) throw std::runtime_error("cannot open " + sim::evr_path(n));
    return er;
  }
  volatile ZeltEgRegs *generator() {
    eg_fd = EvgOpen(&eg, sim::evg_path().c_str());
    if (eg_fd < 0) throw std::runtime_error("cannot open " + sim::evg_path());
    return eg;
  }
  volatile ZeltErRegs *er = nullptr;
  volatile ZeltEgRegs *eg = nullptr;
  int er_fd = -1, eg_fd = -1;
};

// Reads of one register for the window.
std::uint64_t count_reads(const volatile unsigned int &r, Window &w) {
  w.begin();
  std::uint64_t i = 0;
  while (!w.over()) {
    benchmark::DoNotOptimize(reg::read32(r));
    keep_trace_small(++i);
  }
  return i;
}

// Process k reads a plain storage register, its receiver's first prescaler:
// receiver k of the shared system, or receiver 0 of its own boards.
std::uint64_t own_receiver_reads(const std::string &system, int k, Window &w) {
  Boards b(system);
  return count_reads(b.receiver(system.empty() ? 0 : k)->Prescaler[0], w);
}

// Every process polls Status of the system's receiver 0.
std::uint64_t same_receiver_reads(const std::string &system, Window &w) {
  Boards b(system);
  return count_reads(b.receiver(0)->Status, w);
}

void fail_on_drops(int receiver) {
  if (const std::uint64_t dropped = sim::fifo_dropped(receiver))
    throw std::runtime_error(std::to_string(dropped) + " events dropped by evr" +
                             std::to_string(receiver));
}

// The process sends each event and takes it out of its receiver's FIFO, as
// EventsToFifo does: on boards of its own, or on the shared system's.
std::uint64_t send_and_drain(Window &w, const std::string &system = "") {
  Boards b(system);
  volatile ZeltEgRegs *eg = b.generator();
  volatile ZeltErRegs *er = b.receiver(0);
  arm_sender(eg);
  arm_fifo(er);
  w.begin();
  FIFOEvent fe;
  std::uint64_t i = 0;
  while (!w.over()) {
    EvgSendSWEvent(eg, kEventCode);
    if (EvrGetFIFOEvent(er, &fe) != 0) throw std::runtime_error("an event was lost");
    keep_trace_small(++i);
  }
  return i;
}

// The shared system: process k drains receiver k's FIFO, publishing its count.
std::uint64_t drain(const std::string &system, int k, Window &w) {
  Boards b(system);
  volatile ZeltErRegs *er = b.receiver(k);
  arm_fifo(er);
  w.begin();
  FIFOEvent fe;
  std::uint64_t i = 0, polls = 0;
  while (!w.over()) {
    keep_trace_small(++polls);
    if (EvrGetFIFOEvent(er, &fe) != 0) continue;
    if (++i % kPublishEvery == 0) w.progress(k).store(i, std::memory_order_relaxed);
  }
  fail_on_drops(k);
  return i;
}

// The shared system's sender: software events as fast as the slowest of the
// `drainers` takes them out, at most kCredit ahead of it. Sends count nothing.
std::uint64_t send(const std::string &system, int drainers, Window &w) {
  Boards b(system);
  volatile ZeltEgRegs *eg = b.generator();
  arm_sender(eg);
  w.begin();
  std::uint64_t sent = 0, i = 0;
  while (!w.over()) {
    std::uint64_t slowest = std::numeric_limits<std::uint64_t>::max();
    for (int k = 0; k < drainers; ++k)
      slowest = std::min(slowest, w.progress(k).load(std::memory_order_relaxed));
    for (std::uint64_t room = kCredit - (sent - slowest); room > 0 && !w.over(); --room) {
      EvgSendSWEvent(eg, kEventCode);
      ++sent;
      keep_trace_small(++i);
    }
  }
  return 0;
}

// Runs `work` in n processes once and reports their total per second of the
// window (manual time).
void in_processes(benchmark::State &state, int n, const Work &work) {
  std::uint64_t items = 0;
  for (auto _ : state) {
    const Tally t = run_in_processes(n, kWindow, work);
    if (!t.error.empty()) {
      state.SkipWithError(t.error.c_str());
      break;
    }
    state.SetIterationTime(t.seconds);
    items += t.items;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
}

// A row on its own shared system (manual time, unless the row asks for the
// wall clock): started before the processes fork, stopped when the row
// ends, also when it fails.
template <class Run>
void on_shared_system(benchmark::State &state, const std::string &row, int receivers, Run run,
                      bool manual_time = true) {
  std::optional<SharedSystem> s;
  try {
    s.emplace(row, receivers, manual_time);
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  run(s->name());
}

void scaling(benchmark::State &state, int n, bool shared) {
  if (!shared)
    return in_processes(state, n, [](int k, Window &w) { return own_receiver_reads("", k, w); });
  on_shared_system(state, "scaling", n, [&](const std::string &system) {
    in_processes(state, n, [&](int k, Window &w) { return own_receiver_reads(system, k, w); });
  });
}

void same_board(benchmark::State &state, int n) {
  on_shared_system(state, "same-board", 1, [&](const std::string &system) {
    in_processes(state, n, [&](int, Window &w) { return same_receiver_reads(system, w); });
  });
}

void events(benchmark::State &state, int n, bool shared) {
  if (!shared) return in_processes(state, n, [](int, Window &w) { return send_and_drain(w); });
  on_shared_system(state, "events", n, [&](const std::string &system) {
    in_processes(state, n + 1, [&](int k, Window &w) {
      return k == n ? send(system, n, w) : drain(system, k, w);
    });
  });
}

// Manual board time advanced one tick at a time by an attached process.
std::uint64_t advances(const std::string &system, Window &w) {
  Boards b(system);
  w.begin();
  std::uint64_t i = 0;
  for (; !w.over(); ++i) sim::shared::advance(system, 1);
  return i;
}

// The work of a row of bench_sim on a shared system of one receiver, in one
// process of its own: attaching starts a thread, which would stay with the
// rows measured after it in this process.
template <class Work>
void one_attached(benchmark::State &state, const std::string &row, Work work,
                  bool manual_time = true) {
  on_shared_system(
      state, row, 1,
      [&](const std::string &system) {
        in_processes(state, 1, [&](int, Window &w) { return work(system, w); });
      },
      manual_time);
}

template <class Row>
void add(const std::string &name, Row row) {
  benchmark::RegisterBenchmark(name.c_str(), row)->UseManualTime()->Iterations(1);
}

}  // namespace

void register_process_rows(const std::vector<int> &counts) {
  add("SharedTrappedRead", [](benchmark::State &s) {
    one_attached(s, "read", [](const std::string &system, Window &w) {
      return own_receiver_reads(system, 0, w);
    });
  });
  // SharedTrappedRead's reads with board time following the wall clock, as
  // an unmodified program runs.
  add("SharedWallClockRead", [](benchmark::State &s) {
    one_attached(
        s, "wall-read",
        [](const std::string &system, Window &w) { return own_receiver_reads(system, 0, w); },
        false);
  });
  add("SharedEventsToFifo", [](benchmark::State &s) {
    one_attached(s, "events",
                 [](const std::string &system, Window &w) { return send_and_drain(w, system); });
  });
  add("SharedAdvance", [](benchmark::State &s) { one_attached(s, "advance", advances); });
  add("SameBoard1", [](benchmark::State &s) { same_board(s, 1); });
  for (const int n : counts) {
    const std::string count = std::to_string(n);
    add("PrivateScaling" + count, [n](benchmark::State &s) { scaling(s, n, false); });
    add("SharedScaling" + count, [n](benchmark::State &s) { scaling(s, n, true); });
    add("PrivateEvents" + count, [n](benchmark::State &s) { events(s, n, false); });
    add("SharedEvents" + count, [n](benchmark::State &s) { events(s, n, true); });
    add("SharedSameBoard" + count, [n](benchmark::State &s) { same_board(s, n); });
  }
}

}  // namespace zelt::bench
