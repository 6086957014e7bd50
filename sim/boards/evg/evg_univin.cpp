/*
 * Hands the TRIGMAP bits of a mapping word that MappedInputs reports to fire_map(), and reads the
 * DBus bits from the same inputs on demand.
 */
#include "boards/evg/evg_univin.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

EvgUnivIn::EvgUnivIn(Evg &evg)
    : inputs_(evg, GROUP, COUNT, layout::evg::UnivInMap,
              [&evg](std::uint32_t word) { evg.triggers.fire_map(word & EVG_UNIVINMAP_TRIGMAP); }) {
}

std::uint32_t EvgUnivIn::dbus() const { return inputs_.high_bits(EVG_UNIVINMAP_DBUSMAP); }

}  // namespace zelt::sim
