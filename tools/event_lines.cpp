#include "event_lines.h"

#include <cstdio>
#include <string>

namespace zelt::tools {

bool EventLines::write(const FIFOEvent &fe, bool overflow) {
  // The difference of each counter. The timestamp counter starts again at
  // each new second, so across one the ticks part can be negative.
  const long long ds = static_cast<long long>(fe.TimestampHigh) - seconds_;
  const long long dt = static_cast<long long>(fe.TimestampLow) - timestamp_;
  if (json_) {
    const std::string s = first_ ? "null" : std::to_string(ds);
    const std::string t = first_ ? "null" : std::to_string(dt);
    std::printf(
        "{\"code\": %u, \"seconds\": %u, \"timestamp\": %u, \"delta_seconds\": %s, "
        "\"delta_ticks\": %s, \"overflow\": %s}\n",
        fe.EventCode, fe.TimestampHigh, fe.TimestampLow, s.c_str(), t.c_str(),
        overflow ? "true" : "false");
  } else {
    const std::string delta =
        first_ ? "-" : std::to_string(ds) + " s " + std::to_string(dt) + " ticks";
    std::printf("code 0x%02x (%u)  seconds %u  timestamp %u  delta %s%s\n", fe.EventCode,
                fe.EventCode, fe.TimestampHigh, fe.TimestampLow, delta.c_str(),
                overflow ? "  FIFO overflow before it" : "");
  }
  first_ = false;
  seconds_ = fe.TimestampHigh;
  timestamp_ = fe.TimestampLow;
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace zelt::tools
