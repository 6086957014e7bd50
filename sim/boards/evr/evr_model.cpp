/*
 * Wires a receiver's parts to its registers and to their share of the one EvrState, and passes
 * power-on to them.
 */
#include "boards/evr/evr_model.h"

#include "boards/evr/evr_registers.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

Evr::Evr(System &s, int n, EvrState &st)
    : Board(s, n + 1, st.window, EVR_WINDOW_SIZE, st.inputs, evr_map::REGISTERS),
      state(st),
      irq(*this),
      time(*this, st.time),
      fifo(*this, st.fifo),
      pulses(*this, st.pulses),
      dbuf_rx(*this, st.dbuf_rx),
      dbuf_tx(*this, st.dbuf_tx, off::TxDataBufControl, off::TxDatabuf,
              [](const std::uint8_t *, std::size_t) {}),
      fpin(*this),
      diag(*this),
      udm(*this, st.udm) {}

// time.power_on copies EvCntPresc out of the registers, so it has to follow Board::power_on.
void Evr::power_on() {
  Board::power_on();
  time.power_on();
  fifo.power_on();
  udm.power_on();
}

}  // namespace zelt::sim
