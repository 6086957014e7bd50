#include "boards/system.h"

#include <algorithm>
#include <cstdlib>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "host/vcd/recording.h"
#include "host/wallclock.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace {

// The boards' part of a region: the generator, the receivers, then the
// clock's heap with a place for every timer.
struct Layout {
  explicit Layout(int receivers)
      : evr(sizeof(EvgState)),
        heap(evr + receivers * sizeof(EvrState)),
        timers(
            static_cast<std::uint32_t>(Evg::TIMERS + receivers * Evr::TIMERS + link::Port::TIMERS)),
        bytes(heap + timers * sizeof(std::uint32_t)) {}
  std::size_t evr;  // receiver 0; the others follow it
  std::size_t heap;
  std::uint32_t timers;
  std::size_t bytes;
};

}  // namespace

std::size_t System::boards_bytes(int receivers) { return Layout(receivers).bytes; }

System::System(std::unique_ptr<Region> region, bool fresh)
    : region_(std::move(region)),
      clock(header().clock,
            reinterpret_cast<std::uint32_t *>(region_->boards() +
                                              Layout(static_cast<int>(header().receivers)).heap),
            Layout(static_cast<int>(header().receivers)).timers),
      link(*this, header().link),
      vcd(*this, header().vcd) {
  const int receivers = static_cast<int>(header().receivers);
  const Layout layout(receivers);
  std::uint8_t *base = region_->boards();
  boards_.push_back(std::make_unique<Evg>(*this, *reinterpret_cast<EvgState *>(base)));
  for (int n = 0; n < receivers; ++n)
    boards_.push_back(std::make_unique<Evr>(
        *this, n, *reinterpret_cast<EvrState *>(base + layout.evr + n * sizeof(EvrState))));
  if (clock.timers() != layout.timers) std::abort();  // the boards made other timers than counted
  if (!fresh) return;
  for (auto &b : boards_) b->power_on();
}

System *System::create(int receivers, const char *name, bool shared) {
  Region *r =
      Region::create(boards_bytes(receivers), static_cast<std::uint32_t>(receivers), name, shared);
  return r ? new System(std::unique_ptr<Region>(r), true) : nullptr;
}

// A private system's waveform ends with it; a shared one's ends with its server.
System::~System() {
  if (!shared()) vcd::stop(*this);
}

Evg &System::evg() { return static_cast<Evg &>(*boards_[0]); }
Evr &System::evr(int n) { return static_cast<Evr &>(*boards_.at(static_cast<std::size_t>(n) + 1)); }

Board *System::board(const std::string &name) {
  for (auto &b : boards_)
    if (b->name() == name) return b.get();
  return nullptr;
}

void System::distribute(std::uint8_t code) {
  link.sent(code);
  for (std::size_t i = 1; i < boards_.size(); ++i) static_cast<Evr &>(*boards_[i]).receive(code);
}

void System::distribute_dbuf(const std::uint8_t *data, std::size_t size) {
  link.sent_dbuf(data, size);
  for (std::size_t i = 1; i < boards_.size(); ++i)
    static_cast<Evr &>(*boards_[i]).dbuf_rx.deliver(data, size);
}

void System::start_wall_clock() {
  // Board time now, as the wall clock's time since board time 0; never 0.
  header().wall_start_ns = wallclock::monotonic_ns() - now() * (1000000000u / TICKS_PER_SECOND) - 1;
}

// One catch-up runs at most kMaxCatchUp ticks of board time. When the boards
// have more to do than the host can keep up with (a counter firing every
// tick, say), board time falls behind the wall clock instead of the model
// lock being held ever longer: the backlog is dropped from the wall clock's
// origin, nothing the boards do is skipped, and the program keeps running.
void System::catch_up() {
  constexpr std::uint64_t kNsPerTick = 1000000000u / TICKS_PER_SECOND;  // 8 ns at 125 MHz
  constexpr std::uint64_t kMaxCatchUp = TICKS_PER_SECOND / 1000;        // 1 ms
  std::uint64_t &start = header().wall_start_ns;
  const std::uint64_t wall = (wallclock::monotonic_ns() - start) / kNsPerTick;
  // A receiving system never runs past what it has heard of its generator.
  const std::uint64_t limit = std::min(now() + kMaxCatchUp, link.bound());
  if (wall > limit) start += (wall - limit) * kNsPerTick;
  clock.run_until(wall > limit ? limit : wall);
  vcd.catch_up(now());  // a waveform's counters follow in steps as small as these
}

void System::repair() {
  clock.repair();
  link.repair();
  vcd.repair();
  evg().state.evan.queue.repair();
  evg().ac.repair();
  for (int n = 0; n < receivers(); ++n) evr(n).state.fifo.queue.repair();
}

}  // namespace zelt::sim
