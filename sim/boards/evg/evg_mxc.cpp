/*
 * Computes each counter's output and firings from its prescaler and start tick, so nothing has to
 * run on every tick. A timer is set only for a counter with a non-empty trigger map; fire() hands
 * that map to the triggers and arms the next firing. A control write just arms again, while a
 * prescaler write or MXCSYNC goes through restart(), which moves the start first.
 */
#include "boards/evg/evg_mxc.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgMxc::EvgMxc(Evg &evg, State &st) : evg_(evg), state_(st) {
  RegisterFile &r = evg.regs;
  for (int n = 0; n < COUNT; ++n) {
    // Each Timer sits behind a pointer, so its address holds while the vector grows.
    timers_.push_back(
        std::make_unique<Timer>(evg.sys.clock, st.counters[n].firing, [this, n] { fire(n); }));
    r.on_read(off::MXCControl(n), [this, n](std::uint32_t, std::uint32_t held) {
      return (held & ~EVG_MXCCONTROL_STATE) | (state(n) ? EVG_MXCCONTROL_STATE : 0);
    });
    r.on_write(off::MXCControl(n),
               [this, n](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
                 arm(n);
                 evg_.sys.vcd.mxc(n);
               });
    r.on_write(off::MXCPrescaler(n), [this, n](std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t) { restart(n); });
  }
  r.on_write(off::Control,
             [this](std::uint32_t, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               if (value & mask & EVG_CONTROL_MXCSYNC)
                 for (int n = 0; n < COUNT; ++n) restart(n);
             });
}

EvgMxc::Timing EvgMxc::timing(int n) const {
  return {evg_.regs.get32(off::MXCPrescaler(n)), state_.counters[n].start};
}

std::uint32_t EvgMxc::trigger_map(int n) const {
  return evg_.regs.get32(off::MXCControl(n)) & EVG_MXCCONTROL_TRIGMAP;
}

bool EvgMxc::level(const Timing &c, std::uint64_t t) {
  return c.period != 0 && (t - c.start) % c.period < (c.period + 1) / 2;
}

// With period 5 the output is high for 3 ticks: from start 100, t 107 has phase 2 and changes at
// 108, and t 108 has phase 3 and changes at 110.
std::optional<std::uint64_t> EvgMxc::next_change(const Timing &c, std::uint64_t t) {
  const std::uint64_t p = c.period, high = (p + 1) / 2;
  if (p <= 1) return std::nullopt;  // stopped (low) or high throughout
  const std::uint64_t phase = (t - c.start) % p;
  return t - phase + (phase < high ? high : p);
}

bool EvgMxc::state(int n) const { return level(timing(n), evg_.sys.now()); }

std::optional<std::uint64_t> EvgMxc::next_firing(int n, std::uint64_t t) const {
  const auto [p, start] = timing(n);
  if (p == 0) return std::nullopt;
  // Rounds up to whole periods, at least one: with start 100 and period 5, t 107 and t 110 both
  // give 110, and t 100 gives 105.
  const std::uint64_t periods = t <= start ? 1 : (t - start + p - 1) / p;
  return start + periods * p;
}

void EvgMxc::restart(int n) {
  state_.counters[n].start = evg_.sys.now();
  arm(n);
  evg_.sys.vcd.mxc(n);
}

void EvgMxc::arm(int n) {
  Clock &clock = evg_.sys.clock;
  Timer &t = *timers_[n];
  // Looking from now + 1 keeps fire() from scheduling the tick it is running in again.
  const auto next = next_firing(n, clock.now() + 1);
  if (next && trigger_map(n))
    clock.schedule(t, *next);
  else
    clock.cancel(t);
}

void EvgMxc::fire(int n) {
  evg_.triggers.fire_map(trigger_map(n));
  arm(n);
}

}  // namespace zelt::sim
