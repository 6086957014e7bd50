#include "boards/evr/evr_irq.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

static_assert(EvrIrq::SOURCES == (EVR_IRQFLAG_DBUF | EVR_IRQFLAG_PULSE | EVR_IRQFLAG_EVENT |
                                  EVR_IRQFLAG_HB | EVR_IRQFLAG_FF | EVR_IRQFLAG_VIO));

EvrIrq::EvrIrq(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  // EVENT follows the FIFO, IRQEN the master enable.
  r.on_write(off::IrqFlag,
             [this](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { changed(); });
  r.on_write(
      off::IrqEnable, [this, &r](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
        r.put_bits(off::IrqFlag, EVR_IRQFLAG_IRQEN, r.get32(off::IrqEnable) & EVR_IRQENABLE_IRQEN);
        changed();
      });
}

void EvrIrq::changed() {
  evr_.sys.interrupts_changed();
  evr_.sys.vcd.irq(evr_);
}

void EvrIrq::set_flags(std::uint32_t flags) {
  evr_.regs.set32(off::IrqFlag, flags);
  changed();
}

void EvrIrq::raise(std::uint32_t bits) {
  const std::uint32_t flags = evr_.regs.get32(off::IrqFlag);
  const std::uint32_t settable = bits & SOURCES & ~EVR_IRQFLAG_EVENT;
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
  return (en & EVR_IRQENABLE_IRQEN) && (evr_.regs.get32(off::IrqFlag) & en & SOURCES);
}

}  // namespace zelt::sim
