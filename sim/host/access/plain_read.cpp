#include "host/access/plain_read.h"

#include <atomic>

#include "boards/part_lock.h"
#include "host/access/lean_read.h"
#include "host/hosted_system.h"
#include "host/lock.h"
#include "host/systems.h"
#include "host/trace.h"

namespace zelt::sim::plain {

namespace {

// Whether something watches the boards' signals, and would see this part's
// read: its reader goes to the model then (part_read). (The flags change
// under the model lock, and whoever sets them waits for the part's
// readers; what decides whether they would see it is stored under the
// part's lock.)
bool seen(const RegionHeader &h, const Board &b, std::uint32_t off) {
  return (__atomic_load_n(&h.vcd.on, __ATOMIC_RELAXED) ||
          __atomic_load_n(&h.web.watching, __ATOMIC_RELAXED)) &&
         b.regs.seen_by_watchers(off);
}

// With the wall clock, what falls due by now runs before an access returns:
// the model takes the read then. The counter's estimate answers first, as
// for the lean read; near an action, the clock.
bool nothing_due(HostedSystem &sys) {
  return lean::nothing_due(sys.lean_view(), tsc::published, [] { return tsc::counts(); }) ||
         sys.clock.next_due() > sys.wall_ticks();
}

// A read that is one part's alone (its FIFO, say): a visit of that part,
// under its lock, unless watchers of the boards' signals would see it (what
// the part changes is then theirs to see, in the model: whoever starts
// watching waits for the part's readers, host/lock.h). Recorded under the
// lock, in the order the part's readers take it.
bool part_read(HostedSystem &sys, Board &b, std::uint32_t off, unsigned width,
               std::uint32_t &value) {
  PartVisit visit;
  const RegisterFile::Guard g = b.regs.guard_of(off);
  PartLock held(*g.lock, g.holds);
  const bool kept = tracing::records.kept;
  std::size_t at = tracing::NO_RECORD;
  if (seen(sys.header(), b, off) || (kept && !tracing::begin_claim(at))) return false;
  value = b.regs.bus_read_guarded(off, width);
  if (at != tracing::NO_RECORD) tracing::fill(at, b.id(), off, width, Dir::Read, value);
  if (kept) tracing::end_claim();
  return true;
}

}  // namespace

bool read(int board, std::uint32_t off, unsigned width, std::uint32_t &value) {
  HostedSystem *sys = current_system();
  Board *b = sys ? sys->board(board) : nullptr;
  if (!b || !tracing::kept_in_memory_only() || !nothing_due(*sys)) return false;
  if (b->regs.part_read(off)) return part_read(*sys, *b, off, width, value);
  if (!b->regs.plain_read(off)) return false;
  if (!tracing::records.kept) {
    value = b->regs.bus_read(off, width);
    return true;
  }
  const std::uint64_t before = visits();
  std::size_t at;
  if (before & VISITS_UNDER_WAY || !tracing::begin_claim(at)) return false;
  value = b->regs.bus_read(off, width);
  std::atomic_thread_fence(std::memory_order_acquire);
  const bool placed = visits() == before;
  if (placed && at != tracing::NO_RECORD) tracing::fill(at, board, off, width, Dir::Read, value);
  tracing::end_claim();
  return placed;
}

}  // namespace zelt::sim::plain
