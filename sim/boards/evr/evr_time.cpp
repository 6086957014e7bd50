#include "boards/evr/evr_time.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrTime::EvrTime(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.on_read(off::SecondsCounter, [this](std::uint32_t, std::uint32_t) { return seconds(); });
  r.on_read(off::TimestampEventCounter,
            [this](std::uint32_t, std::uint32_t) { return timestamp(); });
  r.read_only(off::SecondsCounter, 0xFFFFFFFF);
  r.read_only(off::TimestampEventCounter, 0xFFFFFFFF);
  // A new divider applies from now on; the count so far is kept.
  r.on_write(off::EvCntPresc,
             [this](std::uint32_t, std::uint32_t old, std::uint32_t, std::uint32_t) {
               base_count_ = timestamp_at(old);
               base_tick_ = evr_.sys.now();
             });
}

std::uint32_t EvrTime::seconds() const {
  return static_cast<std::uint32_t>(evr_.sys.now() / TICKS_PER_SECOND);
}

std::uint32_t EvrTime::timestamp_at(std::uint32_t presc) const {
  const std::uint64_t now = evr_.sys.now();
  const std::uint64_t div = presc > 1 ? presc : 1;
  const std::uint64_t second = now - now % TICKS_PER_SECOND;
  if (second > base_tick_) return static_cast<std::uint32_t>((now - second) / div);
  return base_count_ + static_cast<std::uint32_t>((now - base_tick_) / div);
}

std::uint32_t EvrTime::timestamp() const { return timestamp_at(evr_.regs.get32(off::EvCntPresc)); }

void EvrTime::latch() {
  evr_.regs.set32(off::SecondsLatch, seconds());
  evr_.regs.set32(off::TimestampLatch, timestamp());
}

void EvrTime::reset_timestamp() {
  base_tick_ = evr_.sys.now();
  base_count_ = 0;
}

}  // namespace zelt::sim
