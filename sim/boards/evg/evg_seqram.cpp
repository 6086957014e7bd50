/*
 * Plays a table of timed event codes from registers, using one timer. A trigger sets RUN and
 * enters play(), which sends what is due and re-arms the timer; finish() then ends the run or
 * schedules the next. Position and start tick sit in the State passed in, RUN and ENA in the
 * control register.
 */
#include "boards/evg/evg_seqram.h"

#include <algorithm>

#include "boards/evg/evg_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgSeqRam::EvgSeqRam(Evg &evg, int ram, State &state)
    : evg_(evg),
      ram_(ram),
      control_(off::SeqRamControl(ram)),
      state_(state),
      next_(evg.sys.clock, state.next, [this] { play(); }) {
  RegisterFile &r = evg.regs;
  r.on_write(control_,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t act = value & mask;
               if (act & EVG_SEQRAMCONTROL_SEQRST) stop();
               if (act & EVG_SEQRAMCONTROL_SEQDIS) {
                 stop();
                 r.clear_bits(o, EVG_SEQRAMCONTROL_ENA);
               }
               if (act & EVG_SEQRAMCONTROL_SEQEN) r.set_bits(o, EVG_SEQRAMCONTROL_ENA);
               if (act & EVG_SEQRAMCONTROL_SWTRIG) trigger();
               evg_.sys.vcd.seq_run(ram_, running());
             });
}

bool EvgSeqRam::running() const { return evg_.regs.get32(control_) & EVG_SEQRAMCONTROL_RUN; }

void EvgSeqRam::trigger() {
  RegisterFile &r = evg_.regs;
  if (!(r.get32(control_) & EVG_SEQRAMCONTROL_ENA) || running()) return;
  r.set_bits(control_, EVG_SEQRAMCONTROL_RUN);
  state_.start = evg_.sys.now();
  state_.pos = 0;
  play();
}

void EvgSeqRam::stop() {
  // play() does not look at RUN, so a timer left pending would go on sending after the stop.
  evg_.sys.clock.cancel(next_);
  evg_.regs.clear_bits(control_, EVG_SEQRAMCONTROL_RUN);
  state_.pos = 0;
}

// Sends every entry that is due, then waits for the next one.
void EvgSeqRam::play() {
  RegisterFile &r = evg_.regs;
  const std::uint64_t now = evg_.sys.now();
  for (; state_.pos < EVG_SEQRAM_ENTRIES; ++state_.pos) {
    const int pos = static_cast<int>(state_.pos);
    // With start 1000 and timestamp 5 the entry is due at 1005; one whose timestamp is below its
    // predecessor's is already due and goes out at once.
    const std::uint64_t due = state_.start + r.get32(off::SeqTimestamp(ram_, pos));
    if (due > now) {
      evg_.sys.clock.schedule(next_, due);
      return;
    }
    const std::uint8_t code = r.get32(off::SeqEventCode(ram_, pos)) & EVG_CODE_LAST;
    if (code == 0) break;
    evg_.send(code);
  }
  // An end code at position 0 stamped 5 ends the run at start + 5, which does not count as empty.
  finish(state_.pos == 0 && now == state_.start);
  evg_.sys.vcd.seq_run(ram_, running());
}

void EvgSeqRam::finish(bool empty) {
  RegisterFile &r = evg_.regs;
  const std::uint32_t c = r.get32(control_);
  state_.pos = 0;
  if (c & EVG_SEQRAMCONTROL_SINGLE) {
    r.clear_bits(control_, EVG_SEQRAMCONTROL_RUN | EVG_SEQRAMCONTROL_ENA);
  } else if ((c & EVG_SEQRAMCONTROL_RECYCLE) && !empty) {
    // A run from 100 that ends at 100 restarts at 101, one that ends at 130 restarts at 130;
    // without the extra tick, a run of zero timestamps would repeat without time advancing.
    state_.start = std::max(evg_.sys.now(), state_.start + 1);
    evg_.sys.clock.schedule(next_, state_.start);
  } else {
    r.clear_bits(control_, EVG_SEQRAMCONTROL_RUN);
  }
}

}  // namespace zelt::sim
