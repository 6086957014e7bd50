// The model's side of a waveform recording: the boards call it where their
// signals change, and it queues each change of level, at its tick, in the
// system's memory. Signals that follow from board time (an MXC counter's
// state, a strobe falling back to 0 a tick after it was shown) get their
// changes worked out when time has passed them, in time order with the
// others, and only while they are followed. Everything runs with the model
// lock held; every hook costs one test while nothing is recorded.
#ifndef ZELT_SIM_VCD_RECORDER_H
#define ZELT_SIM_VCD_RECORDER_H

#include <cstdint>

#include "host/vcd/state.h"
#include "host/web/tap.h"

namespace zelt::sim {

class System;
class Board;
class Evr;

namespace vcd {

class Recorder {
 public:
  Recorder(System &sys, State &state) : sys_(sys), s_(state), web_(sys) {}
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  bool on() const { return s_.on != 0; }
  State &state() const { return s_; }

  // The generator sent a code; a receiver's code arrived.
  void sent(std::uint8_t code) {
    web_.sent(code);
    if (on()) strobe(STROBE_EVG_EVENT, signal(0, evg_signal::EVENT), code);
  }
  void arrived(const Evr &evr, std::uint8_t code);
  // Pulse generator n's OUTSTATE may have changed; an output map was written.
  void pulse(const Evr &evr, int n) {
    web_.pulse(evr, n);
    if (on()) pulse_changed(evr, n);
  }
  void outputs(const Evr &evr) {
    if (on()) outputs_changed(evr);
  }
  void irq(const Evr &evr) {
    web_.irq(evr);
    if (on()) irq_changed(evr);
  }
  void input(const Board &board, char group, int n, bool level) {
    if (on()) input_changed(board, group, n, level);
  }
  void seq_run(int ram, bool running) {
    if (on()) change(signal(0, evg_signal::SEQ_RUN + ram), running);
  }
  // MXC counter n restarted, or its trigger map was written.
  void mxc(int n) {
    if (on()) follow_mxc(n, false);
  }
  // A DBus source may have changed: the map, an input, what is received.
  void dbus() {
    if (on()) dbus_changed();
  }
  void ac_in() {
    if (on()) strobe(STROBE_AC_IN, signal(0, evg_signal::AC_IN), 1);
  }
  void ac_out() {
    if (on()) strobe(STROBE_AC_OUT, signal(0, evg_signal::AC_OUT), 1);
  }

  // Registers were stored without their behaviour: anything may differ.
  void poked() {
    if (on()) sample(false);
  }

  // Every signal's level now: the levels a recording starts from
  // (initial), or changes queued for those that differ from the recorded.
  void sample(bool initial);
  // Queues the changes that follow from time before tick t.
  void catch_up(std::uint64_t t) {
    if (on() && s_.next < t) follow(t);
  }
  // After a process died holding the lock.
  void repair();

 private:
  void follow(std::uint64_t t);
  void change(std::uint32_t sig, std::uint16_t level);
  // Room for n more entries in the queue, written out to the file if need be.
  void reserve(std::size_t n) {
    if (QUEUE - (s_.queued - s_.written) < n) make_room(n);
  }
  void make_room(std::size_t n);
  void put(std::uint64_t tick, std::uint32_t sig, std::uint16_t level, Kind kind = BIT) {
    reserve(1);
    s_.level[sig] = level;
    s_.queue[s_.queued++ % QUEUE].change = {tick, sig, level, kind, 0};
  }
  void strobe(int k, std::uint32_t sig, std::uint8_t code);
  void pulse_changed(const Evr &evr, int n);
  void outputs_changed(const Evr &evr);
  void map_outputs(const Evr &evr, bool initial);
  void levels_of_followers(const Evr &evr);
  void irq_changed(const Evr &evr);
  void input_changed(const Board &board, char group, int n, bool level);
  void follow_mxc(int n, bool initial);
  void dbus_changed();
  void strobes_fall(std::uint64_t tick);
  void mxc_step(int n, std::uint64_t tick);
  void schedule();
  void schedule_mxc();
  void set(std::uint32_t sig, std::uint16_t level, bool initial);

  System &sys_;
  State &s_;
  web::Tap web_;  // the web view sees the same changes
};

}  // namespace vcd
}  // namespace zelt::sim

#endif
