// The simulated event receiver: its register window and the parts of the
// board behind it. Each part registers the behaviour of its registers when
// it is constructed; the members are constructed in the order listed.
#ifndef ZELT_SIM_EVR_MODEL_H
#define ZELT_SIM_EVR_MODEL_H

#include <cstdint>

#include "boards/board.h"
#include "boards/dbuf_tx.h"
#include "boards/evr/evr_dbuf_rx.h"
#include "boards/evr/evr_diag.h"
#include "boards/evr/evr_fifo.h"
#include "boards/evr/evr_fpin.h"
#include "boards/evr/evr_irq.h"
#include "boards/evr/evr_pulse.h"
#include "boards/evr/evr_time.h"
#include "boards/evr/evr_udm.h"
#include "boards/system.h"

namespace zelt::sim {

// Everything a receiver holds, in the system's memory.
struct EvrState {
  alignas(4096) std::uint8_t window[EVR_WINDOW_SIZE];
  BoardInputs inputs;
  EvrTime::State time;
  EvrFifo::State fifo;
  EvrPulses::State pulses;
  EvrDbufRx::State dbuf_rx;
  DbufTx::State dbuf_tx;
  EvrUdm::State udm;
  std::uint64_t received;  // events that arrived
};

class Evr : public Board {
 public:
  static constexpr int TIMERS = EvrPulses::TIMERS + DbufTx::TIMERS;

  Evr(System &sys, int n, EvrState &state);
  void power_on() override;

  // An event code arriving from the link or an FP input (evr_mapping.cpp).
  void receive(std::uint8_t code);

  void raise_flags(std::uint32_t bits) override { irq.raise(bits); }
  bool interrupt_request() const override { return irq.request(); }

  EvrState &state;
  EvrIrq irq;
  EvrTime time;
  EvrFifo fifo;
  EvrPulses pulses;
  EvrDbufRx dbuf_rx;
  DbufTx dbuf_tx;  // the receiver's own sends, kept for inspection
  EvrFpIn fpin;
  EvrDiag diag;
  EvrUdm udm;
};

}  // namespace zelt::sim

#endif
