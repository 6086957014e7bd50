/*
 * Applies each message from the generator's server to the receiving system: its items become
 * arrivals, gaps in its event count become losses, and its time moves board time. take does this,
 * shifting the generator's ticks by a whole-second offset and the delay. check measures the
 * silence since the last new message and calls lose, which take also calls when the epoch changes.
 * They share the link's State, and lose acts only while it is locked.
 */
#include "host/link/discipline.h"

#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "boards/evr/evr_model.h"
#include "erbits.h"
#include "host/hosted_system.h"
#include "zelt_sim.h"

namespace zelt::sim::link {

namespace {

// Board time that has run on to `now` follows a generator at `time` from
// the next whole second of difference on.
std::uint64_t offset_for(std::uint64_t now, std::uint64_t time) {
  if (time >= now) return 0;
  // Rounded up to whole seconds, so that time plus offset is never behind now: 2.3 seconds of
  // difference give 3, exactly 2 give 2.
  return (now - time + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND * TICKS_PER_SECOND;
}

}  // namespace

void take(HostedSystem &sys, const Message &m, std::uint64_t ns) {
  State &s = sys.link.state;
  if (m.epoch != s.epoch) {
    if (s.locked) lose(sys);  // another run of the generator: the one followed is gone
    s.offset = offset_for(sys.now(), m.time);
    s.epoch = m.epoch;
    // One less than this message's number, so that it passes the test for repeats below; starting
    // from its total keeps events sent before it out of the lost count.
    s.seq = m.seq - 1;
    s.total = m.total;
    s.heard = 0;
  }
  if (m.seq <= s.seq) return;  // heard already
  // With 10 events before the last message and 3 in it, s.total is 13; a message that now says 15
  // shows 2 lost.
  if (m.total > s.total) s.lost += m.total - s.total;
  s.seq = m.seq;
  s.total = m.total + m.events();
  const std::uint64_t now = sys.now();
  for (const Item &i : m.items) {
    const std::uint64_t due = i.tick + s.offset + s.delay;
    if (due < now) {
      s.late += i.kind != DBUS;  // events and data buffers; a late level is only old news
      continue;
    }
    if (!sys.link.arrive({due, i.kind, i.code, i.size, 0},
                         i.kind == DBUF ? m.bytes.data() + i.slot : nullptr))
      s.lost += i.kind == EVENT;
  }
  s.heard = std::max(s.heard, m.time + s.offset);
  s.heard_ns = ns;
  s.wall = m.wall;
  s.locked = 1;
  if (m.wall) {
    // Board time runs on from the time heard, with the wall clock.
    const std::uint64_t start = ns - s.heard * NS_PER_TICK - 1;
    // 0 in wall_start_ns means no wall clock, so a computed 0 becomes 1.
    sys.header().wall_start_ns = start != 0 ? start : 1;
  } else {
    sys.header().wall_start_ns = 0;
    sys.clock.run_until(s.heard);
  }
}

void check(HostedSystem &sys, std::uint64_t ns) {
  const State &s = sys.link.state;
  if (!s.locked) return;
  const std::uint64_t limit = s.wall ? s.delay * NS_PER_TICK : MANUAL_SILENCE_NS;
  if (ns - s.heard_ns > limit) lose(sys);
}

void lose(HostedSystem &sys) {
  State &s = sys.link.state;
  if (!s.locked) return;
  s.locked = 0;
  ++s.outages;
  s.lost_since_tick = sys.now();
  s.lost_since_unix = static_cast<std::uint64_t>(::time(nullptr));
  for (int n = 0; n < sys.receivers(); ++n) sys.evr(n).raise_flags(EVR_IRQFLAG_VIO);
  sys.interrupts_changed();
}

std::uint64_t upstream_due(const HostedSystem &sys, std::uint64_t tick) {
  const State &s = sys.link.state;
  return tick - s.offset + s.delay;
}

std::string describe(const HostedSystem &sys) {
  const State &s = sys.link.state;
  char line[512];
  std::string out;
  std::snprintf(line, sizeof line, "link: from %s, delay %" PRIu64 " ticks, ", s.from, s.delay);
  out += line;
  if (s.locked) {
    out += "locked\n";
  } else if (s.epoch == 0) {
    out += "waiting for the generator\n";
  } else {
    const time_t when = static_cast<time_t>(s.lost_since_unix);
    tm t{};
    gmtime_r(&when, &t);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &t);
    std::snprintf(line, sizeof line, "lost since tick %" PRIu64 " (%s)\n", s.lost_since_tick, date);
    out += line;
  }
  // std::min gives a time heard of 0, not a huge wrapped number, when heard is below the offset.
  std::snprintf(line, sizeof line,
                "  generator time heard %" PRIu64 " (offset %" PRIu64 "), %s; events %" PRIu64
                " received, %" PRIu64 " lost, %" PRIu64 " late; %" PRIu64 " outages; %" PRIu64
                " bad messages; dbus 0x%02x\n",
                s.heard - std::min(s.heard, s.offset), s.offset,
                s.wall ? "wall-clock time" : "manual time", s.received, s.lost, s.late, s.outages,
                s.bad, s.dbus);
  out += line;
  return out;
}

}  // namespace zelt::sim::link
