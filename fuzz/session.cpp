/*
 * Replays one fuzz input as a series of library calls on simulated boards and aborts on the first
 * broken rule. Session::run reads an operation id and, where the operation needs one, a board
 * choice, then builds a Call, which clears the simulator's trace. The operation draws its
 * arguments through that Call, calls the library and checks the result, and finish() applies the
 * checks common to all boards. Boards live in the session's open_ list: open_board adds them,
 * close_board only marks them, and run drops them once finish() is done.
 */
#include "session.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zfuzz {

unsigned long long calls_made = 0, inputs_run = 0;

namespace {

constexpr int kMaxRecords = 64;  // calls per input, so that every input runs fast
constexpr std::size_t kShownAccesses = 40;

// The register block a board's operations may reach: all of the generator's
// window, and the receiver's structure, not the 8 KiB mapped after it.
std::uint32_t block_size(Kind k) {
  return k == Kind::Evg ? sizeof(ZeltEgRegs) : sizeof(ZeltErRegs);
}

// 16-bit accesses belong to the output maps alone, on both boards.
constexpr Span kOutMaps = {0x400, 0x500};

// mincore fails with ENOMEM when part of the range is unmapped. It writes one byte per page, so 16
// entries just cover the largest window: 0x10000 bytes in 4 KiB pages.
bool mapped(const void *addr, std::size_t len) {
  unsigned char pages[16];
  return mincore(const_cast<void *>(addr), len, pages) == 0;
}

// The lowest descriptor number free now: an open that leaks a descriptor
// takes exactly this one.
int lowest_free_fd() {
  const int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

}  // namespace

// ---- Call ---------------------------------------------------------------------

Call::Call(Session &s, Input &in, const char *op, Board *board)
    : s_(s), in_(in), op_(op), board_(board) {
  // Accesses made before this point are lost to the checks, so a Call must be built before the
  // library call it judges.
  sim::trace::clear();
}

int Call::arg() {
  const int v = in_.arg();
  args_ += (args_.empty() ? "" : ", ") + std::to_string(v);
  shape_ += 'a';
  return v;
}

std::uint8_t Call::byte() {
  const std::uint8_t v = in_.byte();
  args_ += (args_.empty() ? "#" : ", #") + std::to_string(v);
  shape_ += 'b';
  return v;
}

const std::vector<sim::Access> &Call::accesses() {
  // The first request freezes the list. Asking before the library call has returned would hide its
  // later accesses from every check.
  if (!fetched_) {
    accesses_ = sim::trace::list();
    fetched_ = true;
  }
  return accesses_;
}

void Call::fail(const std::string &what) {
  const std::vector<sim::Access> &a = accesses();
  std::fprintf(stderr, "zelt-fuzz: %s(%s%s%s): %s\n", op_, board_ ? board_->name.c_str() : "",
               board_ && !args_.empty() ? ", " : "", args_.c_str(), what.c_str());
  for (std::size_t i = 0; i < a.size() && i < kShownAccesses; ++i)
    std::fprintf(stderr, "  %s\n", sim::trace::line(a[i]).c_str());
  if (a.size() > kShownAccesses) std::fprintf(stderr, "  ... %zu accesses in all\n", a.size());
  std::abort();
}

void Call::only(std::initializer_list<Span> spans) {
  for (const sim::Access &a : accesses()) {
    bool inside = false;
    // An access must fit wholly inside one span: with {0x20, 0x28}, a 32-bit access at 0x24 ends
    // at 0x28 and passes, while one at 0x28 fails. One that straddles two adjacent spans fails
    // too.
    for (const Span &s : spans)
      inside = inside || (a.offset >= s.begin && a.offset + a.width / 8 <= s.end);
    if (!inside) fail("access outside the operation's registers: " + sim::trace::line(a));
  }
}

void Call::checked(bool accepted, int result, std::initializer_list<Span> spans) {
  if (!accepted) {
    expect(result == -1, "a rejected argument gives -1");
    none();
  } else {
    only(spans);
  }
}

const sim::Access &Call::last_read(std::uint32_t offset) {
  const std::vector<sim::Access> &a = accesses();
  // Searches backwards because an operation may read the same register several times, and the
  // result is compared with the latest value.
  for (auto it = a.rbegin(); it != a.rend(); ++it)
    if (it->dir == sim::Dir::Read && it->offset == offset) return *it;
  fail("the register returned was never read");
}

void Call::read_back(int result, std::uint32_t offset) {
  expect(result == static_cast<int>(last_read(offset).value), "the result is the register as read");
}

void Call::bit_read_back(int result, std::uint32_t offset, std::uint32_t bit, bool inverted) {
  bit_getter(result, bit);
  const std::uint32_t v = last_read(offset).value;
  // For bit 0x4 and a register value of 0x5, the plain getter must return 0x4 and the inverted one
  // 0.
  expect(static_cast<std::uint32_t>(result) == ((inverted ? ~v : v) & bit),
         "the bit returned is the bit as read last");
}

void Call::finish() {
  static const bool verbose = std::getenv("ZELT_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "  %s(%s%s%s): %zu accesses\n", op_, board_ ? board_->name.c_str() : "",
                 board_ && !args_.empty() ? ", " : "", args_.c_str(), accesses().size());
  // Operations without a board, opening and closing among them, must leave the trace empty.
  if (!board_) {
    none();
    return;
  }
  const std::uint32_t size = block_size(board_->kind);
  for (const sim::Access &a : accesses()) {
    const std::uint32_t bytes = a.width / 8;
    if (a.board != board_->name) fail("access to another board: " + sim::trace::line(a));
    // Must come before the alignment check: a width below 8 would make bytes zero and the
    // remainder a division by zero.
    if (a.width != 16 && a.width != 32)
      fail("access neither 16 nor 32 bits wide: " + sim::trace::line(a));
    if (a.offset % bytes != 0) fail("unaligned access: " + sim::trace::line(a));
    if (a.offset + bytes > size) fail("access outside the register block: " + sim::trace::line(a));
    if (a.width == 16 && (a.offset < kOutMaps.begin || a.offset >= kOutMaps.end))
      fail("16-bit access outside the output maps: " + sim::trace::line(a));
  }
}

// ---- Opening and closing --------------------------------------------------------

void open_board(Call &c, Kind kind, const std::string &path) {
  const bool evg_node = path == sim::evg_path();
  const bool evr_node = path == sim::evr_path(0) || path == sim::evr_path(1);
  const bool opens = kind == Kind::Evg ? evg_node : evr_node;
  // A node of the other kind opens but refuses a window of the wrong
  // length; /dev/null opens and has no mapping at all.
  const bool map_refused = !opens && (evg_node || evr_node || path == "/dev/null");

  // The address of c serves as a marker that is neither null nor MAP_FAILED, so a pointer Open
  // left alone can be told from one it stored.
  void *const untouched = &c;
  void *regs = untouched;
  // Taken before Open, since a descriptor leaked by a failed Open would occupy this number.
  const int free_fd = lowest_free_fd();
  int fd;
  if (kind == Kind::Evg) {
    volatile ZeltEgRegs *eg = static_cast<volatile ZeltEgRegs *>(regs);
    fd = EvgOpen(&eg, path.c_str());
    regs = const_cast<ZeltEgRegs *>(eg);
  } else {
    volatile ZeltErRegs *er = static_cast<volatile ZeltErRegs *>(regs);
    fd = EvrOpen(&er, path.c_str());
    regs = const_cast<ZeltErRegs *>(er);
  }
  c.none();  // Open touches no register
  const std::size_t window = kind == Kind::Evg ? 0x10000 : 0x8000;
  if (opens) {
    c.expect(fd >= 0, "Open of a board node succeeds");
    c.expect(regs != untouched && regs != MAP_FAILED && mapped(regs, window),
             "Open stores the address of a mapped window");
    // Adding a board may move the others in memory, so pointers from pick() do not survive this.
    // The name is the last path component, which finish() compares with the board named in the
    // trace.
    c.session().open().push_back({kind, fd, regs, path.substr(path.rfind('/') + 1), window});
    return;
  }
  c.expect(fd == -1, "Open of a path that is no board node fails");
  c.expect(
      regs == (map_refused ? MAP_FAILED : untouched),
      map_refused ? "a refused mapping leaves MAP_FAILED" : "a failed open leaves the pointer");
  c.expect(fcntl(free_fd, F_GETFD) == -1, "a failed Open leaves no descriptor open");
}

void close_board(Call &c, Board &b) {
  const int r = b.kind == Kind::Evg ? EvgClose(b.fd) : EvrClose(b.fd);
  c.none();
  c.expect(r == 0, "Close of an open board returns 0");
  // Cleared so that an old ENOMEM cannot satisfy the check; any other mincore error does not prove
  // the window is gone.
  errno = 0;
  c.expect(!mapped(b.regs, b.window) && errno == ENOMEM, "Close releases the window Open mapped");
  c.session().forget(b);
}

// ---- Session --------------------------------------------------------------------

Session::Session() {
  sim::reset(2);
  erapiDebug = 1;
  Input none(nullptr, 0);
  Call g(*this, none, "EvgOpen", nullptr);
  open_board(g, Kind::Evg, sim::evg_path());
  Call r(*this, none, "EvrOpen", nullptr);
  open_board(r, Kind::Evr, sim::evr_path(0));
}

Session::~Session() {
  Input none(nullptr, 0);
  // Closing only sets a flag and never erases from open_, so the loop's references stay valid.
  for (Board &b : open_) {
    if (b.closed) continue;
    Call c(*this, none, b.kind == Kind::Evg ? "EvgClose" : "EvrClose", nullptr);
    close_board(c, b);
  }
}

Board *Session::pick(Kind kind, std::uint8_t pick) {
  std::vector<Board *> of_kind;
  for (Board &b : open_)
    if (b.kind == kind && !b.closed) of_kind.push_back(&b);
  // The choice wraps around: with three boards open, a pick of 7 selects index 1.
  return of_kind.empty() ? nullptr : of_kind[pick % of_kind.size()];
}

void Session::forget(Board &b) {
  // The entry stays in open_ because the current Call may still point to it, and finish() reads
  // its kind and name.
  b.closed = true;
  closed_.push_back(b.fd);
}

std::vector<int> Session::stale_fds() const {
  std::vector<int> out;
  for (int fd : closed_) {
    bool held = false;
    // The system reuses descriptor numbers, so a number closed earlier may belong to a newer
    // board. The fcntl test below also drops numbers now held by anything else.
    for (const Board &b : open_) held = held || (b.fd == fd && !b.closed);
    if (!held && fcntl(fd, F_GETFD) == -1) out.push_back(fd);
  }
  return out;
}

void Session::run(Input &in) {
  static const std::array<const Op *, 256> by_id = [] {
    std::array<const Op *, 256> t{};
    // Ids must lie in 0..255, and the pointers stay valid because operations() returns a list that
    // is never changed. Unused ids stay null.
    for (const Op &op : operations()) t[static_cast<std::size_t>(op.id)] = &op;
    return t;
  }();
  for (int records = 0; in.more() && records < kMaxRecords;) {
    const Op *op = by_id[in.byte()];
    // An unknown id costs one byte and does not count towards kMaxRecords, whereas a record that
    // finds no open board does count.
    if (!op) continue;
    ++records;
    Board *b = nullptr;
    if (op->target != Op::Any) {
      b = pick(op->target == Op::Evg ? Kind::Evg : Kind::Evr, in.byte());
      if (!b) continue;
    }
    Call c(*this, in, op->name, b);
    op->run(c);
    c.finish();
    ++calls_made;
    // Runs after finish(), the last use of the board pointer held by the Call.
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](const Board &x) { return x.closed; }),
                open_.end());
  }
}

const std::vector<Op> &operations() {
  static const std::vector<Op> all = [] {
    std::vector<Op> v;
    const std::pair<const Op *, std::size_t> tables[] = {{kBoardOps, kBoardOpCount},
                                                         {kEvgOps, kEvgOpCount},
                                                         {kEvrOps, kEvrOpCount},
                                                         {kSimOps, kSimOpCount}};
    for (const auto &[table, n] : tables) v.insert(v.end(), table, table + n);
    return v;
  }();
  return all;
}

}  // namespace zfuzz
