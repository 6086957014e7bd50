/*
 * Connects inputs to the generator in two ways: a callback with a high level fires the mapped
 * triggers, while dbus() works out its bits from the current levels when called.
 */
#include "evg_univin.h"

#include "evg_bits.h"
#include "evg_model.h"
#include "layout.h"

namespace zelt::sim {

namespace off = layout::evg;
using namespace zelt::evg;

EvgUnivIn::EvgUnivIn(Evg &evg) : evg_(evg) {
  evg.on_input(GROUP, [this](int n, bool level) {
    if (level && n >= 0 && n < COUNT)
      evg_.triggers.fire_map(evg_.regs.get32(off::UnivInMap(n)) & univin::TRIGMAP);
  });
}

std::uint32_t EvgUnivIn::dbus() const {
  std::uint32_t bits = 0;
  // Inputs mapped to the same bit are ORed.
  for (int n = 0; n < COUNT; ++n)
    if (evg_.input(GROUP, n))
      bits |= (evg_.regs.get32(off::UnivInMap(n)) & univin::DBUSMAP) >> univin::DBUSMAP_SHIFT;
  return bits;
}

}  // namespace zelt::sim
