// A board's register map: every register of its window, named, with what the
// board does with it. The declared bits (reset, read-only, write-one-to-clear,
// action) act here for every part; a part adds hooks only for real behaviour,
// and only on registers of the map. The API reference's register map is
// printed from the same tables (zelt-sim-regmap).
#ifndef ZELT_SIM_REGISTER_MAP_H
#define ZELT_SIM_REGISTER_MAP_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "boards/regfile.h"

namespace zelt::sim {

struct RegisterInfo {
  const char *name;      // "IrqFlag", "Pulse[n].Control"
  std::uint32_t offset;  // of element 0
  int count = 1;         // elements of an array, stride bytes apart
  std::uint32_t stride = 4;
  unsigned width = 32;         // bits of one element (16 for output map entries)
  RegisterDecl decl = {};      // what writes and power-on do
  const char *behaviour = "";  // what the board does beyond holding it ("" plain storage)
};

using RegisterMap = std::span<const RegisterInfo>;

// Every element within the window, aligned, and no byte of the window in
// two registers; an element's bits read-only, write-one-to-clear or action,
// never two of them; declared bits only on 32-bit registers.
template <std::size_t Window>
constexpr bool well_formed(RegisterMap map) {
  std::array<bool, Window / 2> claimed{};  // per 16-bit lane
  for (const RegisterInfo &r : map) {
    const RegisterDecl &d = r.decl;
    if ((d.read_only & d.w1c) | (d.read_only & d.action) | (d.w1c & d.action)) return false;
    if (r.width != 32 && (d.reset | d.read_only | d.w1c | d.action)) return false;
    if (r.count < 1 || (r.width != 16 && r.width != 32)) return false;
    for (int n = 0; n < r.count; ++n) {
      const std::size_t at = r.offset + r.stride * static_cast<std::size_t>(n);
      if (at % (r.width / 8) != 0 || at + r.width / 8 > Window) return false;
      for (std::size_t lane = at / 2; lane < (at + r.width / 8) / 2; ++lane) {
        if (claimed[lane]) return false;
        claimed[lane] = true;
      }
    }
  }
  return true;
}

// The map's registers into the register file: their declared bits, and the
// words that may carry behaviour.
void declare(RegisterFile &regs, RegisterMap map);

}  // namespace zelt::sim

#endif
