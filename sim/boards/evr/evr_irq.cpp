#include "boards/evr/evr_irq.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "erbits.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrIrq::EvrIrq(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.set32(off::IrqFlag, EVR_IRQFLAG_VIO);  // no link locked yet
  // Write one to clear; EVENT follows the FIFO and IRQEN the master enable.
  r.on_write(off::IrqFlag, [this](std::uint32_t, std::uint32_t old, std::uint32_t value,
                                  std::uint32_t mask) {
    std::uint32_t flags = (old & ~(value & mask) & ~EVR_IRQFLAG_EVENT) | (old & EVR_IRQFLAG_IRQEN);
    if (evr_.fifo.size() > 0) flags |= EVR_IRQFLAG_EVENT;
    set_flags(flags);
  });
  r.on_write(off::IrqEnable,
             [this, &r](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
               const std::uint32_t en = r.get32(off::IrqEnable);
               r.put_bits(off::IrqFlag, EVR_IRQFLAG_IRQEN, en & irqen::MASTER);
               evr_.sys.interrupts_changed();
             });
}

void EvrIrq::set_flags(std::uint32_t flags) {
  evr_.regs.set32(off::IrqFlag, flags);
  evr_.sys.interrupts_changed();
}

void EvrIrq::raise(std::uint32_t bits) {
  const std::uint32_t flags = evr_.regs.get32(off::IrqFlag);
  const std::uint32_t settable = bits & irqen::SOURCES & ~EVR_IRQFLAG_EVENT;
  if ((flags | settable) != flags) set_flags(flags | settable);
}

void EvrIrq::set_event(bool holding) {
  const std::uint32_t flags = evr_.regs.get32(off::IrqFlag);
  const std::uint32_t next = holding ? flags | EVR_IRQFLAG_EVENT : flags & ~EVR_IRQFLAG_EVENT;
  if (next != flags) set_flags(next);
}

void EvrIrq::pulse_started(int n) {
  if (evr_.regs.get32(off::PulseIrqMap) >> n & 1) raise(EVR_IRQFLAG_PULSE);
}

bool EvrIrq::request() const {
  const std::uint32_t en = evr_.regs.get32(off::IrqEnable);
  return (en & irqen::MASTER) && (evr_.regs.get32(off::IrqFlag) & en & irqen::SOURCES);
}

}  // namespace zelt::sim
