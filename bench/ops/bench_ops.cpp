// Time per call of each operation through the library and through the raw
// baseline, on register blocks in ordinary memory. Both loops are the same
// template, so they differ only in the function they call.
//
// The program runs on one CPU. Each repetition measures every operation's
// library and baseline loops one right after the other, so that whatever
// else the machine does at that moment weighs on both sides of a pair;
// ZELT_BENCH_REPETITIONS (default 9) sets the number of repetitions.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdlib>
#include <string>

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

// The last CPU this process may run on.
void pin_to_one_cpu() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      sched_setaffinity(0, sizeof one, &one);
      return;
    }
}

}  // namespace

int main(int argc, char **argv) {
  pin_to_one_cpu();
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
