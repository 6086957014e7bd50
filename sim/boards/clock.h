// Board time in event-clock ticks and the actions scheduled on it. Time
// jumps from one scheduled moment to the next, so advancing a second costs
// what happens in that second, not 125 million steps.
//
// The pending actions form a min-heap of timer numbers, sized once for all
// the timers of a system, in the system's memory (so that every process of
// a shared system sees the same schedule); each timer knows its place in
// the heap, so rescheduling moves it in place and nothing is allocated.
#ifndef ZELT_SIM_CLOCK_H
#define ZELT_SIM_CLOCK_H

#include <cstdint>
#include <functional>
#include <vector>

namespace zelt::sim {

class Clock;

// What the system's memory holds of one timer. All zero: not scheduled.
struct TimerState {
  std::uint64_t due;
  std::uint64_t ticket;  // order among timers due at the same tick
  std::uint32_t place;   // heap index + 1; 0 while not scheduled
  std::uint32_t pad;
};

// What the system's memory holds of the clock; the heap follows elsewhere.
struct ClockState {
  std::uint64_t now;
  std::uint64_t tickets;
  std::uint32_t pending;  // timers in the heap
  std::uint32_t pad;
};

// An action a board part schedules; rescheduling replaces the pending
// moment, cancelling drops it. Timers belong to the part that fires them,
// are created in the same order in every process of a system, and live as
// long as the system.
class Timer {
 public:
  Timer(Clock &clock, TimerState &state, std::function<void()> fire);
  Timer(const Timer &) = delete;
  Timer &operator=(const Timer &) = delete;

 private:
  friend class Clock;
  TimerState &state_;
  std::function<void()> fire_;
  std::uint32_t id_;  // its number in the clock
};

class Clock {
 public:
  // heap: room for `capacity` timer numbers.
  Clock(ClockState &state, std::uint32_t *heap, std::uint32_t capacity);

  std::uint64_t now() const { return state_.now; }

  // Fires t at tick `at` (at the current tick when `at` lies in the past).
  // Timers due at the same tick fire in the order they were scheduled.
  void schedule(Timer &t, std::uint64_t at);
  void cancel(Timer &t);

  // Runs every action due up to and including `target`, then stands there.
  void run_until(std::uint64_t target) { run_until(target, UINT64_MAX); }
  // The same, but once it has run the actions of `budget` ticks it stands
  // at the last of them instead (every action of that tick done): true once
  // it stands at `target`. Long runs go in such steps, so that others can
  // look at the boards in between.
  bool run_until(std::uint64_t target, std::uint64_t budget);

  // Builds the heap again from the timers' own states, after a process died
  // in the middle of changing it.
  void repair();

  std::uint32_t timers() const { return static_cast<std::uint32_t>(timers_.size()); }

  // The tick the next action is due at (UINT64_MAX: none). Safe without
  // the lock that guards the clock: read meanwhile, it may name any tick
  // that was due in the schedule since. Inlined where it is used: the lean
  // read runs it with the general registers alone.
  [[gnu::always_inline]] std::uint64_t next_due() const {
    if (__atomic_load_n(&state_.pending, __ATOMIC_RELAXED) == 0) return UINT64_MAX;
    const std::uint32_t id = __atomic_load_n(&heap_[0], __ATOMIC_RELAXED);
    return id < timers_.size() ? __atomic_load_n(&timers_[id]->state_.due, __ATOMIC_RELAXED) : 0;
  }

 private:
  friend class Timer;
  std::uint32_t add(Timer *t);
  bool earlier(std::uint32_t a, std::uint32_t b) const;
  void set_pending(std::uint32_t n);
  void put(std::uint32_t place, std::uint32_t id);
  void sift_up(std::uint32_t place);
  void sift_down(std::uint32_t place);
  void remove(std::uint32_t place);

  ClockState &state_;
  std::uint32_t *heap_;
  std::uint32_t capacity_;
  std::vector<Timer *> timers_;  // by number, in the order they were created
};

}  // namespace zelt::sim

#endif
