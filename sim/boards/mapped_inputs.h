// A group of a board's inputs, input n with its mapping word at word(n):
// a rising edge on an input hands its word to the board; while inputs are
// high, one field of their words drives bus bits (bit b for bus bit b), so
// a write of a word may change the bus.
#ifndef ZELT_SIM_MAPPED_INPUTS_H
#define ZELT_SIM_MAPPED_INPUTS_H

#include <cstdint>
#include <functional>

#include "boards/system.h"
#include "field.h"

namespace zelt::sim {

class MappedInputs {
 public:
  using WordAt = std::uint32_t (*)(int n);

  MappedInputs(Board &board, char group, int count, WordAt word,
               std::function<void(std::uint32_t word)> rise)
      : board_(board), group_(group), count_(count), word_(word) {
    board.on_input(group, [this, rise = std::move(rise)](int n, bool level) {
      if (level && n >= 0 && n < count_) rise(board_.regs.get32(word_(n)));
    });
    for (int n = 0; n < count; ++n)
      board.regs.on_write(word(n), [this](std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t) { board_.sys.vcd.dbus(); });
  }
  MappedInputs(const MappedInputs &) = delete;  // its hook points at it
  MappedInputs &operator=(const MappedInputs &) = delete;

  // The field of mask of the high inputs' words, ORed.
  std::uint32_t high_bits(Mask mask) const {
    std::uint32_t bits = 0;
    for (int n = 0; n < count_; ++n)
      if (board_.input(group_, n)) bits |= field_get(mask, board_.regs.get32(word_(n)));
    return bits;
  }

 private:
  Board &board_;
  char group_;
  int count_;
  WordAt word_;
};

}  // namespace zelt::sim

#endif
