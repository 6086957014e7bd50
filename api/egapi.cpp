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
// Both types are elements of arrays inside the window, so padding in either one would move each
// later element away from the board's address for it.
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
// Pins the stride as well as the field: 0x0180 + 1 * 8 + 4 = 0x018C, so Prescaler is the second
// word of a counter.
static_assert(offsetof(ZeltEgRegs, MXC[1].Prescaler) == 0x018C);
// The offset that counts is 0x0200: it leaves 0x80 bytes from the start of MXC, room for sixteen
// 8-byte entries.
static_assert(offsetof(ZeltEgRegs, Resv0x01C0to0x03FC) == 0x0200);
static_assert(offsetof(ZeltEgRegs, FPOutMap) == 0x0400);
static_assert(offsetof(ZeltEgRegs, UnivOutMap) == 0x0440);
// Entries are two bytes apart, so two outputs share each 32-bit word; EvgSetUnivOutMap therefore
// stores 16 bits at a time.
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
// The last word of the window: 0x8000 + 2048 * 8 + 2047 * 8 + 4 = 0xFFFC. The two RAMs thus end
// exactly where the mapped 64 KiB end, and the code word follows the timestamp in each entry.
static_assert(offsetof(ZeltEgRegs, SeqRam[1][2047].EventCode) == 0xFFFC);

// ---- Board opening --------------------------------------------------------

ZELT_API int EvgOpen(volatile ZeltEgRegs **pEg, const char *device_name) {
  // The length given here is also what Close will unmap: open_board records 0x10000 / 0x8000 = 2
  // units in the low bits of the slot. If the node cannot be opened, *pEg keeps its old value; if
  // the mapping fails, it holds MAP_FAILED. Callers therefore have to test the returned descriptor
  // for -1, not the pointer for null.
  return window::open_board(pEg, device_name, window::EVG_WINDOW);
}

// The register pointer from EvgOpen refers to unmapped memory after this call and must not be used
// again. A descriptor without a recorded window is just closed, and the result is that of close().
ZELT_API int EvgClose(int fd) { return window::close_board(fd); }

// ---- Data buffer transmitter ----------------------------------------------

ZELT_API int EvgGetDBufStatus(volatile ZeltEgRegs *pEg) {
  // The whole register word comes back, so the caller has to pick out the status bits.
  return static_cast<int>(read32(pEg->DataBufControl));
}

// The helper gets the control register rather than the window, which lets the receiver's
// EvrSetTxDBufMode use the same code on its own register.
ZELT_API int EvgSetDBufMode(volatile ZeltEgRegs *pEg, int enable) {
  return dbuf::set_tx_mode(pEg->DataBufControl, enable);
}

// The control register and the data area travel together because the shared sender knows neither
// board's layout; its result is passed on unchanged.
ZELT_API int EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size) {
  return dbuf::send(pEg->DataBufControl, pEg->Databuf, dbuf, size);
}

// ---- Control and software events ------------------------------------------

ZELT_API int EvgGetEnable(volatile ZeltEgRegs *pEg) {
  // The bit is returned in its place in the word, so an enabled board gives the value of MASTEREN
  // and callers should compare with 0.
  return static_cast<int>(read32(pEg->Control) & ctrl::MASTEREN);
}

ZELT_API int EvgEnable(volatile ZeltEgRegs *pEg, int state) {
  // Control also holds RXDIS and MXCSYNC, so the word is read first and just this bit is changed.
  reg::modify32(pEg->Control,
                [&](std::uint32_t c) { return reg::with_flag(c, ctrl::MASTEREN, state); });
  // A fresh read after the write: the caller learns what the register holds, not what was asked
  // for.
  return EvgGetEnable(pEg);
}

// RXDIS disables reception, so the getter reports the inverted bit.
ZELT_API int EvgRxGetEnable(volatile ZeltEgRegs *pEg) {
  // Inverting before masking turns a clear RXDIS into a nonzero result and a set one into 0.
  return static_cast<int>(~read32(pEg->Control) & ctrl::RXDIS);
}

