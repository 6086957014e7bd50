/*
 * Works out a bus level on demand from the source its DBusMap field names and stores no levels of
 * its own; a write of the map only notifies the observers.
 */
#include "boards/evg/evg_dbus.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgDbus::EvgDbus(Evg &evg) : evg_(evg) {
  evg.regs.on_write(off::DBusMap, [this](std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t) { evg_.sys.notify(&Observer::dbus); });
}

std::uint32_t EvgDbus::source(int b) const {
  // With 4-bit fields, bit 2 uses bits 11..8: a map of 0x0230 gives 2.
  return evg_.regs.get32(off::DBusMap) >> (EVG_DBUSMAP_FIELD_BITS * b) & EVG_DBUSMAP_FIELD;
}

bool EvgDbus::level(int b) const {
  switch (source(b)) {
    case EVG_DBUSSOURCE_EXT: return evg_.univin.dbus() >> b & 1;
    case EVG_DBUSSOURCE_MXC: return evg_.mxc.state(b);
    case EVG_DBUSSOURCE_FWD: return evg_.upstream.dbus() >> b & 1;
    default: return false;
  }
}

}  // namespace zelt::sim
