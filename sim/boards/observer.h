// What the boards tell those who watch them (a waveform recording, a web
// view): each change of a signal, right after it happened, with the model
// lock held. The system calls every observer registered with it; a hook an
// observer does not override does nothing.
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

}  // namespace zelt::sim

#endif