// The state is inverted on the way in and EvgRxGetEnable inverts it back: state 1 clears RXDIS and
// the call then returns nonzero, state 0 sets it and the call returns 0.
ZELT_API int EvgRxEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->Control,
                [&](std::uint32_t c) { return reg::with_flag(c, ctrl::RXDIS, !state); });
  return EvgRxGetEnable(pEg);
}

ZELT_API int EvgGetViolation(volatile ZeltEgRegs *pEg, int clear) {
  // The flag is reduced to 0 or 1 here, unlike the enable getters, which return the bit in place.
  const int vio = (read32(pEg->IrqFlag) & irq::VIOFLAG) ? 1 : 0;
  // The flag is cleared by writing a 1 to it. A plain write of this single bit keeps other pending
  // flags from being written back as ones and lost. The result still reports the violation that
  // was found before clearing.
  if (clear && vio) write32(pEg->IrqFlag, irq::VIOFLAG);
  return vio;
}

ZELT_API int EvgGetSWEventEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->SWEvent) & swev::SWENA);
}

// The code field goes back as 0 together with the new enable bit, so switching software events on
// or off does not write the previous code a second time.
ZELT_API int EvgSWEventEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->SWEvent, [&](std::uint32_t w) {
    return (w & ~(swev::SWENA | swev::CODE)) | (state ? swev::SWENA : 0);
  });
  return EvgGetSWEventEnable(pEg);
}

// Writing the code field is what sends the event. SWENA goes back as read, so EvgSWEventEnable has
// to be called beforehand; this function neither sets nor checks it.
ZELT_API int EvgSendSWEvent(volatile ZeltEgRegs *pEg, int code) {
  reg::modify32(pEg->SWEvent, [&](std::uint32_t w) {
    return reg::with_field(w, swev::CODE, static_cast<std::uint32_t>(code));
  });
  // Returns the whole register, enable bit and code together, not just the code.
  return static_cast<int>(read32(pEg->SWEvent));
}

// ---- Argument ranges ------------------------------------------------------

// first <= v <= last, tested on unsigned numbers so that no arithmetic on v
// can overflow.
static constexpr bool in_span(int v, int first, int last) {
  // Shifting the range down to 0 lets one comparison test both ends. For 1..255, v = 0 gives 0 - 1
  // = 0xFFFFFFFF, above 254, and is refused; v = 255 gives 254 and passes.
  return static_cast<unsigned>(v) - static_cast<unsigned>(first) <=
         static_cast<unsigned>(last) - static_cast<unsigned>(first);
}

// The one-bit maps (ACMap, a counter's trigger map): bit n, or none for a
// negative n.
static constexpr std::uint32_t one_bit(int n) { return n < 0 ? 0 : std::uint32_t{1} << n; }

// ---- Clocking and AC input ------------------------------------------------

ZELT_API int EvgSetRFInput(volatile ZeltEgRegs *pEg, int useRF, int div) {
  // Source and divider change in one write, so the board does not see the new source with the old
  // divider.
  reg::modify32(pEg->ClockControl, [&](std::uint32_t w) {
    w = reg::with_tristate(w, clk::RFSEL, useRF);
    // The mask shifted down to bit 0 is the largest divider the field can hold. A value outside 0
    // to that limit, such as -1, leaves the divider as it was, and the call still returns 0.
    if (reg::within(div, clk::RFDIV >> clk::RFDIV_SHIFT))
      w = reg::with_field(w, clk::RFDIV, static_cast<std::uint32_t>(div) << clk::RFDIV_SHIFT);
    return w;
  });
  return 0;
}

// The word is stored without a range check; the read-back tells the caller what the register took.
ZELT_API int EvgSetFracDiv(volatile ZeltEgRegs *pEg, int fracdiv) {
  write32(pEg->FracDiv, static_cast<std::uint32_t>(fracdiv));
  return static_cast<int>(read32(pEg->FracDiv));
}

