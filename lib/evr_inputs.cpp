// The receiver's FP input events and back DBus bits, and its diagnostic
// counters.
#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;
using reg::write32;

namespace {

constexpr std::uint32_t kAllCounters = 0xFFFFFFFF;
static_assert(EVR_DIAG_COUNT == 32);

bool input_ok(int ttlin) { return in_range(ttlin, 0, EVR_FPIN_COUNT - 1); }

// Writes an input's mapping word and confirms it by reading it back.
int write_checked(volatile unsigned int &r, std::uint32_t w) {
  write32(r, w);
  return read32(r) == w ? 0 : -1;
}

// An event code field (kept when code is not 0..255) and its enable bit.
int set_input_event(volatile ZeltErRegs *pEr, int ttlin, Mask field, int code, std::uint32_t en,
                    int enable) {
  if (!input_ok(ttlin)) return -1;
  std::uint32_t w = read32(pEr->FPInMap[ttlin]);
  if (in_range(code, 0, EVR_CODE_LAST)) w = update_bits(w, field, field_prep(field, code));
  return write_checked(pEr->FPInMap[ttlin], with_flag(w, en, enable));
}

}  // namespace

ZELT_API int EvrSetExtEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable) {
  return set_input_event(pEr, ttlin, EVR_FPINMAP_EXTCODE, code, EVR_FPINMAP_EXTEN, enable);
}

ZELT_API int EvrSetBackEvent(volatile ZeltErRegs *pEr, int ttlin, int code, int enable) {
  return set_input_event(pEr, ttlin, EVR_FPINMAP_BACKCODE, code, EVR_FPINMAP_BACKEN, enable);
}

ZELT_API int EvrSetBackDBus(volatile ZeltErRegs *pEr, int ttlin, int dbus) {
  if (!input_ok(ttlin) || !in_range(dbus, 0, field_max(EVR_FPINMAP_BACKDBUS))) return -1;
  const std::uint32_t w = read32(pEr->FPInMap[ttlin]);
  return write_checked(pEr->FPInMap[ttlin], update_bits(w, EVR_FPINMAP_BACKDBUS,
                                                        field_prep(EVR_FPINMAP_BACKDBUS, dbus)));
}

// The counters reset while DiagReset holds ones and count again once it is 0.
ZELT_API void EvrClearDiagCounters(volatile ZeltErRegs *pEr) {
  write32(pEr->DiagReset, kAllCounters);
  write32(pEr->DiagReset, 0);
}

ZELT_API void EvrEnableDiagCounters(volatile ZeltErRegs *pEr, int enable) {
  write32(pEr->DiagCE, enable ? kAllCounters : 0);
}

// A counter number the board does not have reads as 0, with no access.
ZELT_API unsigned int EvrGetDiagCounter(volatile ZeltErRegs *pEr, int idx) {
  if (!in_range(idx, 0, EVR_DIAG_COUNT - 1)) return 0;
  return read32(pEr->DiagCounter[idx]);
}
