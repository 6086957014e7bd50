/*
 * Sets up a board's register window and tracks the levels of its inputs. A group letter becomes an
 * index into both the level words and the hook lists. set_input flips the stored bit, runs the
 * group's hooks in the order they were added, then tells sys.vcd.
 */
#include "boards/board.h"

#include <cstring>

#include "boards/system.h"
#include "host/trace.h"

namespace zelt::sim {

namespace {
constexpr char kGroups[] = "FUT";
int group_index(char group) {
  // strchr also finds the string's closing zero, so without the test a zero letter would yield
  // index 3, past the last group.
  const char *g = group ? std::strchr(kGroups, group) : nullptr;
  return g ? static_cast<int>(g - kGroups) : -1;
}
}  // namespace

Board::Board(System &s, int id, std::uint8_t *window, std::size_t size, BoardInputs &inputs,
             RegisterMap map)
    : sys(s),
      regs(window, size, &s.removed()),
      id_(id),
      name_(tracing::board_name(id)),
      inputs_(inputs) {
  declare(regs, map);
}

bool Board::input_exists(char group, int n) {
  return group_index(group) >= 0 && n >= 0 && n < BoardInputs::PER_GROUP;
}

void Board::on_input(char group, InputHook hook) {
  input_hooks_[group_index(group)].push_back(std::move(hook));
}

void Board::set_input(char group, int n, bool level) {
  const int g = group_index(group);
  std::uint64_t &held = inputs_.levels[g];
  const std::uint64_t bit = std::uint64_t{1} << n;
  if (((held & bit) != 0) == level) return;
  held ^= bit;
  for (const InputHook &h : input_hooks_[g]) h(n, level);
  sys.vcd.input(*this, group, n, level);
}

bool Board::input(char group, int n) const {
  return input_exists(group, n) && (inputs_.levels[group_index(group)] >> n & 1);
}

}  // namespace zelt::sim
