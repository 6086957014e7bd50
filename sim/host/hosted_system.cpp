#include "host/hosted_system.h"

#include <algorithm>

#include "boards/evr/evr_model.h"
#include "host/tsc_clock.h"
#include "host/vcd/recording.h"
#include "host/wallclock.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace {

SystemMemory memory_of(Region &r) {
  return {r.boards(), static_cast<int>(r.header().receivers), link::Port::TIMERS,
          &r.header().stopped, r.shared()};
}

}  // namespace

HostedSystem::HostedSystem(std::unique_ptr<Region> region, bool fresh)
    : RegionOwner{std::move(region)},
      System(memory_of(*region_), fresh),
      link(*this, header().link),
      vcd(*this, header().vcd),
      web(*this, header().web),
      watchers_(web, vcd),
      observers_(watchers_, link.watch),
      lean_{&header().wall_start_ns,
            &clock,
            &header().trace.on,
            &removed(),
            &header().vcd.on,
            &header().web.watching,
            lean::can_take_out(),
            receivers() + 1,
            {}} {
  attach(link);
  observe(observers_);
  for (int id = 0; id < lean_.boards; ++id) {
    RegisterFile &r = board(id)->regs;
    lean_.board[id] = {r.bytes(0),
                       r.raw_reads(),
                       r.count_bits().data(),
                       r.count_bits().size(),
                       id == 0 ? nullptr : &evr(id - 1).state.fifo,
                       id == 0 ? SeenWhile{} : r.seen_while(layout::evr::FIFOEvent)};
  }
}

HostedSystem *HostedSystem::create(int receivers, const char *name, bool shared) {
  Region *r = Region::create(bytes(receivers), static_cast<std::uint32_t>(receivers), name, shared);
  return r ? new HostedSystem(std::unique_ptr<Region>(r), true) : nullptr;
}

// A private system's waveform ends with it; a shared one's ends with its server.
HostedSystem::~HostedSystem() {
  if (!shared()) vcd::stop(*this);
}

void HostedSystem::start_wall_clock() {
  // Board time now, as the wall clock's time since board time 0; never 0.
  __atomic_store_n(&header().wall_start_ns,
                   wallclock::monotonic_ns() - now() * wallclock::NS_PER_TICK - 1,
                   __ATOMIC_RELAXED);
}

std::uint64_t HostedSystem::wall_ticks() const {
  return (tsc::paired_monotonic_ns() - __atomic_load_n(&header().wall_start_ns, __ATOMIC_RELAXED)) /
         wallclock::NS_PER_TICK;
}

// One catch-up runs at most kMaxCatchUp ticks of board time. When the boards
// have more to do than the host can keep up with (a counter firing every
// tick, say), board time falls behind the wall clock instead of the model
// lock being held ever longer: the backlog is dropped from the wall clock's
// origin, nothing the boards do is skipped, and the program keeps running.
void HostedSystem::catch_up() {
  constexpr std::uint64_t kMaxCatchUp = TICKS_PER_SECOND / 1000;  // 1 ms
  std::uint64_t &start = header().wall_start_ns;
  const std::uint64_t wall = wall_ticks();
  // A receiving system never runs past what it has heard of its generator.
  const std::uint64_t limit = std::min(now() + kMaxCatchUp, link.bound());
  if (wall > limit)
    __atomic_store_n(&start, start + (wall - limit) * wallclock::NS_PER_TICK, __ATOMIC_RELAXED);
  clock.run_until(wall > limit ? limit : wall);
  vcd.catch_up(now());  // a waveform's counters follow in steps as small as these
}

void HostedSystem::repair() {
  System::repair();
  link.repair();
  vcd.repair();
}

}  // namespace zelt::sim
