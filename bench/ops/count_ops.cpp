// Driver for the instruction counts: runs every case a fixed number of times
// through the library and through the baseline, so that callgrind's inclusive
// cost of each operation divided by its calls gives instructions per call.
// No timing here; the program's only output is the table of calls made.
#include <cstdio>
#include <cstdlib>

#include "cases.h"

using namespace zelt::bench;

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
  for_each_case([runs](auto c) {
    using Case = decltype(c);
    Boards boards;
    Case::setup(boards);
    const Ctx x = ctx(boards);
    for (int i = 0; i < runs; ++i) Case::lib(x);
    for (int i = 0; i < runs; ++i) Case::base(x);
    std::printf("%s %d\n", Case::name, runs * Case::calls);
  });
  return 0;
}