// Divider and delay of 0 are not settable: out-of-range values keep the field.
ZELT_API int EvgSetACInput(volatile ZeltEgRegs *pEg, int bypass, int sync, int div, int delay) {
  // All four settings go out in a single write, so a caller can change one of them and keep the
  // others by passing values outside their ranges.
  reg::modify32(pEg->ACControl, [&](std::uint32_t w) {
    w = reg::with_tristate(w, ac::BYPASS, bypass);
    w = reg::with_tristate(w, ac::SYNCMXC7, sync);
    // With div 0 or 256 the field keeps its old value; no error is reported, since the function
    // returns 0 in every case.
    if (in_span(div, 1, 255))
      w = reg::with_field(w, ac::DIVIDER, static_cast<std::uint32_t>(div) << ac::DIVIDER_SHIFT);
    if (in_span(delay, 1, 255))
      w = reg::with_field(w, ac::DELAY, static_cast<std::uint32_t>(delay));
    return w;
  });
  return 0;
}

ZELT_API int EvgSetACMap(volatile ZeltEgRegs *pEg, int map) {
  // Just the upper end is refused, which also keeps the shift in one_bit within the word. A
  // negative map passes and becomes 0, which removes the mapping; map 3 writes 0x8.
  if (map > ac::MAP_LAST) return -1;
  write32(pEg->ACMap, one_bit(map));
  return 0;
}

ZELT_API void EvgACDump(volatile ZeltEgRegs *pEg) {
  // One read serves the whole line, so the numbers and the flags belong to the same moment.
  const std::uint32_t w = read32(pEg->ACControl);
  std::printf("AC Input div %d delay %d", static_cast<int>((w & ac::DIVIDER) >> ac::DIVIDER_SHIFT),
              static_cast<int>(w & ac::DELAY));
  if (w & ac::BYPASS) std::printf(" BYPASS");
  if (w & ac::SYNCMXC7) std::printf(" SYNCMXC7");
  std::printf("\n");
}

// ---- MXC counters ---------------------------------------------------------

ZELT_API int EvgSetMXCPrescaler(volatile ZeltEgRegs *pEg, int mxc, unsigned int presc) {
  // The check comes before the array access, since an index past the last counter would address
  // some other register in the window.
  if (!reg::within(mxc, mxc::COUNTERS - 1)) return -1;
  write32(pEg->MXC[mxc].Prescaler, presc);
  return 0;
}

// map -1 unmaps the counter; the whole Control word is written.
ZELT_API int EvgSetMxcTrigMap(volatile ZeltEgRegs *pEg, int mxc, int map) {
  // Both arguments are checked before the write. Map 5 stores 0x20 and map -1 stores 0, while -2
  // is refused, unlike in EvgSetACMap, where each negative value unmaps.
  if (!reg::within(mxc, mxc::COUNTERS - 1) || !in_span(map, -1, TRIGGER_EVENTS - 1)) return -1;
  write32(pEg->MXC[mxc].Control, one_bit(map));
  return 0;
}

// The sync is requested by setting MXCSYNC among the bits as read; this function does not clear
// the bit afterwards.
ZELT_API void EvgSyncMxc(volatile ZeltEgRegs *pEg) {
  reg::modify32(pEg->Control, [](std::uint32_t c) { return c | ctrl::MXCSYNC; });
}

