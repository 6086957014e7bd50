#include "boards/evg/evg_mxc.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgMxc::Counter::Counter(EvgMxc &m, int n) : timer([&m, n] { m.fire(n); }) {}

EvgMxc::EvgMxc(Evg &evg) : evg_(evg) {
  RegisterFile &r = evg.regs;
  for (int n = 0; n < COUNT; ++n) {
    counters_.push_back(std::make_unique<Counter>(*this, n));
    r.read_only(off::MXCControl(n), EVG_MXCCONTROL_STATE);
    r.on_read(off::MXCControl(n), [this, n](std::uint32_t, std::uint32_t held) {
      return (held & ~EVG_MXCCONTROL_STATE) | (state(n) ? EVG_MXCCONTROL_STATE : 0);
    });
    r.on_write(off::MXCControl(n),
               [this, n](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { arm(n); });
    r.on_write(off::MXCPrescaler(n), [this, n](std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t) { restart(n); });
  }
  r.on_write(off::Control,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               r.clear_bits(o, EVG_CONTROL_MXCSYNC);
               if (value & mask & EVG_CONTROL_MXCSYNC)
                 for (int n = 0; n < COUNT; ++n) restart(n);
             });
}

std::uint32_t EvgMxc::prescaler(int n) const { return evg_.regs.get32(off::MXCPrescaler(n)); }

bool EvgMxc::state(int n) const {
  const std::uint64_t p = prescaler(n);
  if (p == 0) return false;
  return (evg_.sys.now() - counters_[n]->start) % p < (p + 1) / 2;
}

std::optional<std::uint64_t> EvgMxc::next_firing(int n, std::uint64_t t) const {
  const std::uint64_t p = prescaler(n);
  if (p == 0) return std::nullopt;
  const std::uint64_t start = counters_[n]->start;
  const std::uint64_t periods = t <= start ? 1 : (t - start + p - 1) / p;
  return start + periods * p;
}

void EvgMxc::restart(int n) {
  counters_[n]->start = evg_.sys.now();
  arm(n);
}

void EvgMxc::arm(int n) {
  Clock &clock = evg_.sys.clock;
  Timer &t = counters_[n]->timer;
  const auto next = next_firing(n, clock.now() + 1);
  if (next && (evg_.regs.get32(off::MXCControl(n)) & EVG_MXCCONTROL_TRIGMAP))
    clock.schedule(t, *next);
  else
    clock.cancel(t);
}

void EvgMxc::fire(int n) {
  evg_.triggers.fire_map(evg_.regs.get32(off::MXCControl(n)) & EVG_MXCCONTROL_TRIGMAP);
  arm(n);
}

}  // namespace zelt::sim
