// The simulated boards' own cost: register accesses per second, and events
// per second from the generator into a receiver's FIFO and out again; each
// with the accessing instructions patched (the default) and trapping every
// time (NoPatch), beside the machine's fault round trip; one step of manual
// board time; and (process_rows.cpp) the same work on a shared system and
// in several processes at once.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "host/access/patch.h"
#include "regs.h"
#include "rows.h"
#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;
using zelt::bench::keep_trace_small;

// A generator and a receiver, boards of this process. (The rows on a shared
// system run in a process of their own, process_rows.cpp: attaching starts
// a thread, and the rows after them find this process as it was.)
struct Boards {
  Boards() {
    sim::reset(1);
    evg_fd = EvgOpen(&eg, sim::evg_path().c_str());
    evr_fd = EvrOpen(&er, sim::evr_path(0).c_str());
  }
  ~Boards() {
    EvrClose(evr_fd);
    EvgClose(evg_fd);
  }
  volatile ZeltEgRegs *eg = nullptr;
  volatile ZeltErRegs *er = nullptr;
  int evg_fd = -1, evr_fd = -1;
};

// A waveform of every signal into a file of its own while it lives (or nothing).
struct Waveform {
  explicit Waveform(bool on) {
    if (!on) return;
    char name[] = "/tmp/zelt-bench-vcdXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    close(fd);
    path = name;
    sim::vcd::start(path);
  }
  ~Waveform() {
    if (path.empty()) return;
    sim::vcd::stop();
    unlink(path.c_str());
  }
  std::string path;
};

// How a row runs: with patching as the process has it, or every access
// trapping.
struct Mode {
  bool trapping = false;
};
constexpr Mode kTrapping{.trapping = true};

// Patching off while it lives (when asked): every access traps, as before
// the first trap at an instruction; the patched sites have their own bytes
// back. Made after the boards are open, so that what it restores is the
// state the simulator installed, whichever row runs first.
class NoPatch {
 public:
  explicit NoPatch(bool off) : off_(off), was_(off && zelt::sim::patch::set_enabled(false)) {}
  ~NoPatch() {
    if (off_) zelt::sim::patch::set_enabled(was_);
  }

 private:
  bool off_, was_;
};

void reads(benchmark::State &state, Mode m = {}) {
  Boards b;
  NoPatch off(m.trapping);
  std::uint64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zelt::reg::read32(b.er->Prescaler[0]));
    keep_trace_small(++i);
  }
  state.SetItemsProcessed(state.iterations());
}

void writes(benchmark::State &state, Mode m = {}) {
  Boards b;
  NoPatch off(m.trapping);
  std::uint64_t i = 0;
  for (auto _ : state) {
    zelt::reg::write32(b.er->Prescaler[1], static_cast<std::uint32_t>(i));
    keep_trace_small(++i);
  }
  state.SetItemsProcessed(state.iterations());
}

// One event per iteration: EvgSendSWEvent (3 accesses), then EvrGetFIFOEvent
// (4 accesses) takes it out; or with every signal recorded in a waveform.
void events(benchmark::State &state, Mode m = {}, bool waveform = false) {
  Boards b;
  NoPatch off(m.trapping);
  Waveform w(waveform);
  zelt::bench::arm_sender(b.eg);
  zelt::bench::arm_fifo(b.er);
  FIFOEvent fe;
  std::uint64_t i = 0, lost = 0;
  for (auto _ : state) {
    EvgSendSWEvent(b.eg, zelt::bench::kEventCode);
    lost += EvrGetFIFOEvent(b.er, &fe) != 0;
    keep_trace_small(++i);
  }
  if (lost) state.SkipWithError("events lost");
  state.SetItemsProcessed(state.iterations());
}

void TrappedRead(benchmark::State &state) { reads(state); }
void TrappedWrite(benchmark::State &state) { writes(state); }
void EventsToFifo(benchmark::State &state) { events(state); }
void TrappedReadNoPatch(benchmark::State &state) { reads(state, kTrapping); }
void TrappedWriteNoPatch(benchmark::State &state) { writes(state, kTrapping); }
void EventsToFifoNoPatch(benchmark::State &state) { events(state, kTrapping); }

// What the machine charges for the fault and the signal round trip alone: a
// load from a page without access rights, skipped by an empty handler. No
// trapped access can be cheaper than this. The handler goes in with the C
// library's own sigaction, past the simulator's, so that the kernel runs
// it directly.
void skip_load(int, siginfo_t *, void *ctx) {
  static_cast<ucontext_t *>(ctx)->uc_mcontext.gregs[REG_RIP] += 2;  // movl (%rdi), %eax
}

