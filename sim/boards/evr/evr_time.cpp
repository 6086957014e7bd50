/*
 * Derives both counters from the system clock when they are read instead of ticking them: the
 * timestamp is base_count plus the divided ticks since base_tick, or just the divided ticks since
 * the last board second if that is later. Divider writes and RESTS move the base.
 */
#include "boards/evr/evr_time.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrTime::EvrTime(Evr &evr, State &state) : evr_(evr), state_(state) {
  RegisterFile &r = evr.regs;
  r.on_read(off::SecondsCounter, [this](std::uint32_t, std::uint32_t) { return seconds(); });
  r.on_read(off::TimestampEventCounter,
            [this](std::uint32_t, std::uint32_t) { return timestamp(); });
  // A new divider applies from now on; the count so far is kept.
  r.on_write(off::EvCntPresc,
             [this](std::uint32_t, std::uint32_t old, std::uint32_t, std::uint32_t) {
               // Taken with the old divider and before base_tick moves, since timestamp_at still
               // measures from the old base.
               state_.base_count = timestamp_at(old);
               state_.base_tick = evr_.sys.now();
               state_.presc = evr_.regs.get32(off::EvCntPresc);
             });
}

void EvrTime::power_on() { state_.presc = evr_.regs.get32(off::EvCntPresc); }

std::uint32_t EvrTime::seconds() const {
  return static_cast<std::uint32_t>(evr_.sys.now() / TICKS_PER_SECOND);
}

// Every event saved reads the counter: the division waits for a divider
// above 1.
std::uint32_t EvrTime::timestamp_at(std::uint32_t presc) const {
  const std::uint64_t now = evr_.sys.now();
  const auto divided = [presc](std::uint64_t ticks) {
    return static_cast<std::uint32_t>(presc > 1 ? ticks / presc : ticks);
  };
  // Start of the current board second. With base_tick 125,000,050 and no division, tick
  // 250,000,100 lies past the restart at 250,000,000 and reads 100.
  const std::uint64_t second = now - now % TICKS_PER_SECOND;
  if (second > state_.base_tick) return divided(now - second);
  return state_.base_count + divided(now - state_.base_tick);
}

std::uint32_t EvrTime::timestamp() const { return timestamp_at(state_.presc); }

void EvrTime::latch() {
  evr_.regs.set32(off::SecondsLatch, seconds());
  evr_.regs.set32(off::TimestampLatch, timestamp());
}

void EvrTime::reset_timestamp() {
  state_.base_tick = evr_.sys.now();
  state_.base_count = 0;
}

}  // namespace zelt::sim
