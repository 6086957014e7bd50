// The receiver's event FIFO and its timestamp counters.
#include <cstdio>

#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

// Controls the receiver's event FIFO, takes events out of it and gives access to the timestamp
// counters. Requests go through the Control word by read-modify-write, while the stopped state is
// read from Status and the presence of an event from IrqFlag. EvrGetFIFOEvent removes one event
// per call and EvrDumpFIFO repeats it, so dumped events are gone for any other reader.
ZELT_API int EvrClearFIFO(volatile ZeltErRegs *pEr) {
  reg::modify32(pEr->Control, [](std::uint32_t c) { return c | EVR_CONTROL_FIFORST; });
  return static_cast<int>(read32(pEr->Control));
}

// The result is the FIFOSTOP bit in place: non-zero means stopped. EvrEnableFIFO returns this
// value, so its result has the opposite sense to its enable argument.
ZELT_API int EvrGetFIFOState(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Status) & EVR_STATUS_FIFOSTOP);
}

// FIFOEN and FIFODIS are action bits: only the one asked for is written as 1.
ZELT_API int EvrEnableFIFO(volatile ZeltErRegs *pEr, int enable) {
  const std::uint32_t action = enable ? EVR_CONTROL_FIFOEN : EVR_CONTROL_FIFODIS;
  reg::modify32(pEr->Control, [&](std::uint32_t c) { return c | action; });
  return EvrGetFIFOState(pEr);
}

ZELT_API int EvrGetFIFOStopEvent(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->Control) & EVR_CONTROL_FIFOSTOPEN);
}

ZELT_API int EvrEnableFIFOStopEvent(volatile ZeltErRegs *pEr, int enable) {
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return with_flag(c, EVR_CONTROL_FIFOSTOPEN, enable); });
  return EvrGetFIFOStopEvent(pEr);
}

// Reading FIFOEvent pops the event; its seconds and timestamp are read after
// it, so the order of the three reads is the board's.
ZELT_API int EvrGetFIFOEvent(volatile ZeltErRegs *pEr, FIFOEvent *fe) {
  // With the event flag clear, the FIFO is not read and fe keeps its old contents, so test the
  // result before using fe.
  if (!(read32(pEr->IrqFlag) & EVR_IRQFLAG_EVENT)) return -1;
  fe->EventCode = read32(pEr->FIFOEvent);
  fe->TimestampHigh = read32(pEr->FIFOSeconds);
  fe->TimestampLow = read32(pEr->FIFOTimestamp);
  return 0;
}

ZELT_API int EvrDumpFIFO(volatile ZeltErRegs *pEr) {
  FIFOEvent fe;
  // Events that arrive during the loop are printed too; it ends only when the event flag reads
  // clear.
  while (EvrGetFIFOEvent(pEr, &fe) == 0)
    std::printf("Code %08x, %08x:%08x\n", fe.EventCode, fe.TimestampHigh, fe.TimestampLow);
  return 0;
}

ZELT_API int EvrSetTimestampDivider(volatile ZeltErRegs *pEr, int div) {
  // The value goes out as its 32-bit pattern, so a div of -1 is written as 0xFFFFFFFF.
  reg::write32(pEr->EvCntPresc, static_cast<std::uint32_t>(div));
  return static_cast<int>(read32(pEr->EvCntPresc));
}

ZELT_API int EvrSetTimestampDBus(volatile ZeltErRegs *pEr, int enable) {
  reg::modify32(pEr->Control,
                [&](std::uint32_t c) { return with_flag(c, EVR_CONTROL_DSDBUS, enable); });
  // Returns the whole Control word, not the DSDBUS bit alone.
  return static_cast<int>(read32(pEr->Control));
}

ZELT_API int EvrGetTimestampCounter(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->TimestampEventCounter));
}

ZELT_API int EvrGetSecondsCounter(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->SecondsCounter));
}

ZELT_API int EvrGetTimestampLatch(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->TimestampLatch));
}

ZELT_API int EvrGetSecondsLatch(volatile ZeltErRegs *pEr) {
  return static_cast<int>(read32(pEr->SecondsLatch));
}
