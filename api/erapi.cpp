// Event receiver operations.
#include "erapi.h"

#include <cstddef>
#include <cstdio>

#include "board_window.h"
#include "dbuf.h"
#include "evr_bits.h"
#include "regs.h"

using namespace zelt;
using namespace zelt::evr;
using reg::read32;
using reg::write32;

// The block layout is the board's; every offset is pinned here.
static_assert(sizeof(ZeltErRegs) == 0x6000);
static_assert(sizeof(PulseStruct) == 16 && sizeof(MapRamItemStruct) == 16);
static_assert(sizeof(CMLStruct) == 32);
static_assert(offsetof(ZeltErRegs, Control) == 0x0004);
static_assert(offsetof(ZeltErRegs, IrqFlag) == 0x0008);
static_assert(offsetof(ZeltErRegs, IrqEnable) == 0x000C);
static_assert(offsetof(ZeltErRegs, PulseIrqMap) == 0x0010);
static_assert(offsetof(ZeltErRegs, DataBufControl) == 0x0020);
static_assert(offsetof(ZeltErRegs, TxDataBufControl) == 0x0024);
static_assert(offsetof(ZeltErRegs, FPGAVersion) == 0x002C);
static_assert(offsetof(ZeltErRegs, EvCntPresc) == 0x0040);
static_assert(offsetof(ZeltErRegs, EvCntControl) == 0x0044);
static_assert(offsetof(ZeltErRegs, UsecDiv) == 0x004C);
static_assert(offsetof(ZeltErRegs, ClockControl) == 0x0050);
static_assert(offsetof(ZeltErRegs, SecondsShift) == 0x005C);
static_assert(offsetof(ZeltErRegs, SecondsCounter) == 0x0060);
static_assert(offsetof(ZeltErRegs, TimestampEventCounter) == 0x0064);
static_assert(offsetof(ZeltErRegs, SecondsLatch) == 0x0068);
static_assert(offsetof(ZeltErRegs, TimestampLatch) == 0x006C);
static_assert(offsetof(ZeltErRegs, FIFOSeconds) == 0x0070);
static_assert(offsetof(ZeltErRegs, FIFOTimestamp) == 0x0074);
static_assert(offsetof(ZeltErRegs, FIFOEvent) == 0x0078);
static_assert(offsetof(ZeltErRegs, FracDiv) == 0x0080);
static_assert(offsetof(ZeltErRegs, RxInitPS) == 0x0088);
static_assert(offsetof(ZeltErRegs, GPIODir) == 0x0090);
static_assert(offsetof(ZeltErRegs, GPIOIn) == 0x0094);
static_assert(offsetof(ZeltErRegs, GPIOOut) == 0x0098);
static_assert(offsetof(ZeltErRegs, Resv0x009Cto0x00FC) == 0x009C);
static_assert(offsetof(ZeltErRegs, Prescaler) == 0x0100);
static_assert(offsetof(ZeltErRegs, Pulse) == 0x0200);
static_assert(offsetof(ZeltErRegs, Pulse[31].Width) == 0x03FC);
static_assert(offsetof(ZeltErRegs, FPOutMap) == 0x0400);
static_assert(offsetof(ZeltErRegs, UnivOutMap) == 0x0440);
static_assert(offsetof(ZeltErRegs, TBOutMap) == 0x0480);
static_assert(offsetof(ZeltErRegs, TBOutMap[63]) == 0x04FE);
static_assert(offsetof(ZeltErRegs, FPInMap) == 0x0500);
static_assert(offsetof(ZeltErRegs, UnivInMap) == 0x0540);
static_assert(offsetof(ZeltErRegs, Resv0x0580) == 0x0580);
static_assert(offsetof(ZeltErRegs, CML) == 0x0600);
static_assert(offsetof(ZeltErRegs, Resv0x0700) == 0x0700);
static_assert(offsetof(ZeltErRegs, Databuf) == 0x0800);
static_assert(offsetof(ZeltErRegs, DiagIn) == 0x1000);
static_assert(offsetof(ZeltErRegs, DiagCE) == 0x1004);
static_assert(offsetof(ZeltErRegs, DiagReset) == 0x1008);
static_assert(offsetof(ZeltErRegs, Resv0x100C) == 0x100C);
static_assert(offsetof(ZeltErRegs, DiagCounter) == 0x1080);
static_assert(offsetof(ZeltErRegs, Resv0x1100) == 0x1100);
static_assert(offsetof(ZeltErRegs, TxDatabuf) == 0x1800);
static_assert(offsetof(ZeltErRegs, Resv0x2000) == 0x2000);
static_assert(offsetof(ZeltErRegs, MapRam) == 0x4000);
static_assert(offsetof(ZeltErRegs, MapRam[1][255].PulseClear) == 0x5FFC);

ZELT_API unsigned int erapiDebug = 1;

// ---- Board opening --------------------------------------------------------

ZELT_API int EvrOpen(volatile ZeltErRegs **pEr, const char *device_name) {
  return window::open_board(pEr, device_name, window::EVR_WINDOW);
}

