/*
 * Turns a trigger map into events by looking up each set bit's EventTrigger register at the moment
 * of firing.
 */
#include "boards/evg/evg_triggers.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

void EvgTriggers::fire(int n) {
  const std::uint32_t t = evg_.regs.get32(off::EventTrigger(n));
  if (t & EVG_EVENTTRIGGER_TRIGENA) evg_.send(static_cast<std::uint8_t>(t & EVG_EVENTTRIGGER_CODE));
}

bool EvgTriggers::sends(std::uint32_t map) const {
  if (!(evg_.regs.get32(off::Control) & EVG_CONTROL_MASTEREN)) return false;
  // The shift ends the loop once no higher bit is left: map 0x5 looks at n 0 to 2 and stops at 3.
  for (int n = 0; n < COUNT && map >> n; ++n) {
    const std::uint32_t t = evg_.regs.get32(off::EventTrigger(n));
    if (map & 1u << n && t & EVG_EVENTTRIGGER_TRIGENA && t & EVG_EVENTTRIGGER_CODE) return true;
  }
  return false;
}

void EvgTriggers::fire_map(std::uint32_t map) {
  for (int n = 0; n < COUNT && map >> n; ++n)
    if (map & 1u << n) fire(n);
}

}  // namespace zelt::sim
