#include "boards/evg/evg_seqram.h"

#include <algorithm>

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgSeqRam::EvgSeqRam(Evg &evg, int ram)
    : evg_(evg), ram_(ram), control_(off::SeqRamControl(ram)), next_([this] { play(); }) {
  RegisterFile &r = evg.regs;
  r.read_only(control_, EVG_SEQRAMCONTROL_RUN | EVG_SEQRAMCONTROL_ENA);
  r.on_write(control_,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t act = value & mask;
               r.clear_bits(o, EVG_SEQRAMCONTROL_SWTRIG | EVG_SEQRAMCONTROL_SEQRST |
                                   EVG_SEQRAMCONTROL_SEQDIS | EVG_SEQRAMCONTROL_SEQEN);
               if (act & EVG_SEQRAMCONTROL_SEQRST) stop();
               if (act & EVG_SEQRAMCONTROL_SEQDIS) {
                 stop();
                 r.clear_bits(o, EVG_SEQRAMCONTROL_ENA);
               }
               if (act & EVG_SEQRAMCONTROL_SEQEN) r.set_bits(o, EVG_SEQRAMCONTROL_ENA);
               if (act & EVG_SEQRAMCONTROL_SWTRIG) trigger();
             });
}

bool EvgSeqRam::running() const { return evg_.regs.get32(control_) & EVG_SEQRAMCONTROL_RUN; }

void EvgSeqRam::trigger() {
  RegisterFile &r = evg_.regs;
  if (!(r.get32(control_) & EVG_SEQRAMCONTROL_ENA) || running()) return;
  r.set_bits(control_, EVG_SEQRAMCONTROL_RUN);
  start_ = evg_.sys.now();
  pos_ = 0;
  play();
}

void EvgSeqRam::stop() {
  evg_.sys.clock.cancel(next_);
  evg_.regs.clear_bits(control_, EVG_SEQRAMCONTROL_RUN);
  pos_ = 0;
}

// Sends every entry that is due, then waits for the next one.
void EvgSeqRam::play() {
  RegisterFile &r = evg_.regs;
  const std::uint64_t now = evg_.sys.now();
  for (; pos_ < EVG_SEQRAM_ENTRIES; ++pos_) {
    const std::uint64_t due = start_ + r.get32(off::SeqTimestamp(ram_, pos_));
    if (due > now) {
      evg_.sys.clock.schedule(next_, due);
      return;
    }
    const std::uint8_t code = r.get32(off::SeqEventCode(ram_, pos_)) & EVG_CODE_LAST;
    if (code == 0) break;
    evg_.send(code);
  }
  finish(pos_ == 0 && now == start_);
}

void EvgSeqRam::finish(bool empty) {
  RegisterFile &r = evg_.regs;
  const std::uint32_t c = r.get32(control_);
  if (c & EVG_SEQRAMCONTROL_SINGLE) {
    r.clear_bits(control_, EVG_SEQRAMCONTROL_RUN | EVG_SEQRAMCONTROL_ENA);
  } else if ((c & EVG_SEQRAMCONTROL_RECYCLE) && !empty) {
    start_ = std::max(evg_.sys.now(), start_ + 1);
    pos_ = 0;
    evg_.sys.clock.schedule(next_, start_);
    return;
  } else {
    r.clear_bits(control_, EVG_SEQRAMCONTROL_RUN);
  }
  pos_ = 0;
}

}  // namespace zelt::sim
