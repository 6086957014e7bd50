#include "boards/board.h"

#include "host/trace.h"

namespace zelt::sim {

Board::Board(System &s, int id, std::size_t window)
    : sys(s), regs(window), id_(id), name_(tracing::board_name(id)) {}

void Board::on_input(char group, InputHook hook) { input_hooks_[group].push_back(std::move(hook)); }

void Board::set_input(char group, int n, bool level) {
  bool &held = inputs_[{group, n}];
  if (held == level) return;
  held = level;
  for (const InputHook &h : input_hooks_[group]) h(n, level);
}

bool Board::input(char group, int n) const {
  const auto it = inputs_.find({group, n});
  return it != inputs_.end() && it->second;
}

}  // namespace zelt::sim
