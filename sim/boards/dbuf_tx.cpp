#include "boards/dbuf_tx.h"

#include <algorithm>

#include "boards/board.h"
#include "boards/system.h"
#include "dbuf.h"

namespace zelt::sim {

using namespace zelt::dbuf;

DbufTx::DbufTx(Board &board, std::uint32_t control, std::uint32_t window, Done done)
    : board_(board), control_(control), window_(window), done_(std::move(done)), timer_([this] {
        finish();
      }) {
  pending_.reserve(DBUF_BYTES);
  last_.reserve(DBUF_BYTES);
  RegisterFile &r = board.regs;
  r.set32(control, tx::TXREADY);
  r.read_only(control, tx::TXREADY);
  r.on_write(control,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               r.clear_bits(o, tx::TXTRIG);
               const std::uint32_t word = r.get32(o);
               if ((value & mask & tx::TXTRIG) && (word & tx::TXMODE) && (word & tx::TXENA) &&
                   (word & tx::TXREADY))
                 start();
             });
}

void DbufTx::start() {
  RegisterFile &r = board_.regs;
  const std::size_t size = std::min<std::size_t>(r.get32(control_) & tx::TXSIZE, DBUF_BYTES);
  const std::uint8_t *src = r.bytes(window_);
  pending_.assign(src, src + size);
  r.clear_bits(control_, tx::TXREADY);
  Clock &clock = board_.sys.clock;
  clock.schedule(timer_, clock.now() + std::max<std::uint64_t>(1, size * TICKS_PER_BYTE));
}

void DbufTx::finish() {
  board_.regs.set_bits(control_, tx::TXREADY);
  last_ = pending_;
  ++sent_;
  done_(last_.data(), last_.size());
}

}  // namespace zelt::sim
