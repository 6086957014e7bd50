// A data-buffer transmitter, the same on both boards: a control word and a
// 2048-byte window. Writing TXTRIG while TXMODE and TXENA are set and the
// board shows TXREADY starts a transfer of the size field's bytes (12 bits,
// at most 2048): TXREADY drops, and TICKS_PER_BYTE ticks per byte later (at
// least one tick) the transfer is done and TXREADY returns. TXTRIG acts and
// reads back 0; TXREADY belongs to the board. The bytes are taken from the
// window when the transfer starts.
#ifndef ZELT_SIM_DBUF_TX_H
#define ZELT_SIM_DBUF_TX_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "boards/clock.h"
#include "egbits.h"

namespace zelt::sim {

class Board;

class DbufTx {
 public:
  static constexpr std::uint64_t TICKS_PER_BYTE = 1;
  static constexpr int TIMERS = 1;

  struct State {
    TimerState done;
    std::uint32_t pending_size, last_size;
    std::uint64_t sent;
    std::uint8_t pending[EVG_DBUF_BYTES];  // taken from the window at the start
    std::uint8_t last[EVG_DBUF_BYTES];     // the last buffer sent
  };

  // Runs when a transfer is done, with the bytes sent.
  using Done = std::function<void(const std::uint8_t *data, std::size_t size)>;

  DbufTx(Board &board, State &state, std::uint32_t control, std::uint32_t window, Done done);

  std::vector<std::uint8_t> last() const { return {state_.last, state_.last + state_.last_size}; }
  std::uint64_t sent() const { return state_.sent; }

 private:
  void start();
  void finish();

  Board &board_;
  State &state_;
  std::uint32_t control_, window_;
  Done done_;
  Timer timer_;
};

}  // namespace zelt::sim

#endif
