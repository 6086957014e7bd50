// What the system's memory holds of its link to other hosts, so that every
// process of a shared system sees it: which end of a link the system is,
// the items on their way out (what the generator put on its link, or what
// the receivers send upstream), the items on their way in, each due at its
// tick, and the link's health as the time discipline keeps it. Plain data.
#ifndef ZELT_SIM_LINK_STATE_H
#define ZELT_SIM_LINK_STATE_H

#include <cstdint>

#include "boards/clock.h"

namespace zelt::sim::link {

// What travels on a link, each at a generator tick.
enum Kind : std::uint8_t {
  EVENT = 1,       // an event code (down)
  DBUS = 2,        // the eight DBus levels (down)
  DBUF = 3,        // a data buffer (down), its bytes in a buffer slot
  BACK_EVENT = 4,  // a receiver's back event (up)
  BACK_DBUS = 5,   // a system's back DBus bits (up; coming in, size: its bits before)
};

struct Item {
  std::uint64_t tick;  // on the way out: sent at; on the way in: due at
  std::uint8_t kind;
  std::uint8_t code;   // event code, DBus levels or bits
  std::uint16_t size;  // DBUF: bytes
  std::uint32_t slot;  // DBUF: its buffer slot
};

constexpr std::uint32_t RING = 16384;  // items on their way out, or in
constexpr std::uint32_t DBUF_SLOTS = 8;
constexpr std::uint32_t DBUF_BYTES = 2048;

// A queue of items in tick order; head - tail items, at index % RING.
struct Ring {
  std::uint64_t head, tail;
  Item items[RING];
};

struct DbufSlots {
  std::uint32_t used;  // bit n: slot n holds a buffer on its way
  std::uint32_t pad;
  std::uint8_t bytes[DBUF_SLOTS][DBUF_BYTES];
};

constexpr std::size_t ADDRESS_MAX = 127;

struct State {
  std::uint32_t origin;  // this system's generator serves its link: what it sends goes out
  std::uint32_t remote;  // the generator is remote: its receivers take their link from `from`
  char from[ADDRESS_MAX + 1];
  std::uint64_t delay;  // ticks from the generator's send to the receivers' arrival

  // The receiving end, as the time discipline keeps it (discipline.h).
  std::uint32_t locked;    // heard within its delay: events arrive exactly
  std::uint32_t wall;      // the generator runs with the wall clock
  std::uint64_t epoch;     // the generator's run followed (0: never heard)
  std::uint64_t offset;    // local tick = generator tick + offset (a restarted generator)
  std::uint64_t heard;     // the generator's time heard, as a local tick
  std::uint64_t heard_ns;  // monotonic clock when it was heard
  std::uint64_t seq;       // last message taken
  std::uint64_t total;     // the generator's events accounted for (received + lost)
  std::uint64_t received, lost, late, outages, bad;
  std::uint64_t lost_since_tick, lost_since_unix;  // the current outage's start
  std::uint8_t dbus;                               // the DBus levels as they arrived
  std::uint8_t back_dbus;     // the serving end: back DBus bits of the remote systems
  std::uint8_t dbus_out;      // the serving end: the DBus levels last put on the link
  std::uint8_t dbus_out_put;  // ... once they have been put there
  std::uint8_t pad[4];
  // The serving end: per back DBus bit, the remote systems that drive it
  // high, as their changes fell due.
  std::uint16_t back_high[8];

  // The serving end: what its generator sent, and the events it dropped
  // when the link could not take them.
  std::uint64_t sent, dropped;

  Ring out;  // origin: sent on the link; remote: back items upstream
  Ring in;   // due at their ticks
  DbufSlots out_bufs, in_bufs;
  TimerState arrival;  // the next item of `in` falls due
};

}  // namespace zelt::sim::link

#endif
