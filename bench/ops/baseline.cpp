/* Hand-written register accesses, one load or store per register access,
 * byte order swapped by hand; what the library's operations cost at least. */
#include "baseline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

using std::memcpy;
using std::printf;
using std::uint16_t;
using std::uint32_t;

// C linkage comes from the header's declarations.
#define EXPORT __attribute__((visibility("default")))

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Device registers hold big-endian words. A byte swap undoes itself, so the same macro serves
// loads and stores: 0x00000008 is 0x08000000 in a little-endian CPU's view.
#define BE32(v) __builtin_bswap32(v)
#define BE16(v) __builtin_bswap16(v)
#else
#define BE32(v) (v)
#define BE16(v) (v)
#endif

// Starts at 1, so EvrSetPulseParams reads back and may print for pulses 0 to 2 until a caller
// clears it; no other function here looks at it.
EXPORT unsigned int baselineDebug = 1;

/* ---- Generator ---------------------------------------------------------- */

EXPORT int baseline_EvgSendDBuf(volatile ZeltEgRegs *pEg, const char *dbuf, int size) {
  const uint32_t st = BE32(pEg->DataBufControl);
  if (!(st & 0x00010000) || !(st & 0x00100000)) return -1; /* TXMODE, TXREADY */
  // The size must be a whole number of words from 4 to 2048, since the copy below moves complete
  // words only.
  if (size < 4 || size > 2048 || size % 4 != 0) return -1;
  volatile unsigned int *win = pEg->Databuf; /* byte k to byte k, no swap */
  for (int i = 0; i < size / 4; ++i) {
    uint32_t w;
    // Going through memcpy keeps the bytes in memory order and lets dbuf have any alignment.
    memcpy(&w, dbuf + 4 * i, 4);
    win[i] = w;
  }
  // The old size and trigger bits are cleared first. With st 0x00110000 and size 2048, the first
  // store is 0x00130800 and the second, with the trigger, 0x00170800. The data is in the window
  // before either store.
  const uint32_t c = (st & ~0x00040FFFu) | (uint32_t)size | 0x00020000; /* TXENA */
  pEg->DataBufControl = BE32(c);
  pEg->DataBufControl = BE32(c | 0x00040000); /* TXTRIG */
  return size;
}

EXPORT int baseline_EvgEnable(volatile ZeltEgRegs *pEg, int state) {
  uint32_t c = BE32(pEg->Control);
  c = state ? c | 0x80000000 : c & ~0x80000000u;
  pEg->Control = BE32(c);
  // The result comes from a fresh load, not from c, so it tells what the register holds: zero when
  // the bit is off, otherwise the top bit, which is negative as an int.
  return (int)(BE32(pEg->Control) & 0x80000000);
}

EXPORT int baseline_EvgSetACInput(volatile ZeltEgRegs *pEg, int bypass, int sync, int div,
                                  int delay) {
  uint32_t w = BE32(pEg->ACControl);
  // Any bypass or sync value other than 0 and 1 leaves its bit as it was, so a caller can change
  // one setting alone.
  if (bypass == 0)
    w &= ~0x00020000u;
  else if (bypass == 1)
    w |= 0x00020000;
  if (sync == 0)
    w &= ~0x00010000u;
  else if (sync == 1)
    w |= 0x00010000;
  // Subtracting 1 as unsigned turns 0 into the largest value, so one comparison accepts 1 to 255.
  // Anything else, zero and negatives included, keeps the current field.
  if ((unsigned)div - 1 <= 254) w = (w & ~0xFF00u) | (uint32_t)div << 8;
  if ((unsigned)delay - 1 <= 254) w = (w & ~0xFFu) | (uint32_t)delay;
  pEg->ACControl = BE32(w);
  return 0;
}

