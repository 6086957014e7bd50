/*
 * Carries items between the boards and other hosts through two rings, each with its own slots for
 * data buffers. The boards' signals are stamped with the current tick and put in the out ring,
 * which take empties. Items heard enter the in ring through arrive, in tick order, and a timer set
 * for the earliest runs deliver, which hands them to the boards. Rings and slots live in State,
 * and repair makes them agree again.
 */
#include "host/link/port.h"

#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <string>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "host/hosted_system.h"

namespace zelt::sim::link {

namespace {

// head and tail count on past RING, and only at() reduces them to an index, so a full ring and an
// empty one differ.
std::size_t count(const Ring &r) { return static_cast<std::size_t>(r.head - r.tail); }
Item &at(Ring &r, std::uint64_t i) { return r.items[i % RING]; }

// A free buffer slot, taken; -1 when every slot holds a buffer on its way.
int take_slot(DbufSlots &s) {
  for (std::uint32_t n = 0; n < DBUF_SLOTS; ++n)
    if (!(s.used >> n & 1)) {
      // Bit n of used is set while slot n is taken, so DBUF_SLOTS can be at most 32.
      s.used |= 1u << n;
      return static_cast<int>(n);
    }
  return -1;
}

// An item into a ring, with its buffer's bytes in a slot; false when full.
bool put(Ring &r, DbufSlots &s, Item item, const std::uint8_t *data) {
  if (count(r) == RING) return false;
  if (item.kind == DBUF) {
    const int slot = take_slot(s);
    if (slot < 0) return false;
    item.slot = static_cast<std::uint32_t>(slot);
    // The size must be at most DBUF_BYTES here; sent_dbuf and decode check it beforehand.
    std::memcpy(s.bytes[slot], data, item.size);
  }
  at(r, r.head++) = item;
  return true;
}

}  // namespace

Port::Port(HostedSystem &sys, State &st)
    : state(st), sys_(sys), timer_(sys.clock, st.arrival, [this] { deliver(); }) {}

bool Port::push_out(Item item, const std::uint8_t *data) {
  return put(state.out, state.out_bufs, item, data);
}

void Port::sent(std::uint8_t code) {
  if (!state.origin) return;
  ++state.sent;
  if (!push_out({sys_.now(), EVENT, code, 0, 0}, nullptr)) ++state.dropped;
}

void Port::put_dbus() {
  if (!state.origin) return;
  std::uint8_t levels = 0;
  for (int b = 0; b < EvgDbus::BITS; ++b)
    levels |= static_cast<std::uint8_t>(sys_.evg().dbus.level(b) << b);
  // dbus_out_put tells "nothing put yet" from levels of 0, so the first levels go out even when
  // all are low. After a failed put both fields stay as they were, and the next call tries again.
  if (state.dbus_out_put && levels == state.dbus_out) return;
  if (!push_out({sys_.now(), DBUS, levels, 0, 0}, nullptr)) return;
  state.dbus_out = levels;
  state.dbus_out_put = 1;
}

void Port::sent_dbuf(const std::uint8_t *data, std::size_t size) {
  if (!state.origin || size > DBUF_BYTES) return;
  push_out({sys_.now(), DBUF, 0, static_cast<std::uint16_t>(size), 0}, data);
}

void Port::back_event(std::uint8_t code) {
  push_out({sys_.now(), BACK_EVENT, code, 0, 0}, nullptr);
}

void Port::say_remote() const {
  const std::string line = "zelt-sim: the generator of system '" + std::string(sys_.header().name) +
                           "' is remote, its receivers take their link from " +
                           std::string(state.from) + ": evg0 does not open here\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

std::uint64_t Port::bound() const {
  if (!state.remote || !state.locked) return UNBOUNDED;
  // An event not yet heard was sent at heard or later: with heard 1000 and delay 50 it is due at
  // 1050 at the earliest, so time may run to 1049.
  return state.heard + state.delay - 1;
}

// Ticks 5 and 9 followed by 7 end up as 5, 7, 9; equal ticks keep their order of arrival. The
// timer is set each time because the new item may be the earliest.
bool Port::arrive(Item item, const std::uint8_t *data) {
  Ring &r = state.in;
  if (!put(r, state.in_bufs, item, data)) return false;
  // In tick order: an item of another sender may fall due before the last.
  for (std::uint64_t i = r.head - 1; i > r.tail && at(r, i - 1).tick > at(r, i).tick; --i)
    std::swap(at(r, i - 1), at(r, i));
  sys_.clock.schedule(timer_, at(r, r.tail).tick);
  return true;
}

std::size_t Port::take(std::size_t max,
                       const std::function<void(const Item &, const std::uint8_t *)> &f) {
  std::size_t n = 0;
  for (Ring &r = state.out; n < max && r.tail != r.head; ++n) {
    const Item item = at(r, r.tail++);
    const bool buf = item.kind == DBUF;
    f(item, buf ? state.out_bufs.bytes[item.slot] : nullptr);
    // Freed only after f returns, so f must copy any bytes it wants to keep.
    if (buf) state.out_bufs.used &= ~(1u << item.slot);
  }
  return n;
}

void Port::repair() {
  for (auto [r, s] :
       {std::pair{&state.out, &state.out_bufs}, std::pair{&state.in, &state.in_bufs}}) {
    if (r->head - r->tail > RING) r->tail = r->head - RING;
    // Rebuilt from the items still waiting, which frees a slot that was taken without its item
    // reaching the ring.
    s->used = 0;
    for (std::uint64_t i = r->tail; i != r->head; ++i)
      if (at(*r, i).kind == DBUF && at(*r, i).slot < DBUF_SLOTS) s->used |= 1u << at(*r, i).slot;
  }
}

// Taken at once when no more can wait: late rather than lost, so that the
// counts stay true.
void Port::back_dbus_due(std::uint8_t was, std::uint8_t bits, std::uint64_t due) {
  if (was != bits && !arrive({std::max(due, sys_.now()), BACK_DBUS, bits, was, 0}))
    back_dbus_changed(was, bits);
}

// The bits one remote system drives changed: each counts the systems that
// drive it high, so that the others' stay as they are.
void Port::back_dbus_changed(std::uint8_t was, std::uint8_t bits) {
  std::uint8_t high = 0;
  for (int b = 0; b < EvgDbus::BITS; ++b) {
    // With two systems driving a bit n is 2, and when one lets go it is 1 and the bit stays high.
    // The test for n > 0 keeps the count from wrapping.
    std::uint16_t &n = state.back_high[b];
    if ((bits >> b & 1) && !(was >> b & 1)) ++n;
    if (!(bits >> b & 1) && (was >> b & 1) && n > 0) --n;
    if (n > 0) high |= static_cast<std::uint8_t>(1u << b);
  }
  if (high == state.back_dbus) return;
  state.back_dbus = high;
  sys_.notify(&Observer::dbus);
}

void Port::deliver() {
  Ring &r = state.in;
  while (r.tail != r.head && at(r, r.tail).tick <= sys_.now()) {
    const Item item = at(r, r.tail++);
    switch (item.kind) {
      case EVENT:
        ++state.received;
        sys_.distribute(item.code);
        break;
      case DBUS: state.dbus = item.code; break;
      case DBUF:
        sys_.distribute_dbuf(state.in_bufs.bytes[item.slot], item.size);
        // Held until the boards have the bytes, so that no new arrival overwrites them.
        state.in_bufs.used &= ~(1u << item.slot);
        break;
      case BACK_EVENT: sys_.evg().upstream.event(item.code); break;
      case BACK_DBUS: back_dbus_changed(static_cast<std::uint8_t>(item.size), item.code); break;
      default: break;
    }
  }
  if (r.tail != r.head) sys_.clock.schedule(timer_, at(r, r.tail).tick);
}

}  // namespace zelt::sim::link
