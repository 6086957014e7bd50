#include "boards/evr/evr_irq.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

static_assert(EvrIrq::SOURCES == (EVR_IRQFLAG_DBUF | EVR_IRQFLAG_PULSE | EVR_IRQFLAG_EVENT |
                                  EVR_IRQFLAG_HB | EVR_IRQFLAG_FF | EVR_IRQFLAG_VIO));

EvrIrq::EvrIrq(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  // EVENT follows the FIFO (it is never held in the word: a read shows it
  // from the readers' count and the record it points at, without any
  // lock), IRQEN the master enable.
  const EvrFifo::State &fifo = evr.state.fifo;
  r.show_while_filled(off::IrqFlag, EVR_IRQFLAG_EVENT, fifo.taken, &fifo.ring[0].seq,
                      sizeof(EvrFifo::Record) / sizeof(std::uint32_t), EvrFifo::SLOTS);
  r.on_write(off::IrqFlag,
             [this](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { changed(); });
  r.on_write(
      off::IrqEnable, [this, &r](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
        r.put_bits(off::IrqFlag, EVR_IRQFLAG_IRQEN, r.get32(off::IrqEnable) & EVR_IRQENABLE_IRQEN);
        changed();
      });
}

bool EvrIrq::event_requests() const {
  return (evr_.regs.get32(off::IrqEnable) & EVENT_REQUESTS) == EVENT_REQUESTS;
}

void EvrIrq::event_rose() {
  if (event_requests()) changed();
}

// A FIFO's reader may call it without the model lock only while nobody
// watches, or while EVENT's request is off (the FIFO's read is seen by
// watchers only then, and IrqEnable is stored under the FIFO's lock).
void EvrIrq::event_fell() {
  if (event_requests()) watchers_told();
}

void EvrIrq::changed() {
  evr_.sys.interrupts_changed();
  watchers_told();
}

void EvrIrq::watchers_told() { evr_.sys.notify(&Observer::irq, evr_); }

void EvrIrq::set_flags(std::uint32_t flags) {
  evr_.regs.set32(off::IrqFlag, flags);
  changed();
}

void EvrIrq::raise(std::uint32_t bits) {
  const std::uint32_t flags = evr_.regs.get32(off::IrqFlag);
  const std::uint32_t settable = bits & SOURCES & ~EVR_IRQFLAG_EVENT;
  if ((flags | settable) != flags) set_flags(flags | settable);
}

std::uint32_t EvrIrq::event() const { return evr_.fifo.size() ? EVR_IRQFLAG_EVENT : 0; }

std::uint32_t EvrIrq::flags() const { return evr_.regs.get32(off::IrqFlag) | event(); }

void EvrIrq::pulse_started(int n) {
  if (evr_.regs.get32(off::PulseIrqMap) >> n & 1) raise(EVR_IRQFLAG_PULSE);
}

bool EvrIrq::request() const {
  const std::uint32_t en = evr_.regs.get32(off::IrqEnable);
  return (en & EVR_IRQENABLE_IRQEN) && (flags() & en & SOURCES);
}

}  // namespace zelt::sim
