// The receiver's seconds and timestamp counters and their latch.
// The seconds counter counts board seconds (125,000,000 ticks each) since the
// system started. The timestamp counter counts ticks divided by EvCntPresc
// (0 and 1 count every tick) and restarts from 0 at every board second and
// on a RESTS event, so that (seconds, timestamp) is the board's time.
#ifndef ZELT_SIM_EVR_TIME_H
#define ZELT_SIM_EVR_TIME_H

#include <cstdint>

namespace zelt::sim {

class Evr;

class EvrTime {
 public:
  struct State {
    std::uint64_t base_tick;  // the counter held base_count at this tick
    std::uint32_t base_count;
    // EvCntPresc as last written, kept beside the counter: the register's
    // word shares a cache line with the FIFO's last record, which the
    // FIFO's readers write while the sender stamps every event.
    std::uint32_t presc;
  };

  EvrTime(Evr &evr, State &state);
  void power_on();

  std::uint32_t seconds() const;
  std::uint32_t timestamp() const;
  void latch();            // LTS: both counters into SecondsLatch and TimestampLatch
  void reset_timestamp();  // RESTS

 private:
  std::uint32_t timestamp_at(std::uint32_t presc) const;
  Evr &evr_;
  State &state_;
};

}  // namespace zelt::sim

#endif
