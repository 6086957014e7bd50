// Time per call of each operation through the library and through the raw
// baseline, on register blocks in ordinary memory. Both loops are the same
// template, so they differ only in the function they call.
#include <benchmark/benchmark.h>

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

}  // namespace

int main(int argc, char **argv) {
  for_each_case([](auto c) {
    using Case = decltype(c);
    benchmark::RegisterBenchmark((std::string(Case::name) + "/library").c_str(), run<Case, true>);
    benchmark::RegisterBenchmark((std::string(Case::name) + "/baseline").c_str(), run<Case, false>);
  });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
