// What the web view keeps in the system's memory while it runs: events
// counted per code (for the generator's sends and each receiver's
// arrivals), and while a page watches, the last edges of the signals its
// waveform strip draws (events, pulse generator outputs, interrupt
// requests). The boards write it under the model lock, where they report
// the same changes to the waveform recorder; nothing while no view runs.
#ifndef ZELT_SIM_WEB_EDGES_H
#define ZELT_SIM_WEB_EDGES_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim::web {

constexpr int MAX_RECEIVERS = 64;
constexpr int CODES = 256;
constexpr std::size_t EDGES = std::size_t{1} << 14;

enum EdgeKind : std::uint8_t { EDGE_EVENT, EDGE_PULSE, EDGE_IRQ };

struct Edge {
  std::uint64_t tick;
  std::uint8_t board;  // the trace numbering: 0 generator, n + 1 receiver n
  std::uint8_t kind;
  std::uint8_t n;      // the pulse generator
  std::uint8_t level;  // the event's code, or the line's level
  std::uint32_t pad;
};

struct State {
  std::uint32_t counting;               // a web view runs
  std::uint32_t watching;               // pages watch its waveform strip (how many)
  std::uint64_t edges;                  // edges kept since the start; the ring holds the last EDGES
  std::uint32_t pulses[MAX_RECEIVERS];  // the pulse levels last kept, bit n for generator n
  std::uint8_t irq[MAX_RECEIVERS];      // the interrupt requests last kept
  std::uint64_t sent[CODES];
  std::uint64_t received[MAX_RECEIVERS][CODES];
  Edge ring[EDGES];
};

}  // namespace zelt::sim::web

#endif
