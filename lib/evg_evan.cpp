// The generator's Evan event capture.
#include "egapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

ZELT_API int EvgEvanGetEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->EvanControl) & EVG_EVANCONTROL_EVANENA);
}

ZELT_API int EvgEvanEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->EvanControl,
                [&](std::uint32_t w) { return with_flag(w, EVG_EVANCONTROL_EVANENA, state); });
  return EvgEvanGetEnable(pEg);
}

// EVANRST reads 1 while a record waits; its three words are read code,
// high, low.
ZELT_API int EvgEvanGetEvent(volatile ZeltEgRegs *pEg, EvanStruct *evan) {
  if (!(read32(pEg->EvanControl) & EVG_EVANCONTROL_EVANRST)) return -1;
  evan->EventCode = read32(pEg->EvanCode);
  evan->TimestampHigh = read32(pEg->EvanTimeH);
  evan->TimestampLow = read32(pEg->EvanTimeL);
  return 0;
}

// After the reset request, a record still waiting is taken out and dropped.
ZELT_API void EvgEvanReset(volatile ZeltEgRegs *pEg) {
  reg::modify32(pEg->EvanControl, [](std::uint32_t w) { return w | EVG_EVANCONTROL_EVANRST; });
  EvanStruct discarded;
  EvgEvanGetEvent(pEg, &discarded);
}

ZELT_API void EvgEvanResetCount(volatile ZeltEgRegs *pEg) {
  reg::modify32(pEg->EvanControl, [](std::uint32_t w) { return w | EVG_EVANCONTROL_EVANRSTCNT; });
}
