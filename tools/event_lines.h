// The monitor's output: one line per event, as text or as JSON Lines, each
// flushed as it is written so that a reader on a pipe sees it at once.
#ifndef ZELT_TOOLS_EVENT_LINES_H
#define ZELT_TOOLS_EVENT_LINES_H

#include <erapi.h>

#include <cstdint>

namespace zelt::tools {

class EventLines {
 public:
  explicit EventLines(bool json) : json_(json) {}

  // Writes the event and what separates it from the previous one written;
  // `overflow` marks that the FIFO was full before it (events were lost).
  // False when standard output could not take the line.
  bool write(const FIFOEvent &fe, bool overflow);

 private:
  bool json_;
  bool first_ = true;
  std::uint32_t seconds_ = 0, timestamp_ = 0;  // the previous event's
};

}  // namespace zelt::tools

#endif