void FaultRoundTripFloor(benchmark::State &state) {
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  using Sigaction = int (*)(int, const struct sigaction *, struct sigaction *);
  const auto libc_sigaction =
      reinterpret_cast<Sigaction>(dlsym(dlopen("libc.so.6", RTLD_NOLOAD | RTLD_LAZY), "sigaction"));
  struct sigaction sa = {}, before;
  sa.sa_sigaction = skip_load;
  sa.sa_flags = SA_SIGINFO;
  sigfillset(&sa.sa_mask);
  libc_sigaction(SIGSEGV, &sa, &before);
  for (auto _ : state) {
    unsigned v;
    asm volatile("movl (%%rdi), %%eax" : "=a"(v) : "D"(page) : "memory");
    benchmark::DoNotOptimize(v);
  }
  libc_sigaction(SIGSEGV, &before, nullptr);
  munmap(page, 4096);
  state.SetItemsProcessed(state.iterations());
}

// Beside EventsToFifo: the same with the waveform recorded.
void EventsToFifoVcd(benchmark::State &state) { events(state, {}, true); }

// The pulse setup: 0x7D triggers a pulse generator (delay 10, width 100)
// that drives FP output 3. One event per iteration (EvgSendSWEvent) and
// board time run past the pulse; with `waveform`, every signal recorded.
// Generator 1 drives that output alone; generator 0 drives every output,
// as the maps are at power-on, so each of its edges is 129 changes.
void pulse_to_output(benchmark::State &state, int generator, bool waveform) {
  Boards b;
  Waveform w(waveform);
  erapiDebug = 0;
  EvgEnable(b.eg, 1);
  EvgSWEventEnable(b.eg, 1);
  EvrEnable(b.er, 1);
  EvrMapRamEnable(b.er, 0, 1);
  EvrSetPulseParams(b.er, generator, 1, 10, 100);
  EvrSetPulseProperties(b.er, generator, 0, 0, 0, 1, 1);
  EvrSetPulseMap(b.er, 0, 0x7D, generator, -1, -1);
  EvrSetFPOutMap(b.er, 3, generator);
  std::uint64_t i = 0;
  for (auto _ : state) {
    EvgSendSWEvent(b.eg, 0x7D);
    sim::advance(200);
    keep_trace_small(++i);
  }
  if (sim::output_level(0, 'F', 3) != 0) state.SkipWithError("the pulse did not end");
  state.SetItemsProcessed(state.iterations());
}
void PulseToOutput(benchmark::State &state) { pulse_to_output(state, 1, false); }
void PulseToOutputVcd(benchmark::State &state) { pulse_to_output(state, 1, true); }
void PulseToEveryOutput(benchmark::State &state) { pulse_to_output(state, 0, false); }
void PulseToEveryOutputVcd(benchmark::State &state) { pulse_to_output(state, 0, true); }

// One tick of manual board time on an idle system of this process (on a
// shared system: process_rows.cpp).
void PrivateAdvance(benchmark::State &state) {
  Boards b;
  for (auto _ : state) sim::advance(1);
  state.SetItemsProcessed(state.iterations());
}

struct Row {
  const char *name;
  void (*run)(benchmark::State &);
};
#define ZELT_ROW(f) \
  Row { #f, f }
constexpr Row kRows[] = {
    ZELT_ROW(FaultRoundTripFloor), ZELT_ROW(TrappedRead),        ZELT_ROW(TrappedWrite),
    ZELT_ROW(EventsToFifo),        ZELT_ROW(TrappedReadNoPatch), ZELT_ROW(TrappedWriteNoPatch),
    ZELT_ROW(EventsToFifoNoPatch), ZELT_ROW(EventsToFifoVcd),    ZELT_ROW(PulseToOutput),
    ZELT_ROW(PulseToOutputVcd),    ZELT_ROW(PulseToEveryOutput), ZELT_ROW(PulseToEveryOutputVcd),
    ZELT_ROW(PrivateAdvance),
};
#undef ZELT_ROW

// The process counts of the rows that run in several processes at once:
// ZELT_BENCH_PROCESSES, counts of 1 to 64 separated by commas (default 8);
// empty when it holds anything else.
std::vector<int> process_counts() {
  const char *env = std::getenv("ZELT_BENCH_PROCESSES");
  std::istringstream in(env ? env : "8");
  std::vector<int> counts;
  for (std::string item; std::getline(in, item, ',');) {
    char *end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || n < 1 || n > 64) return {};
    counts.push_back(static_cast<int>(n));
  }
  return counts;
}

}  // namespace

// Every row runs once per repetition, all rows in turn, so that rows
// compared with each other (sim_report.py: the median of their ratios over
// the repetitions) are measured as close together as the machine allows;
// ZELT_BENCH_REPETITIONS (default 5) sets how many.
int main(int argc, char **argv) {
  const char *reps_env = std::getenv("ZELT_BENCH_REPETITIONS");
  const int reps = reps_env && std::atoi(reps_env) > 0 ? std::atoi(reps_env) : 5;
  const std::vector<int> counts = process_counts();
  if (counts.empty()) {
    std::fprintf(
        stderr, "bench_sim: ZELT_BENCH_PROCESSES must be counts of 1 to 64, separated by commas\n");
    return 2;
  }
  for (int r = 0; r < reps; ++r) {
    for (const Row &row : kRows)
      benchmark::RegisterBenchmark(row.name, row.run)->UseRealTime()->MinTime(0.1);
    zelt::bench::register_process_rows(counts);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
