/*
 * Builds the generator, the receivers and their clock over one block of memory, and passes link
 * traffic between them. Layout computes where each part lies, so the receiver and host timer
 * counts must match those the block was sized with. Board 0 is the generator and receiver n is
 * board n + 1; the casts and the loops starting at 1 depend on that order. Events and data buffers
 * go to the remote link first, then to the receivers in turn.
 */
#include "boards/system.h"

#include <cstdlib>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"

namespace zelt::sim {

namespace {

// A system's block: the generator, the receivers, the clock's heap with a
// place for every timer, then the system's own state.
struct Layout {
  // Each member is computed from earlier ones, so the declaration order matters. The state offset
  // is rounded up to its alignment: with alignment 8, a heap ending at 100 puts the state at 104.
  Layout(int receivers, std::uint32_t host_timers)
      : evr(sizeof(EvgState)),
        heap(evr + receivers * sizeof(EvrState)),
        boards_timers(static_cast<std::uint32_t>(Evg::TIMERS + receivers * Evr::TIMERS)),
        timers(boards_timers + host_timers),
        state((heap + timers * sizeof(std::uint32_t) + alignof(SystemState) - 1) &
              ~(alignof(SystemState) - 1)),
        bytes(state + sizeof(SystemState)) {}
  std::size_t evr;  // receiver 0; the others follow it
  std::size_t heap;
  std::uint32_t boards_timers;
  std::uint32_t timers;
  std::size_t state;
  std::size_t bytes;
};

// Stands in for a null removed pointer, so that the flag can be read without a null test.
constexpr std::uint32_t kPresent = 0;
RemoteLink no_link;  // the boards alone: nothing beyond them
Observer no_observer;

}  // namespace

std::size_t System::bytes(int receivers, std::uint32_t host_timers) {
  return Layout(receivers, host_timers).bytes;
}

System::System(const SystemMemory &memory, bool fresh)
    : System(memory,
             *reinterpret_cast<SystemState *>(memory.bytes +
                                              Layout(memory.receivers, memory.host_timers).state),
             fresh) {}

// The state is passed in as a reference because clock, the first member, is built from it before
// state_ is set.
System::System(const SystemMemory &memory, SystemState &state, bool fresh)
    : clock(state.clock,
            reinterpret_cast<std::uint32_t *>(memory.bytes +
                                              Layout(memory.receivers, memory.host_timers).heap),
            Layout(memory.receivers, memory.host_timers).timers),
      state_(state),
      removed_(memory.removed ? memory.removed : &kPresent),
      processes_(memory.processes),
      link_(&no_link),
      observer_(&no_observer) {
  const Layout layout(memory.receivers, memory.host_timers);
  std::uint8_t *base = memory.bytes;
  boards_.push_back(std::make_unique<Evg>(*this, *reinterpret_cast<EvgState *>(base)));
  // Construction order fixes both the board ids and the order in which boards add their timers to
  // the clock.
  for (int n = 0; n < memory.receivers; ++n)
    boards_.push_back(std::make_unique<Evr>(
        *this, n, *reinterpret_cast<EvrState *>(base + layout.evr + n * sizeof(EvrState))));
  // The boards made other timers than counted.
  if (clock.timers() != layout.boards_timers) std::abort();
  // A block already in use keeps its registers; power_on would write reset values over them.
  if (!fresh) return;
  for (auto &b : boards_) b->power_on();
}

System::~System() = default;

Evg &System::evg() { return static_cast<Evg &>(*boards_[0]); }
Evr &System::evr(int n) { return static_cast<Evr &>(*boards_.at(static_cast<std::size_t>(n) + 1)); }

Board *System::board(const std::string &name) {
  for (auto &b : boards_)
    if (b->name() == name) return b.get();
  return nullptr;
}

void System::distribute(std::uint8_t code) {
  link_->sent(code);
  for (std::size_t i = 1; i < boards_.size(); ++i) static_cast<Evr &>(*boards_[i]).receive(code);
}

void System::distribute_dbuf(const std::uint8_t *data, std::size_t size) {
  link_->sent_dbuf(data, size);
  for (std::size_t i = 1; i < boards_.size(); ++i)
    static_cast<Evr &>(*boards_[i]).dbuf_rx.deliver(data, size);
}

void System::repair() {
  clock.repair();
  evg().state.evan.queue.repair();
  evg().ac.repair();
  for (std::size_t i = 1; i < boards_.size(); ++i) static_cast<Evr &>(*boards_[i]).fifo.repair();
}

}  // namespace zelt::sim
