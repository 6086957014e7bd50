// The receiver's interrupt flags and their enables. IrqFlag bits are set by
// the board and cleared by writing 1; IrqEnable bit 31 is the master enable
// (mirrored in IrqFlag's IRQEN) and bits 5..0 enable the IrqFlag bits of the
// same position. The request is up while the master enable is set and an
// enabled flag is set.
#ifndef ZELT_SIM_EVR_IRQ_H
#define ZELT_SIM_EVR_IRQ_H

#include <cstdint>

#include "erbits.h"

namespace zelt::sim {

class Evr;

class EvrIrq {
 public:
  // The IrqEnable bits that enable a flag: each at its flag's position.
  static constexpr std::uint32_t SOURCES = EVR_IRQENABLE_DBUF | EVR_IRQENABLE_PULSE |
                                           EVR_IRQENABLE_EVENT | EVR_IRQENABLE_HB |
                                           EVR_IRQENABLE_FF | EVR_IRQENABLE_VIO;

  // The enables with which EVENT raises a request.
  static constexpr std::uint32_t EVENT_REQUESTS = EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT;

  explicit EvrIrq(Evr &evr);

  void raise(std::uint32_t bits);
  // EVENT, which shows whether the FIFO holds an event, rose or fell. A
  // fall never raises a request (only watchers are told of it), and while
  // EVENT's request is off neither changes any request: nobody is told.
  void event_rose();
  void event_fell();
  // Pulse generator n became active: PULSE, if PulseIrqMap selects it.
  void pulse_started(int n);
  bool request() const;
  // IrqFlag as the board shows it, EVENT included.
  std::uint32_t flags() const;

 private:
  void changed();               // the flags or enables changed: the request and its trace follow
  void watchers_told();         // the request may have changed: the watchers look
  bool event_requests() const;  // EVENT's request is enabled
  std::uint32_t event() const;  // EVENT as the FIFO's size shows it (by the model)
  void set_flags(std::uint32_t flags);
  Evr &evr_;
};

}  // namespace zelt::sim

#endif
