// The wall clock: a background thread that keeps board time moving with the
// time of day, for programs that do not drive time themselves. It blocks
// every signal, so the application's threads receive them.
#ifndef ZELT_SIM_WALLCLOCK_H
#define ZELT_SIM_WALLCLOCK_H

#include <time.h>

#include <cstdint>

#include "zelt_sim.h"

namespace zelt::sim::wallclock {

constexpr int PERIOD_US = 1000;  // how often scheduled actions are looked at
constexpr std::uint64_t NS_PER_TICK = 1000000000 / TICKS_PER_SECOND;  // 8 ns at 125 MHz
static_assert(1000000000 % TICKS_PER_SECOND == 0, "a tick is a whole number of nanoseconds");

// The host's monotonic clock, in nanoseconds.
inline std::uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

// The same in milliseconds, for timeouts.
inline std::uint64_t monotonic_ms() { return monotonic_ns() / 1000000; }

void start();  // with the model lock held; once per running clock
void stop();   // without the model lock; waits until the thread is gone

}  // namespace zelt::sim::wallclock

#endif
