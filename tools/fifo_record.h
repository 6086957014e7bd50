// One record out of a receiver's event FIFO, for readers that loop until it
// is empty: a board that vanished would never look empty.
#ifndef ZELT_TOOLS_FIFO_RECORD_H
#define ZELT_TOOLS_FIFO_RECORD_H

#include <erapi.h>
#include <erbits.h>

#include "cli.h"

namespace zelt::tools {

// Takes the oldest record into fe; false when the FIFO is empty. A code no
// event can have (a board that reads all ones) throws BoardError.
inline bool take_record(volatile ZeltErRegs *er, FIFOEvent &fe) {
  if (EvrGetFIFOEvent(er, &fe) != 0) return false;
  if (fe.EventCode > EVR_CODE_LAST) {
    check_board();
    throw BoardError("FIFO record of code " + hex(fe.EventCode) + ", which no event has");
  }
  return true;
}

}  // namespace zelt::tools

#endif
