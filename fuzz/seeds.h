// The seed inputs of the corpus, written by zelt-fuzz-replay --write-seeds:
// every operation with plain and edge arguments, and the roads through the
// boards that random bytes find only slowly (a FIFO filled and drained, data
// buffers sent and received, a sequence played, boards opened and closed).
#ifndef ZELT_FUZZ_SEEDS_H
#define ZELT_FUZZ_SEEDS_H

#include <cstdint>
#include <string>
#include <vector>

namespace zfuzz {

struct Seed {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Seed> seeds();

}  // namespace zfuzz

#endif
