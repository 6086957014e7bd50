// Event generator operations.
#include "egapi.h"

#include <cstddef>
#include <cstdio>

#include "board_window.h"
#include "dbuf.h"
#include "evg_bits.h"
#include "regs.h"

using namespace zelt;
using namespace zelt::evg;
using reg::read32;
using reg::write32;

// The window layout is the board's; every offset is pinned here.
static_assert(sizeof(ZeltEgRegs) == 0x10000);
static_assert(sizeof(SeqRamItemStruct) == 8 && sizeof(MXCStruct) == 8);
static_assert(offsetof(ZeltEgRegs, Control) == 0x0004);
static_assert(offsetof(ZeltEgRegs, IrqFlag) == 0x0008);
static_assert(offsetof(ZeltEgRegs, IrqEnable) == 0x000C);
static_assert(offsetof(ZeltEgRegs, ACControl) == 0x0010);
static_assert(offsetof(ZeltEgRegs, ACMap) == 0x0014);
static_assert(offsetof(ZeltEgRegs, SWEvent) == 0x0018);
static_assert(offsetof(ZeltEgRegs, DataBufControl) == 0x0020);
static_assert(offsetof(ZeltEgRegs, DBusMap) == 0x0024);
static_assert(offsetof(ZeltEgRegs, FPGAVersion) == 0x002C);
static_assert(offsetof(ZeltEgRegs, Resv0x0030) == 0x0030);
static_assert(offsetof(ZeltEgRegs, UsecDiv) == 0x004C);
static_assert(offsetof(ZeltEgRegs, ClockControl) == 0x0050);
static_assert(offsetof(ZeltEgRegs, EvanControl) == 0x0060);
static_assert(offsetof(ZeltEgRegs, EvanCode) == 0x0064);
static_assert(offsetof(ZeltEgRegs, EvanTimeH) == 0x0068);
static_assert(offsetof(ZeltEgRegs, EvanTimeL) == 0x006C);
static_assert(offsetof(ZeltEgRegs, SeqRamControl) == 0x0070);
static_assert(offsetof(ZeltEgRegs, FracDiv) == 0x0080);
static_assert(offsetof(ZeltEgRegs, RxInitPS) == 0x0088);
static_assert(offsetof(ZeltEgRegs, Resv0x008Cto0x0100) == 0x008C);
static_assert(offsetof(ZeltEgRegs, EventTrigger) == 0x0100);
static_assert(offsetof(ZeltEgRegs, Resv0x0140to0x017F) == 0x0140);
static_assert(offsetof(ZeltEgRegs, MXC) == 0x0180);
static_assert(offsetof(ZeltEgRegs, MXC[1].Prescaler) == 0x018C);
static_assert(offsetof(ZeltEgRegs, Resv0x01C0to0x03FC) == 0x0200);
static_assert(offsetof(ZeltEgRegs, FPOutMap) == 0x0400);
static_assert(offsetof(ZeltEgRegs, UnivOutMap) == 0x0440);
static_assert(offsetof(ZeltEgRegs, UnivOutMap[1]) == 0x0442);
static_assert(offsetof(ZeltEgRegs, TBOutMap) == 0x0480);
static_assert(offsetof(ZeltEgRegs, FPInMap) == 0x0500);
static_assert(offsetof(ZeltEgRegs, UnivInMap) == 0x0540);
static_assert(offsetof(ZeltEgRegs, Resv0x0580) == 0x0580);
static_assert(offsetof(ZeltEgRegs, TBInMap) == 0x0600);
static_assert(offsetof(ZeltEgRegs, Resv0x0700) == 0x0700);
static_assert(offsetof(ZeltEgRegs, Databuf) == 0x0800);
static_assert(offsetof(ZeltEgRegs, Resv0x1000) == 0x1000);
static_assert(offsetof(ZeltEgRegs, SeqRam) == 0x8000);
static_assert(offsetof(ZeltEgRegs, SeqRam[1][2047].EventCode) == 0xFFFC);

// ---- Board opening --------------------------------------------------------

ZELT_API int EvgOpen(volatile ZeltEgRegs **pEg, const char *device_name) {
  return window::open_board(pEg, device_name, window::EVG_WINDOW);
}

ZELT_API int EvgClose(int fd) { return window::close_board(fd, window::EVG_WINDOW); }

// ---- Data buffer transmitter ----------------------------------------------

ZELT_API int EvgGetDBufStatus(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->DataBufControl));
}

ZELT_API int EvgSetDBufMode(volatile ZeltEgRegs *pEg, int enable) {
  return dbuf::set_tx_mode(pEg->DataBufControl, enable);
}

ZELT_API int EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size) {
  return dbuf::send(pEg->DataBufControl, pEg->Databuf, dbuf, size);
}

// ---- Control and software events ------------------------------------------

ZELT_API int EvgGetEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->Control) & ctrl::MASTEREN);
}

ZELT_API int EvgEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->Control, [&](std::uint32_t c) { return reg::with_flag(c, ctrl::MASTEREN, state); });
  return EvgGetEnable(pEg);
}

// RXDIS disables reception, so the getter reports the inverted bit.
ZELT_API int EvgRxGetEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(~read32(pEg->Control) & ctrl::RXDIS);
}

ZELT_API int EvgRxEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->Control, [&](std::uint32_t c) { return reg::with_flag(c, ctrl::RXDIS, !state); });
  return EvgRxGetEnable(pEg);
}

ZELT_API int EvgGetViolation(volatile ZeltEgRegs *pEg, int clear) {
  const int vio = (read32(pEg->IrqFlag) & irq::VIOFLAG) ? 1 : 0;
  if (clear && vio) write32(pEg->IrqFlag, irq::VIOFLAG);
  return vio;
}

ZELT_API int EvgGetSWEventEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->SWEvent) & swev::SWENA);
}

ZELT_API int EvgSWEventEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->SWEvent, [&](std::uint32_t w) {
    return (w & ~(swev::SWENA | swev::CODE)) | (state ? swev::SWENA : 0);
  });
  return EvgGetSWEventEnable(pEg);
}

ZELT_API int EvgSendSWEvent(volatile ZeltEgRegs *pEg, int code) {
  reg::modify32(pEg->SWEvent, [&](std::uint32_t w) {
    return reg::with_field(w, swev::CODE, static_cast<std::uint32_t>(code));
  });
  return static_cast<int>(read32(pEg->SWEvent));
}
