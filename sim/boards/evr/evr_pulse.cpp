#include "boards/evr/evr_pulse.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "erbits.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrPulses::Generator::Generator(EvrPulses &p, int n)
    : rise([&p, n] {
        Generator &g = *p.gens_[n];
        p.drive(n, true);
        p.evr_.sys.clock.schedule(g.fall, p.evr_.sys.now() + g.width);
      }),
      fall([&p, n] { p.drive(n, false); }) {}

EvrPulses::EvrPulses(Evr &evr) : evr_(evr) {
  for (int n = 0; n < COUNT; ++n) gens_.push_back(std::make_unique<Generator>(*this, n));
  // OUTSTATE belongs to the board; a write that clears ENA ends the pulse.
  for (int n = 0; n < COUNT; ++n) {
    evr.regs.read_only(off::PulseControl(n), EVR_PULSECONTROL_OUTSTATE);
    evr.regs.on_write(off::PulseControl(n),
                      [this, n](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
                        if (!(control(n) & EVR_PULSECONTROL_ENA)) {
                          Generator &g = *gens_[n];
                          evr_.sys.clock.cancel(g.rise);
                          evr_.sys.clock.cancel(g.fall);
                          g.active = false;
                        }
                        show(n);
                      });
  }
}

std::uint32_t EvrPulses::control(int n) const { return evr_.regs.get32(off::PulseControl(n)); }

bool EvrPulses::accepts(int n, std::uint32_t bit) const {
  const std::uint32_t c = control(n);
  return (c & EVR_PULSECONTROL_ENA) && (c & bit);
}

void EvrPulses::show(int n) {
  const bool out = gens_[n]->active != static_cast<bool>(control(n) & EVR_PULSECONTROL_NEG);
  evr_.regs.put_bits(off::PulseControl(n), EVR_PULSECONTROL_OUTSTATE, out);
}

void EvrPulses::drive(int n, bool active) {
  Generator &g = *gens_[n];
  const bool started = active && !g.active;
  g.active = active;
  show(n);
  if (started) evr_.irq.pulse_started(n);
}

void EvrPulses::trigger(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPTRIG)) return;
  Generator &g = *gens_[n];
  Clock &clock = evr_.sys.clock;
  const std::uint32_t presc = evr_.regs.get32(off::PulsePrescaler(n));
  const std::uint64_t unit = presc > 1 ? presc : 1;
  const std::uint64_t delay = unit * evr_.regs.get32(off::PulseDelay(n));
  g.width = unit * evr_.regs.get32(off::PulseWidth(n));
  clock.cancel(g.rise);
  clock.cancel(g.fall);
  if (g.active) drive(n, false);  // a new trigger starts the pulse over
  if (g.width == 0) return;
  clock.schedule(g.rise, clock.now() + delay);
}

void EvrPulses::set(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPSET)) return;
  evr_.sys.clock.cancel(gens_[n]->rise);
  evr_.sys.clock.cancel(gens_[n]->fall);
  drive(n, true);
}

void EvrPulses::clear(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPRES)) return;
  evr_.sys.clock.cancel(gens_[n]->rise);
  evr_.sys.clock.cancel(gens_[n]->fall);
  drive(n, false);
}

bool EvrPulses::level(int n) const { return control(n) & EVR_PULSECONTROL_OUTSTATE; }

int EvrPulses::output_level(char group, int n) const {
  std::uint32_t map;
  int outputs;
  switch (group) {
    case 'F':
      map = off::FPOutMap;
      outputs = 32;
      break;
    case 'U':
      map = off::UnivOutMap;
      outputs = 32;
      break;
    case 'T':
      map = off::TBOutMap;
      outputs = 64;
      break;
    default: return -1;
  }
  if (n < 0 || n >= outputs) return -1;
  const std::uint16_t code = evr_.regs.get16(map + 2 * static_cast<std::uint32_t>(n));
  return code < COUNT ? level(code) : 0;
}

}  // namespace zelt::sim
