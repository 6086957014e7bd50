#include "boards/evg/evg_ac.h"

#include <algorithm>
#include <functional>

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "field.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace off = layout::evg;

namespace {
constexpr std::uint32_t kTriggerEvents = (1u << EVG_TRIGGER_EVENTS) - 1;  // ACMap bits with one
}

EvgAc::EvgAc(Evg &evg, State &state)
    : evg_(evg),
      state_(state),
      mains_timer_(evg.sys.clock, state.mains, [this] { mains(); }),
      due_timer_(evg.sys.clock, state.due, [this] { deliver(); }) {}

void EvgAc::set_frequency(double hz) {
  Clock &clock = evg_.sys.clock;
  const double ticks = hz > 0 ? std::min(TICKS_PER_SECOND / hz, 1e18) : 0;  // 0: no mains
  state_.period = hz > 0 ? std::max<std::uint64_t>(1, static_cast<std::uint64_t>(ticks + 0.5)) : 0;
  state_.counted = 0;
  if (state_.period)
    clock.schedule(mains_timer_, clock.now() + state_.period);
  else
    clock.cancel(mains_timer_);
}

void EvgAc::mains() {
  Clock &clock = evg_.sys.clock;
  clock.schedule(mains_timer_, clock.now() + state_.period);
  evg_.sys.notify(&Observer::ac_in);
  const std::uint32_t c = evg_.regs.get32(off::ACControl);
  if (c & EVG_ACCONTROL_BYPASS) {
    pass(clock.now());
    return;
  }
  const unsigned divider = std::max(1u, field_get(EVG_ACCONTROL_DIVIDER, c));
  if (++state_.counted < divider) return;
  state_.counted = 0;
  std::uint64_t at = clock.now();
  if (c & EVG_ACCONTROL_SYNCMXC7) {
    const auto sync = evg_.mxc.next_firing(7, at);
    if (!sync) return;
    at = *sync;
  }
  pass(at + field_get(EVG_ACCONTROL_DELAY, c) * AC_DELAY_TICKS);
}

void EvgAc::pass(std::uint64_t at) {
  if (state_.pending == IN_FLIGHT) return;
  std::uint64_t *heap = state_.due_at;
  heap[state_.pending++] = at;
  std::push_heap(heap, heap + state_.pending, std::greater<>());
  evg_.sys.clock.schedule(due_timer_, heap[0]);
}

void EvgAc::repair() {
  state_.pending = std::min<std::uint32_t>(state_.pending, IN_FLIGHT);
  std::make_heap(state_.due_at, state_.due_at + state_.pending, std::greater<>());
}

void EvgAc::deliver() {
  const std::uint64_t now = evg_.sys.now();
  std::uint64_t *heap = state_.due_at;
  while (state_.pending > 0 && heap[0] <= now) {
    std::pop_heap(heap, heap + state_.pending--, std::greater<>());
    evg_.sys.notify(&Observer::ac_out);
    evg_.triggers.fire_map(evg_.regs.get32(off::ACMap) & kTriggerEvents);
  }
  if (state_.pending > 0) evg_.sys.clock.schedule(due_timer_, heap[0]);
}

}  // namespace zelt::sim
