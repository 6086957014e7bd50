// The data-buffer transmitter: the same protocol on both boards, each on its
// own control word and window.
#include "dbuf.h"
#include "egapi.h"
#include "erapi.h"

using namespace zelt;

// Gives the generator and the receiver the same three transmit operations, by handing each board's
// control register and data window to the shared databuf helpers; the status calls return the raw
// control word.
ZELT_API int EvgGetDBufStatus(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(reg::read32(pEg->DataBufControl));
}

ZELT_API int EvgSetDBufMode(volatile ZeltEgRegs *pEg, int enable) {
  return databuf::set_tx_mode(pEg->DataBufControl, enable);
}

ZELT_API int EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size) {
  return databuf::send(pEg->DataBufControl, pEg->Databuf, dbuf, size);
}

ZELT_API int EvrGetTxDBufStatus(volatile ZeltErRegs *pEr) {
  return static_cast<int>(reg::read32(pEr->TxDataBufControl));
}

ZELT_API int EvrSetTxDBufMode(volatile ZeltErRegs *pEr, int enable) {
  return databuf::set_tx_mode(pEr->TxDataBufControl, enable);
}

// Uses TxDataBufControl and TxDatabuf, separate from the DataBufControl and Databuf pair that
// serves reception on the same board.
ZELT_API int EvrSendTxDBuf(volatile ZeltErRegs *pEr, const char *dbuf, int size) {
  return databuf::send(pEr->TxDataBufControl, pEr->TxDatabuf, dbuf, size);
}
