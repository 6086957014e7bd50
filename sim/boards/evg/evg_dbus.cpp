#include "boards/evg/evg_dbus.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "evg_bits.h"

namespace zelt::sim {

namespace off = layout::evg;
using namespace zelt::evg;

bool EvgDbus::level(int b) const {
  const std::uint32_t field = evg_.regs.get32(off::DBusMap) >> (dbus::FIELD_BITS * b) & dbus::FIELD;
  switch (field) {
    case dbus::EXT: return evg_.univin.dbus() >> b & 1;
    case dbus::MXC: return evg_.mxc.state(b);
    case dbus::FWD: return evg_.upstream.dbus() >> b & 1;
    default: return false;
  }
}

}  // namespace zelt::sim
