/**
 * @file cpp/records.hpp
 * @brief The records that the boards hand out, as values.
 */
#ifndef ZELT_CPP_RECORDS_HPP
#define ZELT_CPP_RECORDS_HPP

#include <cstdint>

namespace zelt {

/** One event taken out of the receiver's event FIFO (FIFOEvent). */
struct Event {
  std::uint32_t code;       ///< The event code, 1..255 (code 0 ends a sequence).(EventCode).
  std::uint32_t seconds;    ///< The seconds counter when it arrived (TimestampHigh).
  std::uint32_t timestamp;  ///< The timestamp counter when it arrived (TimestampLow).
  /** @brief Equal when every member is. @return whether they are. */
  friend constexpr bool operator==(const Event &, const Event &) = default;
};

/** One event taken out of the generator's Evan capture unit (EvanStruct). */
struct EvanEvent {
  std::uint32_t code;       ///< The event code (EventCode).
  std::uint64_t timestamp;  ///< The 64-bit timestamp: TimestampHigh, then TimestampLow.
  /** @brief Equal when every member is. @return whether they are. */
  friend constexpr bool operator==(const EvanEvent &, const EvanEvent &) = default;
};

/** One entry of a sequence to load into a sequence RAM (Generator::load_seq_ram()). */
struct SeqEvent {
  std::uint32_t timestamp;  ///< When it is sent: event-clock ticks after the run started.
  std::uint32_t code;       ///< The event code, 1..255 (code 0 ends a sequence).
};

}  // namespace zelt

#endif  // ZELT_CPP_RECORDS_HPP
