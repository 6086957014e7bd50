#include "boards/evg/evg_model.h"

#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

Evg::Evg(System &s)
    : Board(s, 0, layout::EVG_WINDOW),
      seq0(*this, 0),
      seq1(*this, 1),
      evan(*this),
      dbuf_tx(*this, off::DataBufControl, off::Databuf,
              [&s](const std::uint8_t *data, std::size_t size) { s.distribute_dbuf(data, size); }),
      triggers(*this),
      mxc(*this),
      ac(*this),
      univin(*this),
      upstream(*this),
      dbus(*this) {
  regs.set32(off::FPGAVersion, FPGA_VERSION);
  regs.read_only(off::FPGAVersion, 0xFFFFFFFF);
  // IrqFlag: set by the board (VIOFLAG at power-on, before a link locks),
  // cleared by writing 1.
  regs.set32(off::IrqFlag, EVG_IRQFLAG_VIOFLAG);
  regs.on_write(off::IrqFlag, [this](std::uint32_t o, std::uint32_t old, std::uint32_t value,
                                     std::uint32_t mask) { regs.set32(o, old & ~(value & mask)); });
  // Software events: writing the code field sends the code while SWENA is set.
  regs.on_write(off::SWEvent,
                [this](std::uint32_t o, std::uint32_t, std::uint32_t, std::uint32_t mask) {
                  const std::uint32_t w = regs.get32(o);
                  if ((mask & EVG_SWEVENT_CODE) && (w & EVG_SWEVENT_SWENA))
                    send(static_cast<std::uint8_t>(w & EVG_SWEVENT_CODE));
                });
}

void Evg::send(std::uint8_t code) {
  if (code == 0 || !(regs.get32(off::Control) & EVG_CONTROL_MASTEREN)) return;
  evan.capture(code);
  sys.distribute(code);
}

void Evg::raise_flags(std::uint32_t bits) { regs.set_bits(off::IrqFlag, bits); }

}  // namespace zelt::sim
