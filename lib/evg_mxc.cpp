// The generator's MXC counters.
#include <cstdio>

#include "egapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

ZELT_API int EvgSetMXCPrescaler(volatile ZeltEgRegs *pEg, int mxc, unsigned int presc) {
  if (!in_range(mxc, 0, EVG_MXC_COUNT - 1)) return -1;
  reg::write32(pEg->MXC[mxc].Prescaler, presc);
  return 0;
}

// The whole Control word: one trigger event of the map, or none for -1.
ZELT_API int EvgSetMxcTrigMap(volatile ZeltEgRegs *pEg, int mxc, int map) {
  if (!in_range(mxc, 0, EVG_MXC_COUNT - 1) || !in_range(map, -1, EVG_TRIGGER_EVENTS - 1)) return -1;
  reg::write32(pEg->MXC[mxc].Control, one_bit(map));
  return 0;
}

ZELT_API void EvgSyncMxc(volatile ZeltEgRegs *pEg) {
  reg::modify32(pEg->Control, [](std::uint32_t c) { return c | EVG_CONTROL_MXCSYNC; });
}

// Every printed value is its own read of the counter's registers.
ZELT_API void EvgMXCDump(volatile ZeltEgRegs *pEg) {
  for (int n = 0; n < EVG_MXC_DUMPED; ++n) {
    volatile MXCStruct &m = pEg->MXC[n];
    const std::uint32_t presc_hex = read32(m.Prescaler);
    const int presc_dec = static_cast<int>(read32(m.Prescaler));
    const std::uint32_t trigmap = field_get(EVG_MXCCONTROL_TRIGMAP, read32(m.Control));
    const int state = static_cast<int>(field_get(EVG_MXCCONTROL_STATE, read32(m.Control)));
    std::printf("MXC%d Prescaler %08x (%d) Trig %08x State %d\n", n, presc_hex, presc_dec, trigmap,
                state);
  }
}
