// Generator control: the master enable, the receive function, the violation
// flag and software events.
#include "egapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

ZELT_API int EvgGetEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->Control) & EVG_CONTROL_MASTEREN);
}

ZELT_API int EvgEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->Control,
                [&](std::uint32_t c) { return with_flag(c, EVG_CONTROL_MASTEREN, state); });
  return EvgGetEnable(pEg);
}

// RXDIS disables reception, so the getter reports the inverted bit.
ZELT_API int EvgRxGetEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(~read32(pEg->Control) & EVG_CONTROL_RXDIS);
}

ZELT_API int EvgRxEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->Control,
                [&](std::uint32_t c) { return with_flag(c, EVG_CONTROL_RXDIS, !state); });
  return EvgRxGetEnable(pEg);
}

ZELT_API int EvgGetViolation(volatile ZeltEgRegs *pEg, int clear) {
  const int vio = (read32(pEg->IrqFlag) & EVG_IRQFLAG_VIOFLAG) ? 1 : 0;
  if (clear && vio) reg::write32(pEg->IrqFlag, EVG_IRQFLAG_VIOFLAG);
  return vio;
}

ZELT_API int EvgGetSWEventEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->SWEvent) & EVG_SWEVENT_SWENA);
}

// The code field is cleared with the enable bit, so that no code is sent.
ZELT_API int EvgSWEventEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::update32(pEg->SWEvent, EVG_SWEVENT_SWENA | EVG_SWEVENT_CODE, state ? EVG_SWEVENT_SWENA : 0);
  return EvgGetSWEventEnable(pEg);
}

// The code goes into the code field as the caller gave it, cut to 8 bits.
ZELT_API int EvgSendSWEvent(volatile ZeltEgRegs *pEg, int code) {
  reg::update32(pEg->SWEvent, EVG_SWEVENT_CODE, static_cast<std::uint32_t>(code));
  return static_cast<int>(read32(pEg->SWEvent));
}
