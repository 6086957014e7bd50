#include "boards/evr/evr_model.h"

#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

Evr::Evr(System &s, int n)
    : Board(s, n + 1, layout::EVR_WINDOW),
      irq(*this),
      time(*this),
      fifo(*this),
      pulses(*this),
      dbuf_rx(*this),
      dbuf_tx(*this, off::TxDataBufControl, off::TxDatabuf,
              [](const std::uint8_t *, std::size_t) {}),
      fpin(*this),
      diag(*this),
      udm(*this) {
  regs.set32(off::FPGAVersion, FPGA_VERSION);
  regs.read_only(off::FPGAVersion, 0xFFFFFFFF);
}

}  // namespace zelt::sim
