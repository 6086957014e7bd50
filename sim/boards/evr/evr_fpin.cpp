#include "boards/evr/evr_fpin.h"

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "evr_bits.h"

namespace zelt::sim {

using namespace zelt::evr;

EvrFpIn::EvrFpIn(Evr &evr)
    : inputs_(evr, GROUP, COUNT, layout::evr::FPInMap,
              [&evr](std::uint32_t word) { rise(evr, word); }) {}

void EvrFpIn::rise(Evr &evr, std::uint32_t w) {
  if (w & fpin::EXTEN) evr.receive(static_cast<std::uint8_t>(w & fpin::EXTCODE));
  if (w & fpin::BACKEN)
    evr.sys.evg().upstream.event(
        static_cast<std::uint8_t>((w & fpin::BACKCODE) >> fpin::BACKCODE_SHIFT));
}

std::uint32_t EvrFpIn::back_dbus() const {
  return inputs_.high_bits(fpin::BACKDBUS, fpin::BACKDBUS_SHIFT);
}

}  // namespace zelt::sim
