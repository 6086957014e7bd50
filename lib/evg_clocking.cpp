// Generator clocking: the RF input, the fractional divider and the AC input.
#include <cstdio>

#include "egapi.h"
#include "print_bits.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

namespace {

constexpr BitName kACNames[] = {{EVG_ACCONTROL_BYPASS, "BYPASS"},
                                {EVG_ACCONTROL_SYNCMXC7, "SYNCMXC7"}};

}  // namespace

ZELT_API int EvgSetRFInput(volatile ZeltEgRegs *pEg, int useRF, int div) {
  reg::modify32(pEg->ClockControl, [&](std::uint32_t w) {
    w = with_tristate(w, EVG_CLOCKCONTROL_RFSEL, useRF);
    if (in_range(div, 0, EVG_RFDIV_LAST))
      w = update_bits(w, EVG_CLOCKCONTROL_RFDIV, field_prep(EVG_CLOCKCONTROL_RFDIV, div));
    return w;
  });
  return 0;
}

ZELT_API int EvgSetFracDiv(volatile ZeltEgRegs *pEg, int fracdiv) {
  reg::write32(pEg->FracDiv, static_cast<std::uint32_t>(fracdiv));
  return static_cast<int>(read32(pEg->FracDiv));
}

// Divider and delay of 0 are not settable: out-of-range values keep the field.
ZELT_API int EvgSetACInput(volatile ZeltEgRegs *pEg, int bypass, int sync, int div, int delay) {
  reg::modify32(pEg->ACControl, [&](std::uint32_t w) {
    w = with_tristate(w, EVG_ACCONTROL_BYPASS, bypass);
    w = with_tristate(w, EVG_ACCONTROL_SYNCMXC7, sync);
    if (in_range(div, 1, EVG_ACCONTROL_FIELD_LAST))
      w = update_bits(w, EVG_ACCONTROL_DIVIDER, field_prep(EVG_ACCONTROL_DIVIDER, div));
    if (in_range(delay, 1, EVG_ACCONTROL_FIELD_LAST))
      w = update_bits(w, EVG_ACCONTROL_DELAY, field_prep(EVG_ACCONTROL_DELAY, delay));
    return w;
  });
  return 0;
}

// The whole map: at most one trigger event, none for a negative map.
ZELT_API int EvgSetACMap(volatile ZeltEgRegs *pEg, int map) {
  if (map > EVG_ACMAP_LAST) return -1;
  reg::write32(pEg->ACMap, one_bit(map));
  return 0;
}

ZELT_API void EvgACDump(volatile ZeltEgRegs *pEg) {
  const std::uint32_t w = read32(pEg->ACControl);
  std::printf("AC Input div %d delay %d", static_cast<int>(field_get(EVG_ACCONTROL_DIVIDER, w)),
              static_cast<int>(field_get(EVG_ACCONTROL_DELAY, w)));
  print_bits(w, kACNames, " %s");
  std::printf("\n");
}
