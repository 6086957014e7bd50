/*
 * Enters a register map into a register file, naming each element's word before declaring it,
 * since declaring an unnamed word aborts.
 */
#include "boards/register_map.h"

namespace zelt::sim {

void declare(RegisterFile &regs, RegisterMap map) {
  for (const RegisterInfo &r : map)
    for (int n = 0; n < r.count; ++n) {
      const std::uint32_t at = r.offset + r.stride * static_cast<std::uint32_t>(n);
      regs.name(at);
      if (r.decl.reset | r.decl.read_only | r.decl.w1c | r.decl.action) regs.declare(at, r.decl);
    }
}

}  // namespace zelt::sim
