// The simulated event generator: its register window, the parts of the
// board behind it, and the one way out for events. The members are
// constructed in the order listed; each registers its registers' behaviour.
#ifndef ZELT_SIM_EVG_MODEL_H
#define ZELT_SIM_EVG_MODEL_H

#include <cstdint>

#include "boards/board.h"
#include "boards/dbuf_tx.h"
#include "boards/evg/evg_ac.h"
#include "boards/evg/evg_dbus.h"
#include "boards/evg/evg_evan.h"
#include "boards/evg/evg_mxc.h"
#include "boards/evg/evg_seqram.h"
#include "boards/evg/evg_triggers.h"
#include "boards/evg/evg_univin.h"
#include "boards/evg/evg_upstream.h"
#include "boards/system.h"

namespace zelt::sim {

// Everything the generator holds, in the system's memory.
struct EvgState {
  alignas(4096) std::uint8_t window[EVG_WINDOW_SIZE];
  BoardInputs inputs;
  EvgSeqRam::State seq[EVG_SEQRAM_COUNT];
  EvgEvan::State evan;
  DbufTx::State dbuf_tx;
  EvgMxc::State mxc;
  EvgAc::State ac;
  std::uint64_t sent;  // events sent
};

class Evg : public Board {
 public:
  static constexpr int TIMERS =
      EVG_SEQRAM_COUNT * EvgSeqRam::TIMERS + DbufTx::TIMERS + EvgMxc::TIMERS + EvgAc::TIMERS;

  Evg(System &sys, EvgState &state);
  void power_on() override;

  // Sends an event: only while MASTEREN is set, and code 0 is no event.
  // Evan records it; every receiver gets it at this tick.
  void send(std::uint8_t code);

  void raise_flags(std::uint32_t bits) override;

  EvgState &state;
  EvgSeqRam seq0, seq1;
  EvgEvan evan;
  DbufTx dbuf_tx;
  EvgTriggers triggers;
  EvgMxc mxc;
  EvgAc ac;
  EvgUnivIn univin;
  EvgUpstream upstream;
  EvgDbus dbus;
};

}  // namespace zelt::sim

#endif
