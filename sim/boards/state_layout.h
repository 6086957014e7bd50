// The layout of a system's block (the boards' state, the system's own), as
// one number.
#ifndef ZELT_SIM_STATE_LAYOUT_H
#define ZELT_SIM_STATE_LAYOUT_H

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/layout_hash.h"
#include "boards/system.h"

namespace zelt::sim {

// Computed at compile time from sizes, members and timer counts. Members are listed beside the
// sizes because sizeof does not change when two equal-sized members trade places. The timer counts
// belong here because the clock's heap lies before SystemState: one more timer per receiver, with
// two receivers, adds 8 bytes of heap without changing any struct. The numbers of receivers and
// host timers are chosen at run time and are not included.
constexpr std::uint32_t BOARDS_LAYOUT = layout_hash({
    sizeof(EvgState),
    ZELT_LAYOUT_MEMBER(EvgState, window),
    ZELT_LAYOUT_MEMBER(EvgState, inputs),
    ZELT_LAYOUT_MEMBER(EvgState, seq),
    ZELT_LAYOUT_MEMBER(EvgState, evan),
    ZELT_LAYOUT_MEMBER(EvgState, dbuf_tx),
    ZELT_LAYOUT_MEMBER(EvgState, mxc),
    ZELT_LAYOUT_MEMBER(EvgState, ac),
    ZELT_LAYOUT_MEMBER(EvgState, sent),
    Evg::TIMERS,
    sizeof(EvrState),
    ZELT_LAYOUT_MEMBER(EvrState, window),
    ZELT_LAYOUT_MEMBER(EvrState, inputs),
    ZELT_LAYOUT_MEMBER(EvrState, time),
    ZELT_LAYOUT_MEMBER(EvrState, fifo),
    ZELT_LAYOUT_MEMBER(EvrFifo::State, taken),
    ZELT_LAYOUT_MEMBER(EvrFifo::State, lock_holds),
    ZELT_LAYOUT_MEMBER(EvrState, pulses),
    ZELT_LAYOUT_MEMBER(EvrState, dbuf_rx),
    ZELT_LAYOUT_MEMBER(EvrState, dbuf_tx),
    ZELT_LAYOUT_MEMBER(EvrState, udm),
    ZELT_LAYOUT_MEMBER(EvrState, received),
    Evr::TIMERS,
    sizeof(TimerState),
    sizeof(ClockState),
    sizeof(SystemState),
    ZELT_LAYOUT_MEMBER(SystemState, clock),
    ZELT_LAYOUT_MEMBER(SystemState, irq_dirty),
});

}  // namespace zelt::sim

#endif
