// Board time in event-clock ticks and the actions scheduled on it. Time
// jumps from one scheduled moment to the next, so advancing a second costs
// what happens in that second, not 125 million steps.
#ifndef ZELT_SIM_CLOCK_H
#define ZELT_SIM_CLOCK_H

#include <cstdint>
#include <functional>
#include <vector>

namespace zelt::sim {

class Clock;

// An action a board component schedules; rescheduling replaces the pending
// moment, cancelling drops it. Timers belong to the component that fires
// them and live as long as the system.
class Timer {
 public:
  explicit Timer(std::function<void()> fire) : fire_(std::move(fire)) {}
  Timer(const Timer &) = delete;
  Timer &operator=(const Timer &) = delete;

  bool armed() const { return armed_; }
  std::uint64_t due() const { return due_; }

 private:
  friend class Clock;
  std::function<void()> fire_;
  std::uint64_t due_ = 0;
  std::uint64_t ticket_ = 0;
  bool armed_ = false;
};

class Clock {
 public:
  std::uint64_t now() const { return now_; }

  // Fires t at tick `at` (at the current tick when `at` lies in the past).
  // Timers due at the same tick fire in the order they were scheduled.
  void schedule(Timer &t, std::uint64_t at);
  void cancel(Timer &t) { t.armed_ = false; }

  // Runs every action due up to and including `target`, then stands there.
  void run_until(std::uint64_t target);

 private:
  struct Entry {
    std::uint64_t due;
    std::uint64_t ticket;
    Timer *timer;
  };
  std::vector<Entry> heap_;  // min-heap on (due, ticket); stale entries are skipped
  std::uint64_t now_ = 0;
  std::uint64_t tickets_ = 0;
};

}  // namespace zelt::sim

#endif
