// Opening and closing either board.
#include "board_window.h"
#include "egapi.h"
#include "erapi.h"
#include "regs.h"

using namespace zelt;

// Each window is a whole number of length units, and that number fits below
// the page offset of its slot.
static_assert(EVG_WINDOW_SIZE % board_window::kLengthUnit == 0 &&
              EVR_WINDOW_SIZE % board_window::kLengthUnit == 0);
static_assert(EVG_WINDOW_SIZE / board_window::kLengthUnit <= board_window::kPageOffset &&
              EVR_WINDOW_SIZE / board_window::kLengthUnit <= board_window::kPageOffset);

ZELT_API int EvgOpen(volatile ZeltEgRegs **pEg, const char *device_name) {
  return board_window::open_board(pEg, device_name, EVG_WINDOW_SIZE);
}

ZELT_API int EvgClose(int fd) { return board_window::close_board(fd); }

ZELT_API int EvrOpen(volatile ZeltErRegs **pEr, const char *device_name) {
  return board_window::open_board(pEr, device_name, EVR_WINDOW_SIZE);
}

ZELT_API int EvrClose(int fd) { return board_window::close_board(fd); }
