#include "boards/system.h"

#include <time.h>

#include <cstdlib>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "host/trace.h"
#include "host/wallclock.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace {

System *the_system = nullptr;

std::uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

constexpr int kMaxReceivers = 64;

int receivers_from_env() {
  const char *s = std::getenv("ZELT_SIM_RECEIVERS");
  if (!s || !*s) return 1;
  char *end = nullptr;
  const long n = std::strtol(s, &end, 10);
  return (*end == '\0' && n >= 1 && n <= kMaxReceivers) ? static_cast<int>(n) : 1;
}

}  // namespace

System::System(int receivers, bool wall_clock) {
  boards_.push_back(std::make_unique<Evg>(*this));
  for (int n = 0; n < receivers; ++n) boards_.push_back(std::make_unique<Evr>(*this, n));
  if (wall_clock) wall_start_ns_ = monotonic_ns() - 1;  // never 0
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
  for (std::size_t i = 1; i < boards_.size(); ++i) static_cast<Evr &>(*boards_[i]).receive(code);
}

void System::distribute_dbuf(const std::uint8_t *data, std::size_t size) {
  for (std::size_t i = 1; i < boards_.size(); ++i)
    static_cast<Evr &>(*boards_[i]).dbuf_rx.deliver(data, size);
}

// One catch-up runs at most kMaxCatchUp ticks of board time. When the boards
// have more to do than the host can keep up with (a counter firing every
// tick, say), board time falls behind the wall clock instead of the model
// lock being held ever longer: the backlog is dropped from the wall clock's
// origin, nothing the boards do is skipped, and the program keeps running.
void System::catch_up() {
  constexpr std::uint64_t kNsPerTick = 1000000000u / TICKS_PER_SECOND;  // 8 ns at 125 MHz
  constexpr std::uint64_t kMaxCatchUp = TICKS_PER_SECOND / 1000;        // 1 ms
  const std::uint64_t wall = (monotonic_ns() - wall_start_ns_) / kNsPerTick;
  const std::uint64_t limit = now() + kMaxCatchUp;
  if (wall > limit) wall_start_ns_ += (wall - limit) * kNsPerTick;
  clock.run_until(wall > limit ? limit : wall);
}

System *current_system() { return the_system; }

void set_current_system(System *s) {
  delete the_system;
  the_system = s;
}

System &system_for_open() {
  if (!the_system) {
    if (const char *path = std::getenv("ZELT_SIM_TRACE"); path && *path) tracing::open_file(path);
    // Nobody reads the trace from memory in a program that did not ask
    // for the simulation API; do not let it grow.
    tracing::set_memory(false);
    the_system = new System(receivers_from_env(), true);
    wallclock::start();
  }
  return *the_system;
}

}  // namespace zelt::sim
