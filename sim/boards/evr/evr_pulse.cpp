#include "boards/evr/evr_pulse.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrPulses::Timers::Timers(EvrPulses &p, int n)
    : rise(p.evr_.sys.clock, p.state_.gen[n].rise,
           [&p, n] {
             p.drive(n, true);
             Clock &clock = p.evr_.sys.clock;
             clock.schedule(p.timers_[n]->fall, clock.now() + p.state_.gen[n].width);
           }),
      fall(p.evr_.sys.clock, p.state_.gen[n].fall, [&p, n] { p.drive(n, false); }) {}

EvrPulses::EvrPulses(Evr &evr, State &state) : evr_(evr), state_(state) {
  for (int n = 0; n < COUNT; ++n) timers_.push_back(std::make_unique<Timers>(*this, n));
  // OUTSTATE belongs to the board; a write that clears ENA ends the pulse.
  for (int n = 0; n < COUNT; ++n) {
    evr.regs.declare(off::PulseControl(n), {.read_only = EVR_PULSECONTROL_OUTSTATE});
    evr.regs.on_write(off::PulseControl(n),
                      [this, n](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
                        if (!(control(n) & EVR_PULSECONTROL_ENA)) {
                          stop(n);
                          state_.gen[n].active = 0;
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

void EvrPulses::stop(int n) {
  evr_.sys.clock.cancel(timers_[n]->rise);
  evr_.sys.clock.cancel(timers_[n]->fall);
}

void EvrPulses::show(int n) {
  const bool out =
      (state_.gen[n].active != 0) != static_cast<bool>(control(n) & EVR_PULSECONTROL_NEG);
  evr_.regs.put_bits(off::PulseControl(n), EVR_PULSECONTROL_OUTSTATE, out);
}

void EvrPulses::drive(int n, bool active) {
  Generator &g = state_.gen[n];
  const bool started = active && !g.active;
  g.active = active;
  show(n);
  if (started) evr_.irq.pulse_started(n);
}

void EvrPulses::trigger(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPTRIG)) return;
  Generator &g = state_.gen[n];
  const std::uint32_t presc = evr_.regs.get32(off::PulsePrescaler(n));
  const std::uint64_t unit = presc > 1 ? presc : 1;
  const std::uint64_t delay = unit * evr_.regs.get32(off::PulseDelay(n));
  g.width = unit * evr_.regs.get32(off::PulseWidth(n));
  stop(n);
  if (g.active) drive(n, false);  // a new trigger starts the pulse over
  if (g.width == 0) return;
  Clock &clock = evr_.sys.clock;
  clock.schedule(timers_[n]->rise, clock.now() + delay);
}

void EvrPulses::set(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPSET)) return;
  stop(n);
  drive(n, true);
}

void EvrPulses::clear(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPRES)) return;
  stop(n);
  drive(n, false);
}

bool EvrPulses::level(int n) const { return control(n) & EVR_PULSECONTROL_OUTSTATE; }

int EvrPulses::output_level(char group, int n) const {
  std::uint32_t map;
  int outputs;
  switch (group) {
    case 'F':
      map = off::FPOutMap;
      outputs = EVR_FPOUT_COUNT;
      break;
    case 'U':
      map = off::UnivOutMap;
      outputs = EVR_UNIVOUT_COUNT;
      break;
    case 'T':
      map = off::TBOutMap;
      outputs = EVR_TBOUT_COUNT;
      break;
    default: return -1;
  }
  if (n < 0 || n >= outputs) return -1;
  const std::uint16_t code = evr_.regs.get16(map + 2 * static_cast<std::uint32_t>(n));
  return code < COUNT ? level(code) : 0;
}

}  // namespace zelt::sim
