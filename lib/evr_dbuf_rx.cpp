// Data-buffer reception on the receiver.
#include "dbuf.h"
#include "erapi.h"

using namespace zelt;
using reg::read32;

ZELT_API int EvrGetDBufStatus(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->DataBufControl));
}

ZELT_API int EvrSetDBufMode(volatile ZeltErRegs *pEr, int enable) {
  reg::write32(pEr->DataBufControl, enable ? EVR_DATABUFCONTROL_RXMODE : 0);
  return EvrGetDBufStatus(pEr);
}

// RXENA starts and RXSTOP stops reception; the rest goes back as read.
ZELT_API int EvrReceiveDBuf(volatile ZeltErRegs *pEr, int enable) {
  const std::uint32_t action = enable ? EVR_DATABUFCONTROL_RXENA : EVR_DATABUFCONTROL_RXSTOP;
  reg::modify32(pEr->DataBufControl, [&](std::uint32_t w) { return w | action; });
  return EvrGetDBufStatus(pEr);
}

// A buffer is there to take while reception is on and stopped. A size field
// beyond the window's 2048 bytes is refused rather than read past the window.
ZELT_API int EvrGetDBuf(volatile ZeltErRegs *pEr, char *dbuf, int size) {
  const std::uint32_t st = static_cast<std::uint32_t>(EvrGetDBufStatus(pEr));
  if (!(st & EVR_DATABUFCONTROL_RXMODE) || !(st & EVR_DATABUFCONTROL_RXSTOP)) return -1;
  const int received = static_cast<int>(field_get(EVR_DATABUFCONTROL_RXSIZE, st));
  if (received > databuf::DBUF_BYTES || received > size) return -1;
  databuf::copy_out(dbuf, pEr->Databuf, received);
  return (st & EVR_DATABUFCONTROL_RXERR) ? -1 : received;
}