EXPORT int baseline_EvgSetMxcTrigMap(volatile ZeltEgRegs *pEg, int mxc, int map) {
  // Adding 1 lets -1 through as 0 while 16 and above, and -2 and below, fail. A map of -1 then
  // writes 0, which selects no trigger.
  if ((unsigned)mxc > 15 || (unsigned)map + 1 > 16) return -1;
  pEg->MXC[mxc].Control = BE32(map < 0 ? 0 : 1u << map);
  return 0;
}

EXPORT int baseline_EvgSetDBusMap(volatile ZeltEgRegs *pEg, int dbus, int map) {
  if ((unsigned)dbus > 7 || (unsigned)map > 3) return -1;
  // Each dbus has a four-bit slot, of which the low two bits are changed: dbus 7 with map 3 gives
  // 3 << 28, or 0x30000000.
  const int s = 4 * dbus;
  // Clearing and setting are two separate read-modify-writes, so the field passes through 0 before
  // it takes the new map.
  pEg->DBusMap = BE32(BE32(pEg->DBusMap) & ~(3u << s));
  pEg->DBusMap = BE32(BE32(pEg->DBusMap) | (uint32_t)map << s);
  return 0;
}

EXPORT int baseline_EvgSetSeqRamEvent(volatile ZeltEgRegs *pEg, int ram, int pos,
                                      unsigned int timestamp, int code) {
  if ((unsigned)ram > 1 || (unsigned)pos > 2047 || (unsigned)code > 255) return -1;
  volatile SeqRamItemStruct *e = &pEg->SeqRam[ram][pos];
  e->Timestamp = BE32(timestamp);
  e->EventCode = BE32((uint32_t)code);
  return 0;
}

EXPORT int baseline_EvgSeqRamControl(volatile ZeltEgRegs *pEg, int ram, int enable, int single,
                                     int recycle, int reset, int trigsel) {
  if ((unsigned)ram > 1) return -1;
  uint32_t w = BE32(pEg->SeqRamControl[ram]);
  // Enable and disable are separate bits, each requested by writing a 1; any other value of enable
  // requests neither.
  if (enable == 0)
    w |= 0x00020000; /* SEQDIS */
  else if (enable == 1)
    w |= 0x00010000; /* SEQEN */
  if (single == 0)
    w &= ~0x00100000u;
  else if (single == 1)
    w |= 0x00100000;
  if (recycle == 0)
    w &= ~0x00080000u;
  else if (recycle == 1)
    w |= 0x00080000;
  if (reset == 1) w |= 0x00040000; /* SEQRST */
  // An out-of-range trigsel, such as -1, keeps the current selection.
  if ((unsigned)trigsel <= 31) w = (w & ~0x1Fu) | (uint32_t)trigsel;
  pEg->SeqRamControl[ram] = BE32(w);
  return 0;
}

EXPORT int baseline_EvgEvanGetEvent(volatile ZeltEgRegs *pEg, EvanStruct *evan) {
  // Without a waiting record the function returns before touching *evan, so the caller's old
  // contents stay.
  if (!(BE32(pEg->EvanControl) & 0x00000008)) return -1; /* EVANRST: a record waits */
  evan->EventCode = BE32(pEg->EvanCode);
  evan->TimestampHigh = BE32(pEg->EvanTimeH);
  evan->TimestampLow = BE32(pEg->EvanTimeL);
  return 0;
}

/* ---- Receiver ----------------------------------------------------------- */

EXPORT int baseline_EvrEnable(volatile ZeltErRegs *pEr, int state) {
  uint32_t c = BE32(pEr->Control);
  c = state ? c | 0x80000000 : c & ~0x80000000u;
  pEr->Control = BE32(c);
  return (int)(BE32(pEr->Control) & 0x80000000);
}

