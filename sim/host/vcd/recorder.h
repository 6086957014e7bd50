// The model's side of a waveform recording: an observer of the boards that
// queues each change of level, at its tick, in the system's memory. Signals that follow from board
// time (an MXC counter's state, a strobe falling back to 0 a tick after it was shown) get their
// changes worked out when time has passed them, in time order with the
// others, and only while they are followed. Everything runs with the model
// lock held; every hook costs one test while nothing is recorded.
#ifndef ZELT_SIM_VCD_RECORDER_H
#define ZELT_SIM_VCD_RECORDER_H

#include <cstdint>

#include "boards/observer.h"
#include "host/vcd/state.h"

namespace zelt::sim {

class System;
class Board;
class Evr;

namespace vcd {

class Recorder final : public Observer {
 public:
  Recorder(System &sys, State &state) : sys_(sys), s_(state) {}
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  bool on() const { return s_.on != 0; }
  State &state() const { return s_; }

  bool follows_all() const override { return on(); }

  void sent(std::uint8_t code) override {
    if (on()) strobe(STROBE_EVG_EVENT, signal(0, evg_signal::EVENT), code);
  }
  void arrived(const Evr &evr, std::uint8_t code) override;
  void pulse(const Evr &evr, int n) override {
    if (on()) pulse_changed(evr, n);
  }
  void outputs(const Evr &evr) override {
    if (on()) outputs_changed(evr);
  }
  void irq(const Evr &evr) override {
    if (on()) irq_changed(evr);
  }
  void input(const Board &board, char group, int n, bool level) override {
    if (on()) input_changed(board, group, n, level);
  }
  void seq_run(int ram, bool running) override {
    if (on()) change(signal(0, evg_signal::SEQ_RUN + ram), running);
  }
  void mxc(int n) override {
    if (on()) follow_mxc(n, false);
  }
  void dbus() override {
    if (on()) dbus_changed();
  }
  void ac_in() override {
    if (on()) strobe(STROBE_AC_IN, signal(0, evg_signal::AC_IN), 1);
  }
  void ac_out() override {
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
};

}  // namespace vcd
}  // namespace zelt::sim

#endif
