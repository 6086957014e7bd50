/*
 * Turns a rising edge into up to two events from one mapping word: one received locally, then one
 * sent upstream.
 */
#include "boards/evr/evr_fpin.h"

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "erbits.h"
#include "field.h"

namespace zelt::sim {

EvrFpIn::EvrFpIn(Evr &evr)
    : inputs_(evr, GROUP, COUNT, layout::evr::FPInMap,
              [&evr](std::uint32_t word) { rise(evr, word); }) {}

void EvrFpIn::rise(Evr &evr, std::uint32_t w) {
  if (w & EVR_FPINMAP_EXTEN) evr.receive(static_cast<std::uint8_t>(w & EVR_FPINMAP_EXTCODE));
  // BACKCODE is extracted with field_get(), unlike EXTCODE, which is usable after masking alone.
  if (w & EVR_FPINMAP_BACKEN)
    evr.sys.evg().upstream.event(static_cast<std::uint8_t>(field_get(EVR_FPINMAP_BACKCODE, w)));
}

std::uint32_t EvrFpIn::back_dbus() const { return inputs_.high_bits(EVR_FPINMAP_BACKDBUS); }

}  // namespace zelt::sim
