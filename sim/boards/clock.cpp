/*
 * Keeps scheduled actions in a binary min-heap, ordered by due tick and then by ticket, and fires
 * them as time moves forward. schedule enters or moves a timer, cancel takes it out, and run_until
 * works from the root. Entries move through put, which writes the heap slot and the timer's place
 * together so that the two keep agreeing.
 */
#include "boards/clock.h"

#include <algorithm>
#include <cstdlib>

namespace zelt::sim {

Timer::Timer(Clock &clock, TimerState &state, std::function<void()> fire)
    : state_(state), fire_(std::move(fire)), id_(clock.add(this)) {}

Clock::Clock(ClockState &state, std::uint32_t *heap, std::uint32_t capacity)
    : state_(state), heap_(heap), capacity_(capacity) {
  timers_.reserve(capacity);
}

std::uint32_t Clock::add(Timer *t) {
  if (timers_.size() == capacity_) std::abort();  // the system was sized for fewer timers
  timers_.push_back(t);
  return static_cast<std::uint32_t>(timers_.size() - 1);
}

bool Clock::earlier(std::uint32_t a, std::uint32_t b) const {
  const TimerState &x = timers_[a]->state_, &y = timers_[b]->state_;
  return x.due != y.due ? x.due < y.due : x.ticket < y.ticket;
}

// What next_due reads without the lock is stored whole.
void Clock::set_pending(std::uint32_t n) { __atomic_store_n(&state_.pending, n, __ATOMIC_RELAXED); }

void Clock::put(std::uint32_t place, std::uint32_t id) {
  __atomic_store_n(&heap_[place], id, __ATOMIC_RELAXED);
  timers_[id]->state_.place = place + 1;
}

void Clock::sift_up(std::uint32_t place) {
  const std::uint32_t id = heap_[place];
  while (place > 0) {
    const std::uint32_t parent = (place - 1) / 2;
    if (!earlier(id, heap_[parent])) break;
    put(place, heap_[parent]);
    place = parent;
  }
  put(place, id);
}

void Clock::sift_down(std::uint32_t place) {
  const std::uint32_t id = heap_[place];
  const std::uint32_t n = state_.pending;
  for (;;) {
    std::uint32_t child = 2 * place + 1;
    if (child >= n) break;
    if (child + 1 < n && earlier(heap_[child + 1], heap_[child])) ++child;
    if (!earlier(heap_[child], id)) break;
    put(place, heap_[child]);
    place = child;
  }
  put(place, id);
}

void Clock::remove(std::uint32_t place) {
  const std::uint32_t id = heap_[place];
  timers_[id]->state_.place = 0;
  const std::uint32_t last = state_.pending - 1;
  set_pending(last);
  if (place == last) return;
  put(place, heap_[last]);
  sift_down(place);
  // The entry brought in from the end may belong to another branch and be earlier than its new
  // parent, so sinking alone is not enough. If it did sink, the child now in this place stays put.
  sift_up(timers_[heap_[place]]->state_.place - 1);
}

void Clock::schedule(Timer &t, std::uint64_t at) {
  TimerState &s = t.state_;
  __atomic_store_n(&s.due, std::max(at, state_.now), __ATOMIC_RELAXED);
  // Rescheduling takes a fresh ticket too, so the timer goes behind others already due at that
  // tick.
  s.ticket = ++state_.tickets;
  if (s.place != 0) {
    sift_down(s.place - 1);
    sift_up(s.place - 1);
    return;
  }
  const std::uint32_t place = state_.pending;
  set_pending(place + 1);
  put(place, t.id_);
  sift_up(s.place - 1);
}

void Clock::cancel(Timer &t) {
  if (t.state_.place != 0) remove(t.state_.place - 1);
}

bool Clock::run_until(std::uint64_t target, std::uint64_t budget) {
  while (state_.pending > 0) {
    Timer &t = *timers_[heap_[0]];
    if (t.state_.due > target) break;
    if (t.state_.due > state_.now) {
      // The budget counts ticks, not actions: from tick 0 with actions due at 5, 5 and 7, a budget
      // of 1 fires both at 5 and returns false there.
      if (budget == 0) return false;  // the tick it stands at is complete
      --budget;
    }
    state_.now = t.state_.due;
    // Out of the heap before it fires, so the action can schedule its own timer again.
    remove(0);
    t.fire_();
  }
  if (target > state_.now) state_.now = target;
  return true;
}

void Clock::repair() {
  set_pending(0);
  for (std::uint32_t id = 0; id < timers_.size(); ++id) {
    TimerState &s = timers_[id]->state_;
    // A non-zero place marks a scheduled timer. put changes the place only of timers already
    // entered, so the marks not yet reached survive, and the old tickets keep the order of ties.
    if (s.place == 0) continue;
    const std::uint32_t place = state_.pending;
    set_pending(place + 1);
    put(place, id);
    sift_up(s.place - 1);
  }
}

}  // namespace zelt::sim
