/*
 * Queues the boards' changes of level in time order, and works out those that only board time
 * causes. Before a hook queues anything, strobe falls and counter steps due before now go in ahead
 * of it. Levels that hooks report are queued only when they differ from the one last recorded,
 * strobes every time. The earliest derived change is kept in s_.next, which must be refreshed
 * whenever a strobe or counter deadline moves.
 */
#include "host/vcd/recorder.h"

#include <algorithm>
#include <bit>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/system.h"
#include "host/vcd/file.h"

namespace zelt::sim::vcd {

static_assert(MAX_RECEIVERS == zelt::sim::MAX_RECEIVERS);

namespace {

// Output k of a receiver (signal FP_OUT + k): its group and number.
struct Output {
  char group;
  int n;
};
Output output(int k) {
  if (k < EVR_FPOUT_COUNT) return {'F', k};
  k -= EVR_FPOUT_COUNT;
  return k < EVR_UNIVOUT_COUNT ? Output{'U', k} : Output{'T', k - EVR_UNIVOUT_COUNT};
}

std::uint32_t strobe_signal(int k) {
  switch (k) {
    case STROBE_EVG_EVENT: return signal(0, evg_signal::EVENT);
    case STROBE_AC_IN: return signal(0, evg_signal::AC_IN);
    case STROBE_AC_OUT: return signal(0, evg_signal::AC_OUT);
    default: return signal(k - STROBE_EVR_EVENT + 1, evr_signal::EVENT);
  }
}

// The strobes that show event codes; the others are bits.
bool shows_code(int k) { return k != STROBE_AC_IN && k != STROBE_AC_OUT; }

}  // namespace

// The first drain holds back the current tick unless nothing older is queued. It may free one
// entry where two are needed, and then everything is written.
void Recorder::make_room(std::size_t n) {
  file::drain(s_, sys_.now(), true);
  if (QUEUE - (s_.queued - s_.written) < n) file::drain(s_, NEVER);
}

// The comparison comes after catching up, which can alter this signal's recorded level. For an
// output that follows a generator that level is stale until levels_of_followers() has run.
void Recorder::change(std::uint32_t sig, std::uint16_t level) {
  const std::uint64_t now = sys_.now();
  catch_up(now);
  if (s_.level[sig] != level) put(now, sig, level);
}

void Recorder::set(std::uint32_t sig, std::uint16_t level, bool initial) {
  if (initial)
    s_.level[sig] = level;
  else
    change(sig, level);
}

// A strobe shows every time it is struck, and falls back to 0 a tick later
// unless struck again then.
void Recorder::strobe(int k, std::uint32_t sig, std::uint8_t code) {
  const std::uint64_t now = sys_.now();
  catch_up(now);
  put(now, sig, code, shows_code(k) ? CODE : BIT);
  // Struck at tick 10 and again at 11, the fall moves from 11 to 12: catching up to 11 leaves what
  // is due at 11 pending, so it is replaced here. The later pass at 11 finds nothing to drop for
  // this strobe and reschedules.
  s_.strobe_due[k] = now + 1;
  s_.strobe_next = std::min(s_.strobe_next, now + 1);
  schedule();
}

void Recorder::arrived(const Evr &evr, std::uint8_t code) {
  web_.arrived(evr, code);
  if (on()) strobe(STROBE_EVR_EVENT + evr.id() - 1, signal(evr.id(), evr_signal::EVENT), code);
}

void Recorder::strobes_fall(std::uint64_t tick) {
  std::uint64_t next = NEVER;
  for (int k = 0; k < STROBE_EVR_EVENT + sys_.receivers(); ++k) {
    std::uint64_t &due = s_.strobe_due[k];
    if (due == tick) {
      put(tick, strobe_signal(k), 0, shows_code(k) ? CODE : BIT);
      due = 0;
    } else if (due != 0) {
      next = std::min(next, due);
    }
  }
  s_.strobe_next = next;
}

void Recorder::mxc_step(int n, std::uint64_t tick) {
  MxcTrack &m = s_.mxc[n];
  const EvgMxc::Timing c{m.period, m.start};
  const std::uint16_t level = EvgMxc::level(c, tick);
  put(tick, signal(0, evg_signal::MXC + n), level);
  if (m.dbus) put(tick, signal(0, evg_signal::DBUS + n), level);
  m.next = EvgMxc::next_change(c, tick).value_or(NEVER);
}

void Recorder::schedule_mxc() {
  std::uint64_t next = NEVER;
  for (const MxcTrack &m : s_.mxc) next = std::min(next, m.next);
  s_.mxc_next = next;
  schedule();
}

void Recorder::schedule() { s_.next = std::min(s_.strobe_next, s_.mxc_next); }

// Each round handles the earliest pending tick, so strobes and counters interleave in time order.
// Changes due at t itself stay pending, as the caller may still act on that tick.
void Recorder::follow(std::uint64_t t) {
  while (s_.next < t) {
    const std::uint64_t tick = s_.next;
    if (s_.strobe_next == tick) strobes_fall(tick);
    if (s_.mxc_next == tick) {
      for (int n = 0; n < EVG_MXC_COUNT; ++n)
        if (s_.mxc[n].next == tick) mxc_step(n, tick);
      schedule_mxc();
    }
    schedule();
  }
}

// A counter is followed while it is mapped: its firings fire trigger
// events, or its state drives its DBus bit. Otherwise it shows x.
void Recorder::follow_mxc(int n, bool initial) {
  Evg &evg = sys_.evg();
  const std::uint64_t now = sys_.now();
  if (!initial) catch_up(now);
  const EvgMxc::Timing c = evg.mxc.timing(n);
  const bool dbus = n < EVG_DBUS_BITS && evg.dbus.source(n) == EVG_DBUSSOURCE_MXC;
  const bool mapped = dbus || evg.mxc.trigger_map(n) != 0;
  // The deadline starts at NEVER and is set below only for a mapped counter, so an unmapped one is
  // not stepped and stays at X.
  s_.mxc[n] = {c.period, c.start, NEVER, mapped, dbus};
  const bool level = EvgMxc::level(c, now);
  set(signal(0, evg_signal::MXC + n), mapped ? level : X, initial);
  if (dbus) set(signal(0, evg_signal::DBUS + n), level, initial);
  if (mapped) s_.mxc[n].next = EvgMxc::next_change(c, now).value_or(NEVER);
  schedule_mxc();
}

void Recorder::dbus_changed() {
  Evg &evg = sys_.evg();
  for (int b = 0; b < EVG_DBUS_BITS; ++b) {
    // This must come first: it refreshes the dbus flag from the bit's present source. A bit its
    // counter drives gets its level there, the others from the model below.
    follow_mxc(b, false);
    if (!s_.mxc[b].dbus) change(signal(0, evg_signal::DBUS + b), evg.dbus.level(b));
  }
}

// The outputs that carry the generator change with it, at the same tick.
void Recorder::pulse_changed(const Evr &evr, int n) {
  const std::uint16_t level = evr.pulses.level(n);
  const std::uint32_t sig = signal(evr.id(), evr_signal::PULSE + n);
  if (s_.level[sig] == level) return;
  const std::uint64_t now = sys_.now();
  catch_up(now);
  const Outputs &followers = s_.followers[evr.id() - 1][n];
  if (!(followers.bits[0] | followers.bits[1])) return put(now, sig, level);
  // Both entries are reserved at once, so that the reserve(1) inside put() cannot drain the queue
  // between the generator's change and the outputs that belong to it.
  reserve(2);
  put(now, sig, level, PULSE_AND_OUTPUTS);
  s_.queue[s_.queued++ % QUEUE].outputs = followers;
}

// The recorded level of an output that follows a generator is the
// generator's; it is kept apart only from the moment the output's map changes.
void Recorder::levels_of_followers(const Evr &evr) {
  const std::uint32_t outputs = signal(evr.id(), evr_signal::FP_OUT);
  for (int p = 0; p < EVR_PULSE_COUNT; ++p) {
    const std::uint16_t level = s_.level[signal(evr.id(), evr_signal::PULSE + p)];
    // Bit 3 of word 1 is output 64 + 3 = 67. Clearing the lowest set bit each time makes the inner
    // loop run once per follower.
    for (int w = 0; w < 2; ++w)
      for (std::uint64_t bits = s_.followers[evr.id() - 1][p].bits[w]; bits; bits &= bits - 1)
        s_.level[outputs + 64 * w + static_cast<std::uint32_t>(std::countr_zero(bits))] = level;
  }
}

// The old followers must take their generator's level before map_outputs() clears the lists, or
// set() would compare against stale levels.
void Recorder::outputs_changed(const Evr &evr) {
  levels_of_followers(evr);
  map_outputs(evr, false);
}

void Recorder::map_outputs(const Evr &evr, bool initial) {
  Outputs *followers = s_.followers[evr.id() - 1];
  std::fill(followers, followers + EVR_PULSE_COUNT, Outputs{});
  for (int k = 0; k < evr_signal::OUTPUTS; ++k) {
    const Output o = output(k);
    const int p = evr.pulses.carried(o.group, o.n);
    if (p >= 0) followers[p].bits[k / 64] |= std::uint64_t{1} << (k % 64);
    set(signal(evr.id(), evr_signal::FP_OUT + k),
        static_cast<std::uint16_t>(evr.pulses.output_level(o.group, o.n)), initial);
  }
}

void Recorder::irq_changed(const Evr &evr) {
  change(signal(evr.id(), evr_signal::IRQ), evr.interrupt_request());
}

void Recorder::input_changed(const Board &board, char group, int n, bool level) {
  if (board.id() == 0 && group == EvgUnivIn::GROUP && n < EvgUnivIn::COUNT)
    change(signal(0, evg_signal::UNIV_IN + n), level);
  if (board.id() > 0 && group == EvrFpIn::GROUP && n < EvrFpIn::COUNT)
    change(signal(board.id(), evr_signal::FP_IN + n), level);
  // The DBus is looked at again after any input change, even of an input without a signal here;
  // unchanged bits queue nothing.
  dbus_changed();
}

void Recorder::sample(bool initial) {
  Evg &evg = sys_.evg();
  if (initial) {
    std::fill(std::begin(s_.level), std::end(s_.level), UNSET);
    std::fill(std::begin(s_.strobe_due), std::end(s_.strobe_due), 0);
    s_.strobe_next = NEVER;
    for (int k = 0; k < STROBE_EVR_EVENT + sys_.receivers(); ++k) s_.level[strobe_signal(k)] = 0;
  }
  set(signal(0, evg_signal::SEQ_RUN), evg.seq0.running(), initial);
  set(signal(0, evg_signal::SEQ_RUN + 1), evg.seq1.running(), initial);
  for (int n = 0; n < EVG_MXC_COUNT; ++n) follow_mxc(n, initial);
  for (int b = 0; b < EVG_DBUS_BITS; ++b)
    if (!s_.mxc[b].dbus) set(signal(0, evg_signal::DBUS + b), evg.dbus.level(b), initial);
  for (int n = 0; n < EvgUnivIn::COUNT; ++n)
    set(signal(0, evg_signal::UNIV_IN + n), evg.input(EvgUnivIn::GROUP, n), initial);
  for (int r = 0; r < sys_.receivers(); ++r) {
    const Evr &evr = sys_.evr(r);
    if (!initial) levels_of_followers(evr);  // as recorded, before the generators change
    // These changes are queued without an Outputs entry, so no output moves with them;
    // map_outputs() then queues each output that differs by itself.
    for (int n = 0; n < EvrPulses::COUNT; ++n)
      set(signal(evr.id(), evr_signal::PULSE + n), evr.pulses.level(n), initial);
    map_outputs(evr, initial);
    for (int n = 0; n < EvrFpIn::COUNT; ++n)
      set(signal(evr.id(), evr_signal::FP_IN + n), evr.input(EvrFpIn::GROUP, n), initial);
    set(signal(evr.id(), evr_signal::IRQ), evr.interrupt_request(), initial);
  }
}

// A queue left inconsistent is dropped: its entries cannot be told apart.
void Recorder::repair() {
  // The subtraction is unsigned, so a written count ahead of queued wraps to a huge value and is
  // caught too.
  if (s_.queued - s_.written > QUEUE) s_.written = s_.queued;
}

}  // namespace zelt::sim::vcd
