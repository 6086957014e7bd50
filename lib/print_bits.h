// Printing the names of the bits set in a register word, for the dumps.
#ifndef ZELT_PRINT_BITS_H
#define ZELT_PRINT_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zelt {

struct BitName {
  std::uint32_t mask;
  const char *name;
};

// Prints every name whose bit of v is set, in table order, each through fmt
// ("NAME " unless told otherwise).
template <std::size_t N>
void print_bits(std::uint32_t v, const BitName (&names)[N], const char *fmt = "%s ") {
  for (const BitName &b : names)
    if (v & b.mask) std::printf(fmt, b.name);
}

}  // namespace zelt

#endif
