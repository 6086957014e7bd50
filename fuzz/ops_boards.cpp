// Opening and closing boards (ids 0 to 15), and what the boards do on their
// own: events arriving, time passing, the board setting its registers and
// flags (ids 200 to 239). These drive the boards into the states the
// operations meet on hardware.
#include <fcntl.h>
#include <sys/mman.h>

#include <climits>

#include "session.h"

namespace zfuzz {

namespace {

const std::string &path(std::uint8_t pick) {
  static const std::string paths[] = {sim::evg_path(),    sim::evr_path(0),     sim::evr_path(1),
                                      sim::evr_path(2),   "/dev/zelt-sim/evg1", "/dev/null",
                                      "/nonexistent/zelt"};
  return paths[pick % (sizeof paths / sizeof paths[0])];
}

void open_op(Call &c, Kind kind) {
  const std::string &p = path(c.byte());
  if (c.session().open().size() < Session::kMaxBoards) open_board(c, kind, p);
}

// Close of a descriptor that holds no board: -1, and every window stays.
void close_no_board(Call &c, Kind kind) {
  std::vector<int> fds = {-1, INT_MIN, INT_MAX, 99999};
  for (int fd : c.session().stale_fds()) fds.push_back(fd);
  const int fd = fds[c.byte() % fds.size()];
  const int r = kind == Kind::Evg ? EvgClose(fd) : EvrClose(fd);
  c.expect(r == -1, "Close of a descriptor that holds no board returns -1");
  unsigned char pages[16];
  for (const Board &b : c.session().open())
    c.expect(mincore(b.regs, b.window, pages) == 0, "Close of no board leaves every window mapped");
}

}  // namespace

const Op kBoardOps[] = {
    {0, "EvgOpen", Op::Any, [](Call &c) { open_op(c, Kind::Evg); }},
    {1, "EvrOpen", Op::Any, [](Call &c) { open_op(c, Kind::Evr); }},
    {2, "EvgClose", Op::Evg, [](Call &c) { close_board(c, c.board()); }},
    {3, "EvrClose", Op::Evr, [](Call &c) { close_board(c, c.board()); }},
    {4, "EvgClose", Op::Any, [](Call &c) { close_no_board(c, Kind::Evg); }},
    {5, "EvrClose", Op::Any, [](Call &c) { close_no_board(c, Kind::Evr); }},
};
const std::size_t kBoardOpCount = sizeof kBoardOps / sizeof kBoardOps[0];

namespace {

// Registers whose contents steer the operations: status words, flags,
// buffer controls, the Evan state.
constexpr std::uint32_t kEvgRegs[] = {0x004, 0x008, 0x018,  0x020,  0x060,
                                      0x070, 0x074, 0x0050, 0x0010, 0x0024};
constexpr std::uint32_t kEvrRegs[] = {0x000, 0x004, 0x008, 0x00C,  0x020,  0x024, 0x02C,
                                      0x040, 0x080, 0x098, 0x0500, 0x0200, 0x0204};

const char *board_name(std::uint8_t pick) {
  static const char *names[] = {"evg0", "evr0", "evr1"};
  return names[pick % 3];
}

// A register of the board, or any word of its window.
std::uint32_t offset(Call &c, bool evg) {
  const std::uint8_t tag = c.byte();
  const std::uint32_t *regs = evg ? kEvgRegs : kEvrRegs;
  const std::size_t n = evg ? sizeof kEvgRegs / 4 : sizeof kEvrRegs / 4;
  if (tag < n) return regs[tag];
  const std::uint32_t window = evg ? 0x10000 : 0x8000;
  return (static_cast<std::uint32_t>(c.arg()) * 4) % window;
}

}  // namespace

const Op kSimOps[] = {
    {200, "inject_event", Op::Any, [](Call &c) { sim::inject_event(c.byte()); }},
    {201, "advance", Op::Any,
     [](Call &c) {
       static const std::uint64_t ticks[] = {1, 2, 3, 10, 100, 1000, 12500, 125000};
       sim::advance(ticks[c.byte() % 8]);
     }},
    {202, "poke32", Op::Any,
     [](Call &c) {
       const char *board = board_name(c.byte());
       const std::uint32_t off = offset(c, board[2] == 'g');
       sim::poke32(board, off, c.word());
     }},
    {203, "set_irq_flag", Op::Any,
     [](Call &c) { sim::set_irq_flag(board_name(c.byte()), c.word()); }},
    {204, "erapiDebug", Op::Any, [](Call &c) { erapiDebug = c.word(); }},
    {205, "set_rx_error", Op::Any,
     [](Call &c) {
       const int receiver = c.byte() % 2;
       sim::set_rx_error(receiver, c.byte() & 1);
     }},
};
const std::size_t kSimOpCount = sizeof kSimOps / sizeof kSimOps[0];

}  // namespace zfuzz
