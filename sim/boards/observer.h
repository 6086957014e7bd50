// What the boards tell those who watch them (a waveform recording, a web
// view): each change of a signal, right after it happened, with the model
// lock held. The system tells the one observer attached to it; a hook an
// observer does not override does nothing. Several observers attach as a
// Pair, which tells each in turn with no indirect call of its own.
#ifndef ZELT_SIM_OBSERVER_H
#define ZELT_SIM_OBSERVER_H

#include <cstdint>

namespace zelt::sim {

class Board;
class Evr;

class Observer {
 public:
  virtual ~Observer() = default;

  // It follows every signal now (a waveform is recorded): sources that rest
  // while nothing uses them (the AC input's mains) run for it.
  virtual bool follows_all() const { return false; }

  // The generator sent a code; a code arrived at a receiver (from the link
  // or an FP input).
  virtual void sent(std::uint8_t) {}
  virtual void arrived(const Evr &, std::uint8_t) {}
  // Pulse generator n's OUTSTATE may have changed; an output map was written.
  virtual void pulse(const Evr &, int) {}
  virtual void outputs(const Evr &) {}
  // A receiver's interrupt request may have changed.
  virtual void irq(const Evr &) {}
  // An input of a board was driven to a new level (group 'F', 'U', 'T').
  virtual void input(const Board &, char, int, bool) {}
  // A sequence RAM started or stopped.
  virtual void seq_run(int, bool) {}
  // MXC counter n restarted, or its trigger map was written.
  virtual void mxc(int) {}
  // A DBus source may have changed: the map, an input, what is received.
  virtual void dbus() {}
  // A mains pulse at the AC input; a pulse through divider, sync and delay.
  virtual void ac_in() {}
  virtual void ac_out() {}
};

// Two observers (final classes, so that their hooks are called directly),
// told in turn: first, then second.
template <class First, class Second>
class Pair final : public Observer {
 public:
  Pair(First &first, Second &second) : a_(first), b_(second) {}

  bool follows_all() const override { return a_.follows_all() || b_.follows_all(); }
  void sent(std::uint8_t code) override {
    a_.sent(code);
    b_.sent(code);
  }
  void arrived(const Evr &r, std::uint8_t code) override {
    a_.arrived(r, code);
    b_.arrived(r, code);
  }
  void pulse(const Evr &r, int n) override {
    a_.pulse(r, n);
    b_.pulse(r, n);
  }
  void outputs(const Evr &r) override {
    a_.outputs(r);
    b_.outputs(r);
  }
  void irq(const Evr &r) override {
    a_.irq(r);
    b_.irq(r);
  }
  void input(const Board &b, char group, int n, bool level) override {
    a_.input(b, group, n, level);
    b_.input(b, group, n, level);
  }
  void seq_run(int ram, bool running) override {
    a_.seq_run(ram, running);
    b_.seq_run(ram, running);
  }
  void mxc(int n) override {
    a_.mxc(n);
    b_.mxc(n);
  }
  void dbus() override {
    a_.dbus();
    b_.dbus();
  }
  void ac_in() override {
    a_.ac_in();
    b_.ac_in();
  }
  void ac_out() override {
    a_.ac_out();
    b_.ac_out();
  }

 private:
  First &a_;
  Second &b_;
};

}  // namespace zelt::sim

#endif
