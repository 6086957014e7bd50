/*
 * Runs each pulse generator on two clock timers. trigger computes delay and width from the
 * registers and schedules rise, whose callback drives the output active and schedules fall; set
 * and clear cancel both timers and drive at once. Changes end in show, which refreshes OUTSTATE
 * and tells the recording, and output_level follows an output's map code back to that bit.
 */
#include "boards/evr/evr_pulse.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

namespace {
struct OutputGroup {
  char group;
  std::uint32_t map;
  int outputs;
};
constexpr OutputGroup kOutputs[] = {{'F', off::FPOutMap, EVR_FPOUT_COUNT},
                                    {'U', off::UnivOutMap, EVR_UNIVOUT_COUNT},
                                    {'T', off::TBOutMap, EVR_TBOUT_COUNT}};
}  // namespace

EvrPulses::Timers::Timers(EvrPulses &p, int n)
    : rise(p.evr_.sys.clock, p.state_.gen[n].rise,
           [&p, n] {
             p.drive(n, true);
             Clock &clock = p.evr_.sys.clock;
             // The width was fixed at the trigger, so a later write to PulseWidth leaves this
             // pulse as it is.
             clock.schedule(p.timers_[n]->fall, clock.now() + p.state_.gen[n].width);
           }),
      fall(p.evr_.sys.clock, p.state_.gen[n].fall, [&p, n] { p.drive(n, false); }) {}

EvrPulses::EvrPulses(Evr &evr, State &state) : evr_(evr), state_(state) {
  // Held by unique_ptr, so a Timer keeps its address while the vector grows.
  for (int n = 0; n < COUNT; ++n) timers_.push_back(std::make_unique<Timers>(*this, n));
  // OUTSTATE belongs to the board; a write that clears ENA ends the pulse.
  for (int n = 0; n < COUNT; ++n) {
    evr.regs.on_write(off::PulseControl(n),
                      [this, n](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
                        if (!(control(n) & EVR_PULSECONTROL_ENA)) {
                          stop(n);
                          state_.gen[n].active = 0;
                        }
                        show(n);
                      });
  }
  // What an output carries shows in a recording from the write on.
  for (const OutputGroup &g : kOutputs)
    for (int n = 0; n < g.outputs; n += 2)
      evr.regs.on_write(g.map + 2 * static_cast<std::uint32_t>(n),
                        [this](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
                          // One hook serves the two 16-bit codes in a 32-bit word, hence the
                          // loop's step of two.
                          evr_.sys.vcd.outputs(evr_);
                        });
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
  // NEG makes the idle level high: active 0 with NEG set gives OUTSTATE 1.
  const bool out =
      (state_.gen[n].active != 0) != static_cast<bool>(control(n) & EVR_PULSECONTROL_NEG);
  evr_.regs.put_bits(off::PulseControl(n), EVR_PULSECONTROL_OUTSTATE, out);
  evr_.sys.vcd.pulse(evr_, n);
}

void EvrPulses::drive(int n, bool active) {
  Generator &g = state_.gen[n];
  // Only a step from inactive to active is a start, so a set on an active output reports no second
  // one.
  const bool started = active && !g.active;
  g.active = active;
  show(n);
  if (started) evr_.irq.pulse_started(n);
}

void EvrPulses::trigger(int n) {
  if (!accepts(n, EVR_PULSECONTROL_MAPTRIG)) return;
  Generator &g = state_.gen[n];
  const std::uint32_t presc = evr_.regs.get32(off::PulsePrescaler(n));
  // 64 bits wide, so the products below cannot overflow. Prescaler 4, Delay 10 and Width 5 give a
  // rise after 40 ticks and a fall 20 ticks later.
  const std::uint64_t unit = presc > 1 ? presc : 1;
  const std::uint64_t delay = unit * evr_.regs.get32(off::PulseDelay(n));
  g.width = unit * evr_.regs.get32(off::PulseWidth(n));
  stop(n);
  if (g.active) drive(n, false);  // a new trigger starts the pulse over
  // Tested after the stop, so a trigger with width 0 still ends a running pulse.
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

int EvrPulses::carried(char group, int n) const {
  for (const OutputGroup &g : kOutputs) {
    if (g.group != group) continue;
    if (n < 0 || n >= g.outputs) return NO_OUTPUT;
    const std::uint16_t code = evr_.regs.get16(g.map + 2 * static_cast<std::uint32_t>(n));
    return code < COUNT ? code : LOW;
  }
  return NO_OUTPUT;
}

int EvrPulses::output_level(char group, int n) const {
  const int p = carried(group, n);
  // LOW is sorted out before level is called, since -1 is no generator index.
  return p == NO_OUTPUT ? -1 : p == LOW ? 0 : level(p);
}

}  // namespace zelt::sim