// Every printed value is its own read of the counter's registers.
ZELT_API void EvgMXCDump(volatile ZeltEgRegs *pEg) {
  // The dump has its own count, DUMPED, separate from the COUNTERS limit that the setters check
  // against.
  for (int n = 0; n < mxc::DUMPED; ++n) {
    volatile MXCStruct &m = pEg->MXC[n];
    const std::uint32_t presc_hex = read32(m.Prescaler);
    const int presc_dec = static_cast<int>(read32(m.Prescaler));
    const std::uint32_t trigmap = read32(m.Control) & mxc::TRIGMAP;
    // The state is masked out of the Control word and shifted down to bit 0. It comes from a later
    // read than the trigger map, so the two can differ in time on a running counter.
    const int state = static_cast<int>((read32(m.Control) & mxc::STATE) >> mxc::STATE_SHIFT);
    std::printf("MXC%d Prescaler %08x (%d) Trig %08x State %d\n", n, presc_hex, presc_dec, trigmap,
                state);
  }
}

// ---- Trigger events, input and output mapping -----------------------------

// A code outside 0..255 keeps the code; enable is tri-state on TRIGENA.
// A trigger outside 0..7 is refused with -1, no register touched.
ZELT_API int EvgSetTriggerEvent(volatile ZeltEgRegs *pEg, int trigger, int code, int enable) {
  if (!reg::within(trigger, trig::TRIGGERS - 1)) return -1;
  // Code and enable are combined in one write, so a new code does not go live for a moment with
  // the old enable setting.
  reg::modify32(pEg->EventTrigger[trigger], [&](std::uint32_t w) {
    if (reg::within(code, LAST_CODE))
      w = reg::with_field(w, trig::CODE, static_cast<std::uint32_t>(code));
    return reg::with_tristate(w, trig::TRIGENA, enable);
  });
  return 0;
}

ZELT_API void EvgTriggerEventDump(volatile ZeltEgRegs *pEg) {
  for (int n = 0; n < trig::TRIGGERS; ++n) {
    // Code and state are taken from one read and therefore match each other.
    const std::uint32_t w = read32(pEg->EventTrigger[n]);
    std::printf("Trigger%d code %02x %s\n", n, w & trig::CODE,
                (w & trig::TRIGENA) ? "ENABLED" : "DISABLED");
  }
}

// The input's whole map is replaced: at most one trigger event and one bus
// bit; negative trig or dbus leaves that part empty.
ZELT_API int EvgSetUnivinMap(volatile ZeltEgRegs *pEg, int univ, int trig, int dbus) {
  // The upper limits are tested here because both numbers become shift counts below.
  if (!reg::within(univ, univin::INPUTS - 1) || trig >= TRIGGER_EVENTS || dbus >= dbus::BITS)
    return -1;
  std::uint32_t w = one_bit(trig);
  // The sign test is needed because the shift adds an offset: dbus -1 would give DBUSMAP_SHIFT - 1
  // and set a bit below the bus field. With dbus 2 the bit set is DBUSMAP_SHIFT + 2.
  if (dbus >= 0) w |= std::uint32_t{1} << (univin::DBUSMAP_SHIFT + dbus);
  write32(pEg->UnivInMap[univ], w);
  return 0;
}

ZELT_API void EvgUnivinDump(volatile ZeltEgRegs *pEg) {
  for (int n = 0; n < univin::DUMPED; ++n) {
    const std::uint32_t trigmap = read32(pEg->UnivInMap[n]) & univin::TRIGMAP;
    const std::uint32_t busmap =
        (read32(pEg->UnivInMap[n]) & univin::DBUSMAP) >> univin::DBUSMAP_SHIFT;
    std::printf("UnivIn%d Mapped to Trig %08x, DBus %02x\n", n, trigmap, busmap);
  }
}

// The field is cleared in one write and set in a second, so the board sees
// the bus bit's source pass through 0.
ZELT_API int EvgSetDBusMap(volatile ZeltEgRegs *pEg, int dbus, int map) {
  // SOURCE serves as both the mask and the largest source code, so an accepted map cannot spill
  // into the next bus bit's field.
  if (!reg::within(dbus, dbus::BITS - 1) || !reg::within(map, dbus::SOURCE)) return -1;
  // Each bus bit owns FIELD_BITS bits of the register, bit 0 lowest, so the field for dbus 3
  // starts at 3 * FIELD_BITS.
  const int s = dbus::FIELD_BITS * dbus;
  reg::modify32(pEg->DBusMap, [&](std::uint32_t w) { return w & ~(dbus::SOURCE << s); });
  // The OR is enough because the write above has already emptied the field; without that the old
  // and new source codes would mix.
  reg::modify32(pEg->DBusMap,
                [&](std::uint32_t w) { return w | static_cast<std::uint32_t>(map) << s; });
  return 0;
}