EXPORT int baseline_EvrMapRamEnable(volatile ZeltErRegs *pEr, int ram, int enable) {
  if ((unsigned)ram > 1) return -1;
  // Both bits are cleared first, so any enable other than 1 switches the mapping off, and ram 0 is
  // selected by leaving MAPSEL clear.
  uint32_t c = BE32(pEr->Control) & ~0x00000300u;
  if (ram == 1) c |= 0x00000100;    /* MAPSEL */
  if (enable == 1) c |= 0x00000200; /* MAPENA */
  pEr->Control = BE32(c);
  // Returns the word just written; unlike EvrEnable, there is no read-back.
  return (int)c;
}

EXPORT int baseline_EvrSetPulseMap(volatile ZeltErRegs *pEr, int ram, int code, int trig, int set,
                                   int clear) {
  // Code 0 is refused as well as anything above 255, because 0 - 1 wraps to the largest unsigned
  // value.
  if ((unsigned)ram > 1 || (unsigned)code - 1 > 254) return -1;
  volatile MapRamItemStruct *e = &pEr->MapRam[ram][code];
  // Bits are only ever added here, so earlier mappings of the same code remain. An index outside 0
  // to 31 skips its word without any register access.
  if ((unsigned)trig <= 31) e->PulseTrigger = BE32(BE32(e->PulseTrigger) | 1u << trig);
  if ((unsigned)set <= 31) e->PulseSet = BE32(BE32(e->PulseSet) | 1u << set);
  if ((unsigned)clear <= 31) e->PulseClear = BE32(BE32(e->PulseClear) | 1u << clear);
  return 0;
}

EXPORT int baseline_EvrSetFIFOEvent(volatile ZeltErRegs *pEr, int ram, int code, int enable) {
  if ((unsigned)ram > 1 || (unsigned)code - 1 > 254) return -1;
  volatile MapRamItemStruct *e = &pEr->MapRam[ram][code];
  uint32_t w = BE32(e->IntEvent);
  w = enable ? w | 0x80000000 : w & ~0x80000000u; /* SAVE */
  e->IntEvent = BE32(w);
  return 0;
}

EXPORT int baseline_EvrGetFIFOEvent(volatile ZeltErRegs *pEr, FIFOEvent *fe) {
  // The flag is tested before the FIFO registers are read; when it is clear, *fe is left alone.
  if (!(BE32(pEr->IrqFlag) & 0x00000008)) return -1; /* EVENT */
  fe->EventCode = BE32(pEr->FIFOEvent);
  fe->TimestampHigh = BE32(pEr->FIFOSeconds);
  fe->TimestampLow = BE32(pEr->FIFOTimestamp);
  return 0;
}

EXPORT int baseline_EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, unsigned int presc,
                                      unsigned int delay, unsigned int width) {
  if ((unsigned)pulse > 31) return -1;
  volatile PulseStruct *p = &pEr->Pulse[pulse];
  p->Prescaler = BE32(presc);
  p->Delay = BE32(delay);
  p->Width = BE32(width);
  // The read-back costs extra loads and only reports: a mismatch prints a line but the return
  // value is still 0. A prescaler of 0 that reads back correctly prints nothing.
  if (baselineDebug && pulse < 3) {
    if (BE32(p->Prescaler) != presc)
      printf("%s Pulse %d: Unable to update prescaler from %d to %d\n", "EvrSetPulseParams", pulse,
             (int)BE32(p->Prescaler), (int)presc);
    else if (presc)
      printf("%s Pulse %d: Success! prescaler is now %d\n", "EvrSetPulseParams", pulse, (int)presc);
  }
  return 0;
}

EXPORT int baseline_EvrSetFPOutMap(volatile ZeltErRegs *pEr, int output, int map) {
  if ((unsigned)output > 31) return -1;
  // Entries are 16 bits wide, so only the low half of map is kept: -1 becomes 0xFFFF.
  pEr->FPOutMap[output] = BE16((uint16_t)map);
  return 0;
}

EXPORT int baseline_EvrClearIrqFlags(volatile ZeltErRegs *pEr, int mask) {
  // The mask is stored as given, without reading the old flags first, so bits outside it are
  // written as 0.
  pEr->IrqFlag = BE32((uint32_t)mask);
  return (int)BE32(pEr->IrqFlag);
}

