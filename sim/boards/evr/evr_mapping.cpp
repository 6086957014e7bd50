// What an arriving event does: the diagnostic counters count it; with MSEN
// and MAPENA set, the entry of the code in the mapping RAM that MAPSEL
// selects acts, in this order: SAVE, LTS, STOPFIFO (with FIFOSTOPEN), RESTS,
// then the pulse generators of PulseTrigger, PulseSet and PulseClear. Code 0
// is no event.
#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "erbits.h"

namespace zelt::sim {

namespace off = layout::evr;

void Evr::receive(std::uint8_t code) {
  if (code == 0) return;
  ++state.received;
  sys.notify(&Observer::arrived, *this, code);
  diag.arrived(code);
  const std::uint32_t control = regs.get32(off::Control);
  if (!(control & EVR_CONTROL_MSEN) || !(control & EVR_CONTROL_MAPENA)) return;
  const std::uint32_t entry = off::MapEntry(control & EVR_CONTROL_MAPSEL ? 1 : 0, code);
  const std::uint32_t ie = regs.get32(entry + off::MapIntEvent);
  if (ie & EVR_INTEVENT_SAVE) fifo.save(code);
  if (ie & EVR_INTEVENT_LTS) time.latch();
  if ((ie & EVR_INTEVENT_STOPFIFO) && (control & EVR_CONTROL_FIFOSTOPEN)) fifo.stop();
  if (ie & EVR_INTEVENT_RESTS) time.reset_timestamp();
  const std::uint32_t trig = regs.get32(entry + off::MapPulseTrigger),
                      set = regs.get32(entry + off::MapPulseSet),
                      clear = regs.get32(entry + off::MapPulseClear);
  if (!(trig | set | clear)) return;
  for (int n = 0; n < EvrPulses::COUNT; ++n) {
    const std::uint32_t bit = 1u << n;
    if (trig & bit) pulses.trigger(n);
    if (set & bit) pulses.set(n);
    if (clear & bit) pulses.clear(n);
  }
}

}  // namespace zelt::sim
