// Register offsets of both boards, taken from the library's own register
// blocks and counts, so that the boards and the library can never disagree.
#ifndef ZELT_SIM_LAYOUT_H
#define ZELT_SIM_LAYOUT_H

#include <cstddef>
#include <cstdint>

#include "egapi.h"
#include "erapi.h"

// Byte offset of a field in the receiver's register block, as the 32-bit number the register calls
// take. The field name goes straight into offsetof, so a misspelt register fails to compile. Both
// macros are undefined again at the end of the header.
#define ZELT_EVR_OFF(field) static_cast<std::uint32_t>(offsetof(ZeltErRegs, field))
#define ZELT_EVG_OFF(field) static_cast<std::uint32_t>(offsetof(ZeltEgRegs, field))

namespace zelt::sim::layout {

// The generator's block has to fill its window exactly, while the receiver's may end short of it;
// a larger one would give offsets past the end of EvrState::window.
static_assert(sizeof(ZeltEgRegs) == EVG_WINDOW_SIZE && sizeof(ZeltErRegs) <= EVR_WINDOW_SIZE);

// Element n of an array of Elem at `base`, at `member` within the element.
template <class Elem>
constexpr std::uint32_t element(std::uint32_t base, int n, std::size_t member = 0) {
  // For a 4-byte Elem, n = 3 and member = 0 give base + 12. sizeof includes padding, so the stride
  // matches ordinary array indexing. n is not checked here and must lie inside the array.
  return base + static_cast<std::uint32_t>(sizeof(Elem) * static_cast<std::size_t>(n) + member);
}

namespace evr {
constexpr std::uint32_t Status = ZELT_EVR_OFF(Status);
constexpr std::uint32_t Control = ZELT_EVR_OFF(Control);
constexpr std::uint32_t IrqFlag = ZELT_EVR_OFF(IrqFlag);
constexpr std::uint32_t IrqEnable = ZELT_EVR_OFF(IrqEnable);
constexpr std::uint32_t PulseIrqMap = ZELT_EVR_OFF(PulseIrqMap);
constexpr std::uint32_t DataBufControl = ZELT_EVR_OFF(DataBufControl);
constexpr std::uint32_t TxDataBufControl = ZELT_EVR_OFF(TxDataBufControl);
constexpr std::uint32_t FPGAVersion = ZELT_EVR_OFF(FPGAVersion);
constexpr std::uint32_t EvCntPresc = ZELT_EVR_OFF(EvCntPresc);
constexpr std::uint32_t SecondsCounter = ZELT_EVR_OFF(SecondsCounter);
constexpr std::uint32_t TimestampEventCounter = ZELT_EVR_OFF(TimestampEventCounter);
constexpr std::uint32_t SecondsLatch = ZELT_EVR_OFF(SecondsLatch);
constexpr std::uint32_t TimestampLatch = ZELT_EVR_OFF(TimestampLatch);
constexpr std::uint32_t FIFOSeconds = ZELT_EVR_OFF(FIFOSeconds);
constexpr std::uint32_t FIFOTimestamp = ZELT_EVR_OFF(FIFOTimestamp);
constexpr std::uint32_t FIFOEvent = ZELT_EVR_OFF(FIFOEvent);
// The four pulse functions differ in the member alone: generator n's registers lie n *
// sizeof(PulseStruct) past those of generator 0.
constexpr std::uint32_t PulseControl(int n) {
  return element<PulseStruct>(ZELT_EVR_OFF(Pulse), n, offsetof(PulseStruct, Control));
}
constexpr std::uint32_t PulsePrescaler(int n) {
  return element<PulseStruct>(ZELT_EVR_OFF(Pulse), n, offsetof(PulseStruct, Prescaler));
}
constexpr std::uint32_t PulseDelay(int n) {
  return element<PulseStruct>(ZELT_EVR_OFF(Pulse), n, offsetof(PulseStruct, Delay));
}
constexpr std::uint32_t PulseWidth(int n) {
  return element<PulseStruct>(ZELT_EVR_OFF(Pulse), n, offsetof(PulseStruct, Width));
}
// The three output maps hold 16-bit codes, so callers add 2 * n themselves; FPInMap below takes n
// and steps by whole words.
constexpr std::uint32_t FPOutMap = ZELT_EVR_OFF(FPOutMap);
constexpr std::uint32_t UnivOutMap = ZELT_EVR_OFF(UnivOutMap);
constexpr std::uint32_t TBOutMap = ZELT_EVR_OFF(TBOutMap);
constexpr std::uint32_t Databuf = ZELT_EVR_OFF(Databuf);
constexpr std::uint32_t TxDatabuf = ZELT_EVR_OFF(TxDatabuf);
constexpr std::uint32_t GPIODir = ZELT_EVR_OFF(GPIODir);
constexpr std::uint32_t GPIOOut = ZELT_EVR_OFF(GPIOOut);
constexpr std::uint32_t FPInMap(int n) { return element<unsigned int>(ZELT_EVR_OFF(FPInMap), n); }
constexpr std::uint32_t DiagCE = ZELT_EVR_OFF(DiagCE);
constexpr std::uint32_t DiagReset = ZELT_EVR_OFF(DiagReset);
constexpr std::uint32_t DiagCounter(int n) {
  return element<unsigned int>(ZELT_EVR_OFF(DiagCounter), n);
}
// The entry of a code in a mapping RAM, and its words.
constexpr std::uint32_t MapEntry(int ram, int code) {
  // The mapping RAMs count as one run of entries, EVR_MAPRAM_CODES to each: ram 1, code 5 is entry
  // EVR_MAPRAM_CODES + 5.
  return element<MapRamItemStruct>(ZELT_EVR_OFF(MapRam), EVR_MAPRAM_CODES * ram + code);
}
// These four are offsets within an entry, not within the window: add them to a MapEntry result, as
// Evr::receive does.
constexpr std::uint32_t MapIntEvent = offsetof(MapRamItemStruct, IntEvent);
constexpr std::uint32_t MapPulseTrigger = offsetof(MapRamItemStruct, PulseTrigger);
constexpr std::uint32_t MapPulseSet = offsetof(MapRamItemStruct, PulseSet);
constexpr std::uint32_t MapPulseClear = offsetof(MapRamItemStruct, PulseClear);
}  // namespace evr

namespace evg {
// Several names repeat those in evr with offsets into a different block, so the namespace decides
// which board an offset fits.
constexpr std::uint32_t Control = ZELT_EVG_OFF(Control);
constexpr std::uint32_t IrqFlag = ZELT_EVG_OFF(IrqFlag);
constexpr std::uint32_t ACControl = ZELT_EVG_OFF(ACControl);
constexpr std::uint32_t ACMap = ZELT_EVG_OFF(ACMap);
constexpr std::uint32_t SWEvent = ZELT_EVG_OFF(SWEvent);
constexpr std::uint32_t DBusMap = ZELT_EVG_OFF(DBusMap);
constexpr std::uint32_t EventTrigger(int n) {
  return element<unsigned int>(ZELT_EVG_OFF(EventTrigger), n);
}
constexpr std::uint32_t MXCControl(int n) {
  return element<MXCStruct>(ZELT_EVG_OFF(MXC), n, offsetof(MXCStruct, Control));
}
constexpr std::uint32_t MXCPrescaler(int n) {
  return element<MXCStruct>(ZELT_EVG_OFF(MXC), n, offsetof(MXCStruct, Prescaler));
}
constexpr std::uint32_t UnivInMap(int n) {
  return element<unsigned int>(ZELT_EVG_OFF(UnivInMap), n);
}
constexpr std::uint32_t DataBufControl = ZELT_EVG_OFF(DataBufControl);
constexpr std::uint32_t FPGAVersion = ZELT_EVG_OFF(FPGAVersion);
constexpr std::uint32_t EvanControl = ZELT_EVG_OFF(EvanControl);
constexpr std::uint32_t EvanCode = ZELT_EVG_OFF(EvanCode);
constexpr std::uint32_t EvanTimeH = ZELT_EVG_OFF(EvanTimeH);
constexpr std::uint32_t EvanTimeL = ZELT_EVG_OFF(EvanTimeL);
// One control word per RAM, so ram alone is the index; the entries below need ram and pos
// combined.
constexpr std::uint32_t SeqRamControl(int ram) {
  return element<unsigned int>(ZELT_EVG_OFF(SeqRamControl), ram);
}
constexpr std::uint32_t Databuf = ZELT_EVG_OFF(Databuf);
// The RAMs lie end to end: ram 1, pos 0 directly follows the last entry of ram 0. pos must stay
// below EVG_SEQRAM_ENTRIES, or the offset lands in the next RAM.
constexpr std::uint32_t SeqTimestamp(int ram, int pos) {
  return element<SeqRamItemStruct>(ZELT_EVG_OFF(SeqRam), EVG_SEQRAM_ENTRIES * ram + pos,
                                   offsetof(SeqRamItemStruct, Timestamp));
}
constexpr std::uint32_t SeqEventCode(int ram, int pos) {
  return element<SeqRamItemStruct>(ZELT_EVG_OFF(SeqRam), EVG_SEQRAM_ENTRIES * ram + pos,
                                   offsetof(SeqRamItemStruct, EventCode));
}
}  // namespace evg

}  // namespace zelt::sim::layout

#undef ZELT_EVR_OFF
#undef ZELT_EVG_OFF

#endif
