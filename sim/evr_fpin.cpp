/*
 * Acts on receiver inputs in two ways: a high level reported by callback sends the codes enabled
 * in the input's map word, while back_dbus() ORs the mapped bits of inputs that are high when it
 * is called.
 */
#include "evr_fpin.h"

#include "evg_model.h"
#include "evr_bits.h"
#include "evr_model.h"
#include "layout.h"

namespace zelt::sim {

namespace off = layout::evr;
using namespace zelt::evr;

EvrFpIn::EvrFpIn(Evr &evr) : evr_(evr) {
  evr.on_input(GROUP, [this](int n, bool level) {
    if (level && n >= 0 && n < COUNT) rise(n);
  });
}

void EvrFpIn::rise(int n) {
  // Both enables may be set, so one rise can send an event here and another upstream.
  const std::uint32_t w = evr_.regs.get32(off::FPInMap(n));
  if (w & fpin::EXTEN) evr_.receive(static_cast<std::uint8_t>(w & fpin::EXTCODE));
  if (w & fpin::BACKEN)
    evr_.sys.evg().upstream.event(static_cast<std::uint8_t>((w & fpin::BACKCODE) >> fpin::BACKCODE_SHIFT));
}

std::uint32_t EvrFpIn::back_dbus() const {
  std::uint32_t bits = 0;
  for (int n = 0; n < COUNT; ++n)
    if (evr_.input(GROUP, n))
      bits |= (evr_.regs.get32(off::FPInMap(n)) & fpin::BACKDBUS) >> fpin::BACKDBUS_SHIFT;
  return bits;
}

}  // namespace zelt::sim
