/*
 * Sends a data buffer in two steps: a trigger write makes start() copy the window into the pending
 * buffer and set the timer, and finish() later moves it to the last buffer and hands it to the
 * callback. TXREADY is low in between, so a second trigger cannot overwrite the pending bytes.
 */
#include "boards/dbuf_tx.h"

#include <algorithm>
#include <cstring>

#include "boards/board.h"
#include "boards/system.h"
#include "dbuf.h"

namespace zelt::sim {

using namespace zelt::databuf;

DbufTx::DbufTx(Board &board, State &state, std::uint32_t control, std::uint32_t window, Done done)
    : board_(board),
      state_(state),
      control_(control),
      window_(window),
      done_(std::move(done)),
      timer_(board.sys.clock, state.done, [this] { finish(); }) {
  RegisterFile &r = board.regs;
  r.on_write(control,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               // The trigger bit is taken from the written value because it reads back 0, the
               // other conditions from the register.
               const std::uint32_t word = r.get32(o);
               if ((value & mask & tx::TXTRIG) && (word & tx::TXMODE) && (word & tx::TXENA) &&
                   (word & tx::TXREADY))
                 start();
             });
}

void DbufTx::start() {
  RegisterFile &r = board_.regs;
  const std::size_t size = std::min<std::size_t>(r.get32(control_) & tx::TXSIZE, DBUF_BYTES);
  std::memcpy(state_.pending, r.bytes(window_), size);
  state_.pending_size = static_cast<std::uint32_t>(size);
  r.clear_bits(control_, tx::TXREADY);
  Clock &clock = board_.sys.clock;
  clock.schedule(timer_, clock.now() + std::max<std::uint64_t>(1, size * TICKS_PER_BYTE));
}

void DbufTx::finish() {
  board_.regs.set_bits(control_, tx::TXREADY);
  std::memcpy(state_.last, state_.pending, state_.pending_size);
  state_.last_size = state_.pending_size;
  ++state_.sent;
  done_(state_.last, state_.last_size);
}

}  // namespace zelt::sim
