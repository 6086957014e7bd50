#include "boards/evg/evg_univin.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "evg_bits.h"

namespace zelt::sim {

using namespace zelt::evg;

EvgUnivIn::EvgUnivIn(Evg &evg)
    : inputs_(evg, GROUP, COUNT, layout::evg::UnivInMap,
              [&evg](std::uint32_t word) { evg.triggers.fire_map(word & univin::TRIGMAP); }) {}

std::uint32_t EvgUnivIn::dbus() const {
  return inputs_.high_bits(univin::DBUSMAP, univin::DBUSMAP_SHIFT);
}

}  // namespace zelt::sim
