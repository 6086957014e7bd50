// One of the generator's two sequence RAMs. SEQEN and SEQDIS set and clear
// ENA, SEQRST stops a run and returns to the first entry, SWTRIG starts a run
// of an enabled RAM that is not running; the four act in that order (reset,
// disable, enable, trigger) and read back 0. RUN and ENA belong to the board.
// A run plays the entries in position order, each at its Timestamp in ticks
// after the start of the run, until the first entry whose code (bits 7..0)
// is 0, or past the last position. At the end RUN clears; with SINGLE the
// RAM is also disabled, otherwise with RECYCLE a new run starts at once (at
// least one tick after the previous start), unless the run sent nothing and
// took no time (an empty RAM is not recycled). Entries are read as they play.
#ifndef ZELT_SIM_EVG_SEQRAM_H
#define ZELT_SIM_EVG_SEQRAM_H

#include <cstdint>

#include "boards/clock.h"

namespace zelt::sim {

class Evg;

class EvgSeqRam {
 public:
  static constexpr int TIMERS = 1;

  struct State {
    TimerState next;
    std::uint64_t start;  // tick the run started
    std::uint32_t pos;    // the next entry to play
    std::uint32_t pad;
  };

  EvgSeqRam(Evg &evg, int ram, State &state);

  void trigger();  // a software (or other) trigger of this RAM
  bool running() const;

 private:
  void stop();
  void play();
  void finish(bool empty);

  Evg &evg_;
  int ram_;
  std::uint32_t control_;
  State &state_;
  Timer next_;
};

}  // namespace zelt::sim

#endif
