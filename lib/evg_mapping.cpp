// Generator trigger events, universal inputs, the DBus and universal outputs.
#include <cstdio>

#include "egapi.h"
#include "out_map.h"
#include "regs.h"

using namespace zelt;
using reg::read32;

// A code outside 0..255 keeps the code; enable is tri-state on TRIGENA.
// A trigger outside 0..7 is refused with -1, no register touched.
ZELT_API int EvgSetTriggerEvent(volatile ZeltEgRegs *pEg, int trigger, int code, int enable) {
  if (!in_range(trigger, 0, EVG_TRIGGER_SETTABLE - 1)) return -1;
  reg::modify32(pEg->EventTrigger[trigger], [&](std::uint32_t w) {
    if (in_range(code, 0, EVG_CODE_LAST))
      w = update_bits(w, EVG_EVENTTRIGGER_CODE, field_prep(EVG_EVENTTRIGGER_CODE, code));
    return with_tristate(w, EVG_EVENTTRIGGER_TRIGENA, enable);
  });
  return 0;
}

ZELT_API void EvgTriggerEventDump(volatile ZeltEgRegs *pEg) {
  for (int n = 0; n < EVG_TRIGGER_SETTABLE; ++n) {
    const std::uint32_t w = read32(pEg->EventTrigger[n]);
    std::printf("Trigger%d code %02x %s\n", n, field_get(EVG_EVENTTRIGGER_CODE, w),
                (w & EVG_EVENTTRIGGER_TRIGENA) ? "ENABLED" : "DISABLED");
  }
}

// The input's whole map is replaced: at most one trigger event and one bus
// bit; negative trig or dbus leaves that part empty.
ZELT_API int EvgSetUnivinMap(volatile ZeltEgRegs *pEg, int univ, int trig, int dbus) {
  if (!in_range(univ, 0, EVG_UNIVIN_COUNT - 1) || trig >= EVG_TRIGGER_EVENTS ||
      dbus >= EVG_DBUS_BITS)
    return -1;
  reg::write32(pEg->UnivInMap[univ], field_prep(EVG_UNIVINMAP_TRIGMAP, one_bit(trig)) |
                                         field_prep(EVG_UNIVINMAP_DBUSMAP, one_bit(dbus)));
  return 0;
}

ZELT_API void EvgUnivinDump(volatile ZeltEgRegs *pEg) {
  for (int n = 0; n < EVG_UNIVIN_DUMPED; ++n) {
    const std::uint32_t trigmap = field_get(EVG_UNIVINMAP_TRIGMAP, read32(pEg->UnivInMap[n]));
    const std::uint32_t busmap = field_get(EVG_UNIVINMAP_DBUSMAP, read32(pEg->UnivInMap[n]));
    std::printf("UnivIn%d Mapped to Trig %08x, DBus %02x\n", n, trigmap, busmap);
  }
}

// The field is cleared in one write and set in a second, so the board sees
// the bus bit's source pass through 0.
ZELT_API int EvgSetDBusMap(volatile ZeltEgRegs *pEg, int dbus, int map) {
  if (!in_range(dbus, 0, EVG_DBUS_BITS - 1) || !in_range(map, 0, EVG_DBUSMAP_SOURCE)) return -1;
  const unsigned shift = EVG_DBUSMAP_FIELD_BITS * dbus;  // bus bit dbus's field
  reg::modify32(pEg->DBusMap, [&](std::uint32_t w) { return w & ~(EVG_DBUSMAP_SOURCE << shift); });
  reg::modify32(pEg->DBusMap,
                [&](std::uint32_t w) { return w | static_cast<std::uint32_t>(map) << shift; });
  return 0;
}

static const char *dbus_source_name(std::uint32_t field) {
  switch (field) {
    case EVG_DBUSSOURCE_OFF: return "OFF";
    case EVG_DBUSSOURCE_EXT: return "EXT";
    case EVG_DBUSSOURCE_MXC: return "MXC";
    case EVG_DBUSSOURCE_FWD: return "FWD";
    default: return "Unknown";
  }
}

ZELT_API void EvgDBusDump(volatile ZeltEgRegs *pEg) {
  for (int b = 0; b < EVG_DBUS_BITS; ++b) {
    std::printf("DBUS%d ", b);
    const std::uint32_t shift = EVG_DBUSMAP_FIELD_BITS * b;
    std::printf("%s\n",
                dbus_source_name(field_get(EVG_DBUSMAP_FIELD, read32(pEg->DBusMap) >> shift)));
  }
}

ZELT_API int EvgSetUnivOutMap(volatile ZeltEgRegs *pEg, int output, int map) {
  return set_out_map(pEg->UnivOutMap, output, map);
}
