// The receiver's pulse generators and stand-alone prescalers, and the debug
// switch that makes EvrSetPulseParams report its prescaler read-back.
#include <cstdio>

#include "bit_names.h"
#include "erapi.h"
#include "regs.h"

using namespace zelt;
using reg::read32;
using reg::write32;

// C linkage comes from the header's declaration.
__attribute__((visibility("default"))) unsigned int erapiDebug = 1;

namespace {

// Keeps the index inside the Pulse array: with 32 generators, 0 to 31 pass, and both pulse setters
// return -1 for other numbers before touching a register.
bool pulse_ok(int pulse) { return in_range(pulse, 0, EVR_PULSE_COUNT - 1); }

}  // namespace

ZELT_API int EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, unsigned int presc,
                               unsigned int delay, unsigned int width) {
  if (!pulse_ok(pulse)) return -1;
  volatile PulseStruct &p = pEr->Pulse[pulse];
  // All three values are written as given, 0 included; no argument value means "keep". Control is
  // left alone here, as polarity and the enables belong to EvrSetPulseProperties.
  write32(p.Prescaler, presc);
  write32(p.Delay, delay);
  write32(p.Width, width);
  // The read-back only feeds the messages: a mismatch still returns 0. A prescaler of 0 that reads
  // back correctly prints nothing, and setting erapiDebug to 0 skips the check altogether.
  if (erapiDebug && pulse < EVR_PULSE_CHECKED) {
    if (read32(p.Prescaler) != presc)
      std::printf("%s Pulse %d: Unable to update prescaler from %d to %d\n", __func__, pulse,
                  static_cast<int>(read32(p.Prescaler)), static_cast<int>(presc));
    else if (presc)
      std::printf("%s Pulse %d: Success! prescaler is now %d\n", __func__, pulse,
                  static_cast<int>(presc));
  }
  return 0;
}

ZELT_API int EvrSetPulseProperties(volatile ZeltErRegs *pEr, int pulse, int polarity,
                                   int map_reset_ena, int map_set_ena, int map_trigger_ena,
                                   int enable) {
  if (!pulse_ok(pulse)) return -1;
  // The five settings are gathered in one word within a single modify32 call, rather than one
  // register update for each.
  reg::modify32(pEr->Pulse[pulse].Control, [&](std::uint32_t c) {
    c = with_tristate(c, EVR_PULSECONTROL_NEG, polarity);
    c = with_tristate(c, EVR_PULSECONTROL_MAPRES, map_reset_ena);
    c = with_tristate(c, EVR_PULSECONTROL_MAPSET, map_set_ena);
    c = with_tristate(c, EVR_PULSECONTROL_MAPTRIG, map_trigger_ena);
    return with_tristate(c, EVR_PULSECONTROL_ENA, enable);
  });
  return 0;
}

// The board has 32 generators; a larger count prints those 32.
ZELT_API void EvrDumpPulses(volatile ZeltErRegs *pEr, int pulses) {
  // A zero or negative count prints nothing, since the loop starts at 0.
  const int n = pulses < EVR_PULSE_COUNT ? pulses : EVR_PULSE_COUNT;
  for (int i = 0; i < n; ++i) {
    volatile PulseStruct &p = pEr->Pulse[i];
    const std::uint32_t width = read32(p.Width);
    const std::uint32_t delay = read32(p.Delay);
    const std::uint32_t presc = read32(p.Prescaler);
    std::printf("Pulse %02x Presc %08x Delay %08x Width %08x", i, presc, delay, width);
    // The output state and the flag names come from this one read, so they agree with each other.
    const std::uint32_t c = read32(p.Control);
    std::printf(" Output %d", (c & EVR_PULSECONTROL_OUTSTATE) ? 1 : 0);
    print_bits(c, bit_names::EVR_PULSE_CONTROL, " %s");
    std::printf("\n");
  }
}

// Here presc is the prescaler's number and div the value to load, unlike EvrSetPulseParams, where
// presc is the value.
ZELT_API int EvrSetPrescaler(volatile ZeltErRegs *pEr, int presc, unsigned int div) {
  if (!in_range(presc, 0, EVR_PRESCALER_COUNT - 1)) return -1;
  write32(pEr->Prescaler[presc], div);
  return static_cast<int>(read32(pEr->Prescaler[presc]));
}
