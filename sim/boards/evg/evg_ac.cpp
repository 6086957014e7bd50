/*
 * Turns mains pulses into trigger events in two stages: pulse() applies bypass, divider,
 * synchronisation and delay, and pass() puts the resulting tick in a heap that deliver() empties
 * as ticks fall due. While the mains timer is off, catch_up() works out the skipped pulses
 * instead. It must be given the settings those pulses ran under, and it has to come before
 * resume(), which relies on the count of pulses seen being current.
 */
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

unsigned divider(std::uint32_t control) {
  return std::max(1u, field_get(EVG_ACCONTROL_DIVIDER, control));
}

// The divider's count after n more pulses, from `counted`.
std::uint32_t count_after(std::uint32_t counted, std::uint64_t n, unsigned d) {
  if (n == 0) return counted;
  // The next pulse passes at once, even when a lowered divider has left the count above it:
  // counted 4, d 3, n 4 gives 3 % 3 = 0, where the plain sum would give 8 % 3 = 2.
  if (counted + 1u >= d) return static_cast<std::uint32_t>((n - 1) % d);  // the first one passes
  return static_cast<std::uint32_t>((counted + n) % d);
}

}  // namespace

EvgAc::EvgAc(Evg &evg, State &state)
    : evg_(evg),
      state_(state),
      mains_timer_(evg.sys.clock, state.mains, [this] { mains(); }),
      due_timer_(evg.sys.clock, state.due, [this] { deliver(); }) {
  RegisterFile &r = evg.regs;
  // What decides whether a pulse that comes through sends an event.
  const auto look_again = [this](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    wake();
  };
  r.on_write(off::ACMap, look_again);
  r.on_write(off::Control, look_again);
  for (int k = 0; k < EvgTriggers::COUNT; ++k) r.on_write(off::EventTrigger(k), look_again);
  r.on_write(off::ACControl,
             [this](std::uint32_t, std::uint32_t old, std::uint32_t, std::uint32_t) {
               catch_up(old, evg_.mxc.timing(EvgMxc::AC_SYNC));
             });
}

bool EvgAc::in_use() const {
  return evg_.triggers.sends(evg_.regs.get32(off::ACMap) & kTriggerEvents) ||
         evg_.sys.followed_all();
}

bool EvgAc::asleep() const { return state_.period != 0 && state_.mains.place == 0; }

void EvgAc::set_frequency(double hz) {
  catch_up(evg_.regs.get32(off::ACControl), evg_.mxc.timing(EvgMxc::AC_SYNC));
  const double ticks = hz > 0 ? std::min(TICKS_PER_SECOND / hz, 1e18) : 0;  // 0: no mains
  // Rounds to the nearest tick but keeps a running mains at 1 or more, since 0 is reserved for no
  // mains: 2.6 ticks become 3, 0.2 becomes 1.
  state_.period = hz > 0 ? std::max<std::uint64_t>(1, static_cast<std::uint64_t>(ticks + 0.5)) : 0;
  state_.origin = evg_.sys.now();
  state_.seen = 0;
  state_.counted = 0;
  evg_.sys.clock.cancel(mains_timer_);
  resume();
}

void EvgAc::wake() {
  catch_up(evg_.regs.get32(off::ACControl), evg_.mxc.timing(EvgMxc::AC_SYNC));
  resume();
}

void EvgAc::sync_changing(const EvgMxc::Timing &before) {
  catch_up(evg_.regs.get32(off::ACControl), before);
}

void EvgAc::resume() {
  if (asleep() && in_use()) evg_.sys.clock.schedule(mains_timer_, pulse_tick(state_.seen + 1));
}

void EvgAc::mains() {
  ++state_.seen;
  // With no user left the timer is not set again, which is how the mains falls asleep.
  if (in_use()) evg_.sys.clock.schedule(mains_timer_, pulse_tick(state_.seen + 1));
  evg_.sys.notify(&Observer::ac_in);
  pulse(evg_.sys.now(), evg_.regs.get32(off::ACControl), evg_.mxc.timing(EvgMxc::AC_SYNC), true);
}

void EvgAc::pulse(std::uint64_t t, std::uint32_t c, const EvgMxc::Timing &sync, bool live) {
  const std::uint64_t now = evg_.sys.now();
  if (c & EVG_ACCONTROL_BYPASS) {
    if (live) pass(t);
    return;
  }
  if (++state_.counted < divider(c)) return;
  // The count starts again even if the pulse is then lost to a stopped counter.
  state_.counted = 0;
  std::uint64_t at = t;
  if (c & EVG_ACCONTROL_SYNCMXC7) {
    const auto next = EvgMxc::next_firing(sync, at);
    if (!next) return;
    at = *next;
  }
  at += field_get(EVG_ACCONTROL_DELAY, c) * AC_DELAY_TICKS;
  if (live || at > now) pass(at);  // one due by now has come through, with nothing mapped
}

void EvgAc::catch_up(std::uint32_t c, const EvgMxc::Timing &sync) {
  if (!asleep()) return;
  const std::uint64_t now = evg_.sys.now();
  const std::uint64_t last = (now - state_.origin) / state_.period;
  if (last <= state_.seen) return;
  // Only pulses of the last `reach` ticks can still be on their way.
  std::uint64_t reach = field_get(EVG_ACCONTROL_DELAY, c) * AC_DELAY_TICKS;
  if (c & EVG_ACCONTROL_SYNCMXC7) reach += sync.period;
  if (c & EVG_ACCONTROL_BYPASS) reach = 0;
  // The first pulse later than now - reach. With origin 0, period 100, now 1050 and reach 250 this
  // is 800 / 100 + 1 = 9; pulse 8, at 800, has come through by 1050 at the latest.
  std::uint64_t first =
      now - state_.origin >= reach ? (now - reach - state_.origin) / state_.period + 1 : 1;
  first = std::max({first, state_.seen + 1, last >= REPLAY_MAX ? last - REPLAY_MAX + 1 : 1});
  // Pulses skipped by the replay still move the divider's count; the loop below counts the others
  // itself.
  if (!(c & EVG_ACCONTROL_BYPASS))
    state_.counted = count_after(state_.counted, first - 1 - state_.seen, divider(c));
  for (std::uint64_t k = first; k <= last; ++k) pulse(pulse_tick(k), c, sync, false);
  state_.seen = last;
}

void EvgAc::pass(std::uint64_t at) {
  if (state_.pending == IN_FLIGHT) return;
  std::uint64_t *heap = state_.due_at;
  heap[state_.pending++] = at;
  std::push_heap(heap, heap + state_.pending, std::greater<>());
  evg_.sys.clock.schedule(due_timer_, heap[0]);
}

void EvgAc::repair() {
  // Clamped first, so that make_heap stays within due_at whatever count the state holds.
  state_.pending = std::min<std::uint32_t>(state_.pending, IN_FLIGHT);
  std::make_heap(state_.due_at, state_.due_at + state_.pending, std::greater<>());
}

void EvgAc::deliver() {
  const std::uint64_t now = evg_.sys.now();
  std::uint64_t *heap = state_.due_at;
  while (state_.pending > 0 && heap[0] <= now) {
    std::pop_heap(heap, heap + state_.pending--, std::greater<>());
    evg_.sys.notify(&Observer::ac_out);
    // ACMap is read at delivery, so a map written while a pulse is on its way applies to that
    // pulse.
    evg_.triggers.fire_map(evg_.regs.get32(off::ACMap) & kTriggerEvents);
  }
  if (state_.pending > 0) evg_.sys.clock.schedule(due_timer_, heap[0]);
}

}  // namespace zelt::sim