// The argument must be shifted down to bit 0 first. A field value with no name of its own gives
// "Unknown", so the result can be printed in each case.
static const char *dbus_source_name(std::uint32_t field) {
  switch (field) {
    case dbus::OFF: return "OFF";
    case dbus::EXT: return "EXT";
    case dbus::MXC: return "MXC";
    case dbus::FWD: return "FWD";
    default: return "Unknown";
  }
}

ZELT_API void EvgDBusDump(volatile ZeltEgRegs *pEg) {
  for (int b = 0; b < dbus::BITS; ++b) {
    std::printf("DBUS%d ", b);
    // DBusMap is read again for each bus bit, so the lines are not one snapshot.
    const std::uint32_t field = (read32(pEg->DBusMap) >> (dbus::FIELD_BITS * b)) & dbus::FIELD;
    std::printf("%s\n", dbus_source_name(field));
  }
}

ZELT_API int EvgSetUnivOutMap(volatile ZeltEgRegs *pEg, int output, int map) {
  if (!reg::within(output, univout::OUTPUTS - 1)) return -1;
  // A 16-bit store, because a 32-bit one would also overwrite the neighbouring output. The map is
  // not range-checked: 0x1003F is stored as 0x003F.
  reg::write16(pEg->UnivOutMap[output], static_cast<std::uint16_t>(map));
  return 0;
}

// ---- Sequence RAMs --------------------------------------------------------

// Timestamp first, then the code that makes the entry live.
ZELT_API int EvgSetSeqRamEvent(volatile ZeltEgRegs *pEg, int ram, int pos, unsigned int timestamp,
                               int code) {
  // All three numbers are checked before the first write, so a refused call leaves the entry as it
  // was.
  if (!reg::within(ram, seq::RAMS - 1) || !reg::within(pos, seq::ENTRIES - 1) ||
      !reg::within(code, LAST_CODE))
    return -1;
  volatile SeqRamItemStruct &e = pEg->SeqRam[ram][pos];
  write32(e.Timestamp, timestamp);
  write32(e.EventCode, static_cast<std::uint32_t>(code));
  return 0;
}

// Enable and disable are requests, each its own bit: enable 0 writes SEQDIS,
// 1 writes SEQEN, other values neither. reset acts on exactly 1.
ZELT_API int EvgSeqRamControl(volatile ZeltEgRegs *pEg, int ram, int enable, int single,
                              int recycle, int reset, int trigsel) {
  if (!reg::within(ram, seq::RAMS - 1)) return -1;
  // Requests and settings share one register and go out in one write. EvgSeqRamSWTrig works on the
  // same word, so it carries these settings along as read.
  reg::modify32(pEg->SeqRamControl[ram], [&](std::uint32_t w) {
    if (enable == 0) w |= seq::SEQDIS;
    if (enable == 1) w |= seq::SEQEN;
    w = reg::with_tristate(w, seq::SINGLE, single);
    w = reg::with_tristate(w, seq::RECYCLE, recycle);
    if (reset == 1) w |= seq::SEQRST;
    // The field starts at bit 0, so its mask is also its largest value; a trigsel outside that
    // range keeps the current trigger source.
    if (reg::within(trigsel, seq::TRIGSEL))
      w = reg::with_field(w, seq::TRIGSEL, static_cast<std::uint32_t>(trigsel));
    return w;
  });
  return 0;
}

