// Prints the simulated boards' register maps as a Markdown page, from the
// same tables the boards are built from (docs/register-map.md).
#include <cstdio>

#include "boards/evg/evg_registers.h"
#include "boards/evr/evr_registers.h"

namespace {

using zelt::sim::RegisterInfo;
using zelt::sim::RegisterMap;

// Prints one cell with its closing bar. No bits give an empty cell, not a zero, so the columns
// stay aligned.
void mask(std::uint32_t bits) {
  if (bits)
    std::printf(" 0x%08x |", static_cast<unsigned>(bits));
  else
    std::printf(" |");
}

// Prints one board as a table, a row for each entry of the map in the map's order. The pieces of a
// row must add up to the eight columns of the heading.
void board(const char *title, RegisterMap map) {
  std::printf("\n## %s\n\n", title);
  std::printf(
      "| Offset | Register | Bits | Reset | Read only | Write 1 clears | Action |"
      " What the board does |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const RegisterInfo &r : map) {
    // A repeated register takes one row: offset 0x0200, stride 16 and count 8 give "0x0200 + 16n,
    // n < 8".
    if (r.count > 1)
      std::printf("| 0x%04x + %un, n < %d |", static_cast<unsigned>(r.offset),
                  static_cast<unsigned>(r.stride), r.count);
    else
      std::printf("| 0x%04x |", static_cast<unsigned>(r.offset));
    std::printf(" `%s` | %u |", r.name, r.width);
    // Eight digits for a 32-bit register or any reset that is not 0; a narrower register that
    // resets to 0 shows four.
    if (r.decl.reset || r.width == 32)
      std::printf(" 0x%08x |", static_cast<unsigned>(r.decl.reset));
    else
      std::printf(" 0x0000 |");
    mask(r.decl.read_only);
    mask(r.decl.w1c);
    mask(r.decl.action);
    // behaviour must not be null; an empty text gives the default words. It is printed unescaped,
    // so a bar or line break in it would split the row.
    std::printf(" %s |\n", *r.behaviour ? r.behaviour : "held as written");
  }
}

}  // namespace

int main() {
  std::printf("# Register maps of the simulated boards\n\n");
  std::printf(
      "Every register of both boards' windows, as the simulated boards implement them: the "
      "value at power-on, the bits a write leaves as the board holds them, the flags a write "
      "of 1 clears, the action bits that act when written as 1 and read back 0, and what the "
      "board does beyond holding the value. Offsets not listed are reserved and held as "
      "written. Made by `zelt-sim-regmap` from the boards' own tables; sim/README.md tells "
      "more of each part.\n");
  board("Event generator (evg0, 64 KiB window)", zelt::sim::evg_map::REGISTERS);
  board("Event receiver (evr0 ..., 32 KiB window)", zelt::sim::evr_map::REGISTERS);
  return 0;
}
