/*
 * Forwards back events to the generator's send() and gathers back DBus bits, both gated by RXDIS.
 * The bus bits are computed at each call, not stored.
 */
#include "boards/evg/evg_upstream.h"

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgUpstream::EvgUpstream(Evg &evg) : evg_(evg) {
  evg.regs.on_write(off::Control,
                    [this](std::uint32_t o, std::uint32_t old, std::uint32_t, std::uint32_t) {
                      // Flipping RXDIS can change what dbus() returns, so observers are told;
                      // writes that leave the bit alone notify nobody here.
                      if ((old ^ evg_.regs.get32(o)) & EVG_CONTROL_RXDIS)
                        evg_.sys.notify(&Observer::dbus);
                    });
}

bool EvgUpstream::receiving() const { return !(evg_.regs.get32(off::Control) & EVG_CONTROL_RXDIS); }

void EvgUpstream::event(std::uint8_t code) {
  // This comes before the RXDIS test, so the local register does not hold back a forwarded event.
  if (evg_.sys.remote_link().remote())
    return evg_.sys.remote_link().back_event(code);  // the generator is elsewhere
  if (receiving()) evg_.send(code);
}

std::uint32_t EvgUpstream::dbus() const {
  if (!receiving()) return 0;
  std::uint32_t bits = evg_.sys.remote_link().back_dbus();  // remote systems' receivers
  for (int n = 0; n < evg_.sys.receivers(); ++n) bits |= evg_.sys.evr(n).fpin.back_dbus();
  return bits;
}

}  // namespace zelt::sim