ZELT_API int EvrClose(int fd) { return window::close_board(fd, window::EVR_WINDOW); }

// ---- Data buffer transmitter ----------------------------------------------

ZELT_API int EvrGetTxDBufStatus(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->TxDataBufControl));
}

ZELT_API int EvrSetTxDBufMode(volatile ZeltErRegs *pEr, int enable) {
  return dbuf::set_tx_mode(pEr->TxDataBufControl, enable);
}

ZELT_API int EvrSendTxDBuf(volatile ZeltErRegs *pEr, const char *dbuf, int size) {
  return dbuf::send(pEr->TxDataBufControl, pEr->TxDatabuf, dbuf, size);
}

// ---- Control and status ---------------------------------------------------

ZELT_API int EvrGetEnable(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & ctrl::MSEN);
}

ZELT_API int EvrEnable(volatile ZeltErRegs *pEr, int state) {
  reg::modify32(pEr->Control, [&](std::uint32_t c) { return reg::with_flag(c, ctrl::MSEN, state); });
  return EvrGetEnable(pEr);
}

ZELT_API int EvrGetViolation(volatile ZeltErRegs *pEr, int clear) {
  const int vio = (read32(pEr->IrqFlag) & irq::VIO) ? 1 : 0;
  if (clear && vio) write32(pEr->IrqFlag, irq::VIO);
  return vio;
}

ZELT_API int EvrGetEventForwarding(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & ctrl::FWD);
}

ZELT_API int EvrEnableEventForwarding(volatile ZeltErRegs *pEr, int enable) {
  reg::modify32(pEr->Control, [&](std::uint32_t c) { return reg::with_flag(c, ctrl::FWD, enable); });
  return EvrGetEventForwarding(pEr);
}

ZELT_API int EvrGetFormFactor(volatile ZeltErRegs *pEr) {
  return static_cast<int>((read32(pEr->FPGAVersion) >> version::FORMFACTOR_SHIFT) & version::FORMFACTOR);
}

ZELT_API int EvrSetFracDiv(volatile ZeltErRegs *pEr, int fracdiv) {
  write32(pEr->FracDiv, static_cast<std::uint32_t>(fracdiv));
  return static_cast<int>(read32(pEr->FracDiv));
}

ZELT_API int EvrGetFracDiv(volatile ZeltErRegs *pEr) { return static_cast<int>(read32(pEr->FracDiv)); }

namespace {

struct BitName {
  std::uint32_t mask;
  const char *name;
};

// Prints "NAME " for every bit of v that is set, in table order.
template <std::size_t N>
void print_bits(std::uint32_t v, const BitName (&names)[N]) {
  for (const BitName &b : names)
    if (v & b.mask) std::printf("%s ", b.name);
}

constexpr BitName kStatusNames[] = {{status::LEGVIO, "LEGVIO"}, {status::FIFOSTOP, "FIFOSTOP"}};
constexpr BitName kControlNames[] = {
    {ctrl::MSEN, "MSEN"},     {ctrl::FWD, "FWD"},       {ctrl::TXLP, "TXLP"},
    {ctrl::RXLP, "RXLP"},     {ctrl::DSDBUS, "DSDBUS"}, {ctrl::MAPENA, "MAPENA"},
    {ctrl::MAPSEL, "MAPSEL"}};
constexpr BitName kIrqNames[] = {{irq::IRQEN, "IRQEN"}, {irq::DBUF, "DBUF"}, {irq::PULSE, "PULSE"},
                                 {irq::EVENT, "EVENT"}, {irq::HB, "HB"},     {irq::FF, "FF"},
                                 {irq::VIO, "VIO"}};

}  // namespace

ZELT_API void EvrDumpStatus(volatile ZeltErRegs *pEr) {
  const std::uint32_t st = read32(pEr->Status);
  std::printf("Status %08x ", st);
  print_bits(st, kStatusNames);
  std::printf("\n");
  const std::uint32_t c = read32(pEr->Control);
  std::printf("Control %08x: ", c);
  print_bits(c, kControlNames);
  std::printf("\n");
  const std::uint32_t f = read32(pEr->IrqFlag);
  std::printf("IRQ Flag %08x: ", f);
  print_bits(f, kIrqNames);
  std::printf("\n");
  std::printf("DataBufControl %08x\n", read32(pEr->DataBufControl));
}

// Rows of eight words over 0x000..0x5FF, every word read as one 32-bit
// register (the 16-bit output maps included, two entries per word).
ZELT_API void EvrDumpHex(volatile ZeltErRegs *pEr) {
  const volatile unsigned int *words = reinterpret_cast<const volatile unsigned int *>(pEr);
  for (unsigned row = 0; row < 0x600; row += 0x20) {
    std::printf("%08x: ", row);
    for (unsigned w = 0; w < 8; ++w) std::printf("%08x ", read32(words[row / 4 + w]));
    std::printf("\n");
  }
}
