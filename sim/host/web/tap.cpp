/*
 * Turns the boards' reports into per-code counts and, while a page watches, into edges in a ring
 * that overwrites its oldest entries. The inline hooks test the flags first, and keep() is the one
 * place that writes an edge.
 */
#include "host/web/tap.h"

#include "boards/evr/evr_model.h"
#include "boards/system.h"

namespace zelt::sim::web {

// The State arrays are indexed by receiver id less one.
static_assert(MAX_RECEIVERS == zelt::sim::MAX_RECEIVERS);
// Each generator's level is one bit of a 32-bit word.
static_assert(EVR_PULSE_COUNT <= 32);

Tap::Tap(System &sys) : sys_(sys), s_(sys.header().web) {}

void Tap::keep(int board, EdgeKind kind, int n, int level) {
  // The count is never reduced to a slot number, so readers can tell how much they missed: edge
  // 16384 lands in slot 0 again.
  s_.ring[s_.edges++ % EDGES] = {sys_.now(),
                                 static_cast<std::uint8_t>(board),
                                 kind,
                                 static_cast<std::uint8_t>(n),
                                 static_cast<std::uint8_t>(level),
                                 0};
}

void Tap::count_sent(std::uint8_t code) {
  ++s_.sent[code];
  if (s_.watching) keep(0, EDGE_EVENT, 0, code);
}

void Tap::count_arrived(const Evr &evr, std::uint8_t code) {
  ++s_.received[evr.id() - 1][code];
  if (s_.watching) keep(evr.id(), EDGE_EVENT, 0, code);
}

void Tap::pulse_changed(const Evr &evr, int n) {
  std::uint32_t &levels = s_.pulses[evr.id() - 1];
  const std::uint32_t bit = std::uint32_t{1} << n;
  const bool level = evr.pulses.level(n);
  // A report without a change of level keeps nothing.
  if (((levels & bit) != 0) == level) return;
  levels ^= bit;
  keep(evr.id(), EDGE_PULSE, n, level);
}

void Tap::irq_changed(const Evr &evr) {
  std::uint8_t &last = s_.irq[evr.id() - 1];
  const bool level = evr.interrupt_request();
  if (last == level) return;
  last = level;
  keep(evr.id(), EDGE_IRQ, 0, level);
}

}  // namespace zelt::sim::web