EXPORT int baseline_EvrGetDBuf(volatile ZeltErRegs *pEr, char *dbuf, int size) {
  const uint32_t st = BE32(pEr->DataBufControl);
  if (!(st & 0x00001000) || !(st & 0x00004000)) return -1; /* RXMODE, RXSTOP */
  // The low 12 bits give the received length in bytes. It is checked against both limits before
  // copying, so dbuf is never written past size.
  const int n = (int)(st & 0xFFF);
  if (n > 2048 || n > size) return -1;
  const volatile unsigned int *win = pEr->Databuf; /* byte k to byte k, no swap */
  const int words = n / 4;
  for (int i = 0; i < words; ++i) {
    const uint32_t w = win[i];
    memcpy(dbuf + 4 * i, &w, 4);
  }
  // A length that is not a multiple of 4 still needs one whole-word load, of which only the
  // leading bytes are copied: for n = 10, two words and then 2 bytes of the third.
  if (n % 4) {
    const uint32_t w = win[words];
    memcpy(dbuf + 4 * words, &w, (size_t)(n % 4));
  }
  // The error bit is judged after the copy, so dbuf may already be overwritten when -1 is
  // returned.
  return (st & 0x00002000) ? -1 : n; /* RXERR */
}

EXPORT int baseline_EvrSetExtEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable) {
  if ((unsigned)ttlin > 15) return -1;
  uint32_t w = BE32(pEr->FPInMap[ttlin]);
  // A code outside 0 to 255 keeps the present code, so the enable bit can be switched alone.
  if ((unsigned)code <= 255) w = (w & ~0xFFu) | (uint32_t)code;
  w = enable ? w | 0x01000000 : w & ~0x01000000u; /* EXTEN */
  pEr->FPInMap[ttlin] = BE32(w);
  return BE32(pEr->FPInMap[ttlin]) == w ? 0 : -1;
}

EXPORT int baseline_EvrUnivDlySetDelay(volatile ZeltErRegs *pEr, int dlymod, unsigned int dly0,
                                       unsigned int dly1) {
  if ((unsigned)dlymod > 1) return -1;
  const int sh = 4 * dlymod;
  const uint32_t din = 1u << sh, sclk = 2u << sh, lclk = 4u << sh;
  // The mask drops bits 0 to 2 and 4 to 6, the three lines of both modules, and keeps the rest.
  // The register is loaded only this once; every later store is built from base.
  const uint32_t base = BE32(pEr->GPIOOut) & 0xFFFFFF88;
  // Packs the two 10-bit delays into 24 bits. For dly0 = 709 (0x2C5) and dly1 = 419 (0x1A3) the
  // parts are 0xA30000, 0x5000, 0x100 and 0x2C, together 0xA3512C.
  const uint32_t word =
      (dly1 & 0xFF) << 16 | (dly0 & 0xF) << 12 | (dly1 & 0x300) | (dly0 & 0x3FF) >> 4;
  for (int f = 0; f < 3; ++f) {
    // The word is sent three times, the middle one with bits 7 and 11 added, which the packing
    // leaves free: 0xA3512C becomes 0xA359AC.
    const uint32_t fw = f == 1 ? word | 0x880 : word;
    for (int bit = 23; bit >= 0; --bit) {
      const uint32_t v = (fw >> bit & 1) ? base | din : base;
      // The data line is set before the clock rises and held until it has fallen, highest bit
      // first. These three stores must stay separate and in this order.
      pEr->GPIOOut = BE32(v);
      pEr->GPIOOut = BE32(v | sclk);
      pEr->GPIOOut = BE32(v);
    }
    pEr->GPIOOut = BE32(base | lclk);
    pEr->GPIOOut = BE32(base);
  }
  return 0;
}
