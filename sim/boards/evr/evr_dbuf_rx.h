// The receiver's data-buffer reception. Reception runs while DataBufControl
// holds RXMODE and RXENA: RXENA written 1 when not receiving starts it
// (RXSTOP, RXERR and the size cleared), RXSTOP written 1 while receiving
// stops it (RXENA cleared). A buffer that arrives while receiving is copied
// into Databuf byte for byte, and the control word then shows its size in
// bits 0..11, RXMODE, RXSTOP, RXENA cleared, RXERR when an error is injected;
// IrqFlag DBUF is set. The size and RXERR belong to the board.
#ifndef ZELT_SIM_EVR_DBUF_RX_H
#define ZELT_SIM_EVR_DBUF_RX_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim {

class Evr;

class EvrDbufRx {
 public:
  struct State {
    std::uint32_t error;  // receptions from now on are flagged bad
  };

  EvrDbufRx(Evr &evr, State &state);

  bool receiving() const;
  void deliver(const std::uint8_t *data, std::size_t size);
  void set_error(bool on) { state_.error = on; }

 private:
  Evr &evr_;
  State &state_;
};

}  // namespace zelt::sim

#endif
