// Time per call of each operation through the library and through the raw
// baseline, on register blocks in ordinary memory. Both loops are the same
// template, so they differ only in the function they call.
//
// The program runs on one CPU, the most idle one when it starts. Each repetition measures every
// operation's library and baseline loops one right after the other, so that whatever else the
// machine does at that moment weighs on both sides of a pair; ZELT_BENCH_REPETITIONS (default 9)
// sets the number of repetitions.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"

namespace {

using namespace zelt::bench;

template <class Case, bool Lib>
void run(benchmark::State &state) {
  Boards boards;
  Case::setup(boards);
  const Ctx c = ctx(boards);
  for (auto _ : state) {
    if constexpr (Lib)
      Case::lib(c);
    else
      Case::base(c);
  }
  state.counters["calls"] = Case::calls;
}

// Idle time of each CPU so far, from /proc/stat (its fourth and fifth
// fields: idle and waiting for I/O), in clock ticks.
std::vector<unsigned long long> idle_ticks() {
  std::vector<unsigned long long> idle(CPU_SETSIZE, 0);
  std::FILE *f = std::fopen("/proc/stat", "r");
  if (!f) return idle;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    int cpu;
    unsigned long long user, nice, sys, id, io;
    if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu", &cpu, &user, &nice, &sys, &id, &io) ==
            6 &&
        cpu >= 0 && cpu < CPU_SETSIZE)
      idle[cpu] = id + io;
  }
  std::fclose(f);
  return idle;
}

// The allowed CPU that was idle the most over a fifth of a second.
void pin_to_an_idle_cpu() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const std::vector<unsigned long long> before = idle_ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<unsigned long long> after = idle_ticks();
  int best = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed) &&
        (best < 0 || after[cpu] - before[cpu] > after[best] - before[best]))
      best = cpu;
  if (best < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(best, &one);
  sched_setaffinity(0, sizeof one, &one);
}

}  // namespace

int main(int argc, char **argv) {
  pin_to_an_idle_cpu();
  const char *reps_env = std::getenv("ZELT_BENCH_REPETITIONS");
  const int reps = reps_env && std::atoi(reps_env) > 0 ? std::atoi(reps_env) : 9;
  for (int r = 0; r < reps; ++r)
    for_each_case([](auto c) {
      using Case = decltype(c);
      benchmark::RegisterBenchmark((std::string(Case::name) + "/library").c_str(), run<Case, true>);
      benchmark::RegisterBenchmark((std::string(Case::name) + "/baseline").c_str(),
                                   run<Case, false>);
    });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
