/*
 * Counts arriving events in the registers themselves, with no copy kept here; the reset word both
 * zeroes counters when written and masks them in arrived().
 */
#include "boards/evr/evr_diag.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrDiag::EvrDiag(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.on_write(off::DiagReset, [&r](std::uint32_t o, std::uint32_t, std::uint32_t, std::uint32_t) {
    const std::uint32_t reset = r.get32(o);
    for (int k = 0; k < COUNT; ++k)
      if (reset & 1u << k) r.set32(off::DiagCounter(k), 0);
  });
}

void EvrDiag::arrived(std::uint8_t code) {
  const RegisterFile &r = evr_.regs;
  const std::uint32_t counting = r.get32(off::DiagCE) & ~r.get32(off::DiagReset);
  count(counting, 0);
  // Code 0 is left out because counter 0 has already counted it: code 5 raises counters 0 and 5,
  // code 0 only counter 0.
  if (code > 0 && code < COUNT) count(counting, code);
}

void EvrDiag::count(std::uint32_t counting, int k) {
  if (counting & 1u << k)
    evr_.regs.set32(off::DiagCounter(k), evr_.regs.get32(off::DiagCounter(k)) + 1);
}

}  // namespace zelt::sim
