// The generator's sequence RAMs.
#include <cstdio>

#include "bit_names.h"
#include "egapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

namespace {

// Fills, controls and prints the sequence RAMs by direct register access, keeping no copy in
// memory. Entries are written one at a time, while control requests go to the RAM's own control
// word, so loading a RAM and enabling it are separate calls. Each entry point passes its RAM
// number through this check before indexing a register array; the setters answer -1 for a bad
// number and the two printing calls return silently.
bool ram_ok(int ram) { return in_range(ram, 0, EVG_SEQRAM_COUNT - 1); }

}  // namespace

// Timestamp first, then the code that makes the entry live.
ZELT_API int EvgSetSeqRamEvent(volatile ZeltEgRegs *pEg, int ram, int pos, unsigned int timestamp,
                               int code) {
  if (!ram_ok(ram) || !in_range(pos, 0, EVG_SEQRAM_ENTRIES - 1) ||
      !in_range(code, 0, EVG_CODE_LAST))
    return -1;
  volatile SeqRamItemStruct &e = pEg->SeqRam[ram][pos];
  reg::write32(e.Timestamp, timestamp);
  // Code 0 passes the range check above, and writing it here makes the entry empty for
  // EvgSeqRamDump, whatever its timestamp.
  reg::write32(e.EventCode, static_cast<std::uint32_t>(code));
  return 0;
}

// Enable and disable are requests, each its own bit: enable 0 writes SEQDIS,
// 1 writes SEQEN, other values neither. reset acts on exactly 1.
ZELT_API int EvgSeqRamControl(volatile ZeltEgRegs *pEg, int ram, int enable, int single,
                              int recycle, int reset, int trigsel) {
  if (!ram_ok(ram)) return -1;
  reg::modify32(pEg->SeqRamControl[ram], [&](std::uint32_t w) {
    if (enable == 0) w |= EVG_SEQRAMCONTROL_SEQDIS;
    if (enable == 1) w |= EVG_SEQRAMCONTROL_SEQEN;
    w = with_tristate(w, EVG_SEQRAMCONTROL_SINGLE, single);
    w = with_tristate(w, EVG_SEQRAMCONTROL_RECYCLE, recycle);
    if (reset == 1) w |= EVG_SEQRAMCONTROL_SEQRST;
    // A trigsel outside the field's range, such as -1, keeps the trigger selection as read.
    if (in_range(trigsel, 0, field_max(EVG_SEQRAMCONTROL_TRIGSEL)))
      w = update_bits(w, EVG_SEQRAMCONTROL_TRIGSEL, field_prep(EVG_SEQRAMCONTROL_TRIGSEL, trigsel));
    return w;
  });
  return 0;
}

// Here trig is the number of the RAM to start, not a trigger event: it indexes SeqRamControl.
ZELT_API int EvgSeqRamSWTrig(volatile ZeltEgRegs *pEg, int trig) {
  if (!ram_ok(trig)) return -1;
  reg::modify32(pEg->SeqRamControl[trig],
                [](std::uint32_t w) { return w | EVG_SEQRAMCONTROL_SWTRIG; });
  return 0;
}

ZELT_API void EvgSeqRamStatus(volatile ZeltEgRegs *pEg, int ram) {
  if (!ram_ok(ram)) return;
  // One read supplies both the flag names and the trigger selection, so the printed line describes
  // a single moment.
  const std::uint32_t w = read32(pEg->SeqRamControl[ram]);
  std::printf("RAM%d:", ram);
  print_bits(w, bit_names::EVG_SEQRAM_CONTROL, " %s");
  std::printf(" Trigsel %02x\n", field_get(EVG_SEQRAMCONTROL_TRIGSEL, w));
}

// Entries whose code word is 0 are empty; all 2048 positions are scanned.
ZELT_API void EvgSeqRamDump(volatile ZeltEgRegs *pEg, int ram) {
  if (!ram_ok(ram)) return;
  for (int p = 0; p < EVG_SEQRAM_ENTRIES; ++p) {
    volatile SeqRamItemStruct &e = pEg->SeqRam[ram][p];
    if (read32(e.EventCode) == 0) continue;
    const std::uint32_t code = read32(e.EventCode);
    const std::uint32_t timestamp = read32(e.Timestamp);
    std::printf("Ram%d: Timestamp %08x Code %02x\n", ram, timestamp, code);
  }
}
