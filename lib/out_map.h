// Output maps, the same on both boards: one 16-bit map per output.
#ifndef ZELT_OUT_MAP_H
#define ZELT_OUT_MAP_H

#include <cstddef>
#include <cstdint>

#include "regs.h"

namespace zelt {

// One 16-bit store of the map code's low half; neighbours are not touched.
template <std::size_t N>
int set_out_map(volatile unsigned short (&maps)[N], int output, int map) {
  if (!in_range(output, 0, static_cast<int>(N) - 1)) return -1;
  reg::write16(maps[output], static_cast<std::uint16_t>(map));
  return 0;
}

}  // namespace zelt

#endif