ZELT_API int EvgSeqRamSWTrig(volatile ZeltEgRegs *pEg, int trig) {
  if (!reg::within(trig, seq::RAMS - 1)) return -1;
  // The trigger is one more request bit, set in the control word of the chosen RAM; trig is the
  // RAM number, not a trigger source.
  reg::modify32(pEg->SeqRamControl[trig], [](std::uint32_t w) { return w | seq::SWTRIG; });
  return 0;
}

ZELT_API void EvgSeqRamStatus(volatile ZeltEgRegs *pEg, int ram) {
  if (!reg::within(ram, seq::RAMS - 1)) return;
  // All flags come from this one read, so the printed line shows a single moment. RUN and ENA are
  // reported by the board; EvgSeqRamControl requests changes through SEQEN and SEQDIS.
  const std::uint32_t w = read32(pEg->SeqRamControl[ram]);
  std::printf("RAM%d:", ram);
  if (w & seq::RUN) std::printf(" RUN");
  if (w & seq::ENA) std::printf(" ENA");
  if (w & seq::SINGLE) std::printf(" SINGLE");
  if (w & seq::RECYCLE) std::printf(" RECYCLE");
  std::printf(" Trigsel %02x\n", w & seq::TRIGSEL);
}

// Entries whose code word is 0 are empty; all 2048 positions are scanned.
ZELT_API void EvgSeqRamDump(volatile ZeltEgRegs *pEg, int ram) {
  if (!reg::within(ram, seq::RAMS - 1)) return;
  for (int p = 0; p < seq::ENTRIES; ++p) {
    volatile SeqRamItemStruct &e = pEg->SeqRam[ram][p];
    // The timestamp plays no part in the test, so an entry stored with code 0, which
    // EvgSetSeqRamEvent accepts, is not listed.
    if (read32(e.EventCode) == 0) continue;
    const std::uint32_t code = read32(e.EventCode);
    const std::uint32_t timestamp = read32(e.Timestamp);
    std::printf("Ram%d: Timestamp %08x Code %02x\n", ram, timestamp, code);
  }
}

// ---- Evan event capture ---------------------------------------------------

ZELT_API int EvgEvanGetEnable(volatile ZeltEgRegs *pEg) {
  return static_cast<int>(read32(pEg->EvanControl) & evan::EVANENA);
}

// The result is the EVANENA bit read back after the write, in place, so nonzero means enabled.
ZELT_API int EvgEvanEnable(volatile ZeltEgRegs *pEg, int state) {
  reg::modify32(pEg->EvanControl,
                [&](std::uint32_t w) { return reg::with_flag(w, evan::EVANENA, state); });
  return EvgEvanGetEnable(pEg);
}

// EVANRST reads 1 while a record waits; its three words are read code,
// high, low.
ZELT_API int EvgEvanGetEvent(volatile ZeltEgRegs *pEg, EvanStruct *evan) {
  // With no record waiting, *evan is left untouched, so callers must check the result before using
  // it.
  if (!(read32(pEg->EvanControl) & evan::EVANRST)) return -1;
  evan->EventCode = read32(pEg->EvanCode);
  evan->TimestampHigh = read32(pEg->EvanTimeH);
  evan->TimestampLow = read32(pEg->EvanTimeL);
  return 0;
}

// After the reset request, a record still waiting is taken out and dropped.
ZELT_API void EvgEvanReset(volatile ZeltEgRegs *pEg) {
  reg::modify32(pEg->EvanControl, [](std::uint32_t w) { return w | evan::EVANRST; });
  EvanStruct discarded;
  // The result is ignored on purpose: -1 just means that nothing was waiting. One call takes at
  // most one record.
  EvgEvanGetEvent(pEg, &discarded);
}

// Sets the count's own reset bit, apart from the EVANRST bit that EvgEvanReset uses, and takes no
// record out.
ZELT_API void EvgEvanResetCount(volatile ZeltEgRegs *pEg) {
  reg::modify32(pEg->EvanControl, [](std::uint32_t w) { return w | evan::EVANRSTCNT; });
}
