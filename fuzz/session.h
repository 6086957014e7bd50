// One fuzzing input run against a fresh simulated system: the boards it has
// open, and for every operation call the checks on what the call did. A
// call's accesses come from the simulator's trace; every call must stay
// inside its board's register block, and each operation names the registers
// it may touch and the results it may return. A failed check prints the
// operation, its arguments and its accesses, and aborts.
#ifndef ZELT_FUZZ_SESSION_H
#define ZELT_FUZZ_SESSION_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "egapi.h"
#include "erapi.h"
#include "input.h"
#include "zelt_sim.h"

namespace zfuzz {

namespace sim = zelt::sim;

enum class Kind { Evg, Evr };

struct Board {
  Kind kind;
  int fd;
  void *regs;        // the register-block pointer Open stored
  std::string name;  // the board the window belongs to, as the trace names it
  std::size_t window;
  bool closed = false;  // closed by the current call; dropped after it
};

// Register offsets [begin, end) of a board.
struct Span {
  std::uint32_t begin, end;
};

#define ZF_EG(field)                                                                     \
  ::zfuzz::Span {                                                                        \
    offsetof(ZeltEgRegs, field), offsetof(ZeltEgRegs, field) + sizeof(ZeltEgRegs::field) \
  }
#define ZF_ER(field)                                                                     \
  ::zfuzz::Span {                                                                        \
    offsetof(ZeltErRegs, field), offsetof(ZeltErRegs, field) + sizeof(ZeltErRegs::field) \
  }

// Element i of an array of n equal elements that fills `all`.
inline Span element(Span all, std::uint32_t n, std::uint32_t i) {
  const std::uint32_t size = (all.end - all.begin) / n;
  return {all.begin + i * size, all.begin + (i + 1) * size};
}

// Index bounds, compared as unsigned numbers the way the library does.
inline bool within(int v, unsigned last) { return static_cast<unsigned>(v) <= last; }

class Session;

class Call {
 public:
  Call(Session &s, Input &in, const char *op, Board *board);

  // Arguments, logged for the failure message.
  int arg();
  unsigned word() { return static_cast<unsigned>(arg()); }
  std::uint8_t byte();

  volatile ZeltEgRegs *eg() const { return static_cast<volatile ZeltEgRegs *>(board_->regs); }
  volatile ZeltErRegs *er() const { return static_cast<volatile ZeltErRegs *>(board_->regs); }
  Board &board() const { return *board_; }
  Session &session() const { return s_; }
  // The arguments taken so far, 'a' for arg() or word(), 'b' for byte().
  const std::string &shape() const { return shape_; }

  // What the call did on the bus, read once after it returned.
  const std::vector<sim::Access> &accesses();

  [[noreturn]] void fail(const std::string &what);
  void expect(bool ok, const char *what) {
    if (!ok) fail(what);
  }

  // Every access lies in one of the spans.
  void only(std::initializer_list<Span> spans);
  void none() { expect(accesses().empty(), "no register access"); }
  // An argument check: rejected, the result is -1 and nothing is touched;
  // otherwise the accesses lie in the spans.
  void checked(bool accepted, int result, std::initializer_list<Span> spans);
  // The same for a setter whose accepted result is 0.
  void setter(bool accepted, int result, std::initializer_list<Span> spans) {
    checked(accepted, result, spans);
    if (accepted) expect(result == 0, "an accepted call returns 0");
  }
  void bit_getter(int result, std::uint32_t bit) {
    expect((static_cast<std::uint32_t>(result) & ~bit) == 0, "a bit getter returns only its bit");
  }
  // The result is the last value read from the register at offset, whole,
  // or only its bit (inverted for a getter of a disable bit).
  void read_back(int result, std::uint32_t offset);
  void bit_read_back(int result, std::uint32_t offset, std::uint32_t bit, bool inverted = false);
  // The checks every call passes: its board, inside the register block,
  // aligned, 16 bits only on the output maps. ZELT_FUZZ_VERBOSE set in the
  // environment lists every call.
  void finish();

 private:
  const sim::Access &last_read(std::uint32_t offset);
  Session &s_;
  Input &in_;
  const char *op_;
  Board *board_;
  std::string args_;
  std::string shape_;
  std::vector<sim::Access> accesses_;
  bool fetched_ = false;
};

class Session {
 public:
  static constexpr int kMaxBoards = 8;

  Session();   // a fresh system of one generator and two receivers, evg0 and evr0 open
  ~Session();  // closes every board still open, each checked

  // The board of a kind that `pick` selects among those open, or null.
  Board *pick(Kind kind, std::uint8_t pick);
  std::vector<Board> &open() { return open_; }
  void forget(Board &b);
  // Descriptor numbers of boards closed in this input that no board holds now.
  std::vector<int> stale_fds() const;

  void run(Input &in);  // every record of the input, in order

 private:
  std::vector<Board> open_;
  std::vector<int> closed_;
};

// One operation the harness can call. Ids are stable across versions so that
// the corpus keeps its meaning: new operations take new ids, none is reused.
struct Op {
  int id;
  const char *name;
  enum Target { Evg, Evr, Any } target;
  void (*run)(Call &);
};

const std::vector<Op> &operations();  // every table, by id
extern const Op kBoardOps[];
extern const std::size_t kBoardOpCount;
extern const Op kEvgOps[];
extern const std::size_t kEvgOpCount;
extern const Op kEvrOps[];
extern const std::size_t kEvrOpCount;
extern const Op kSimOps[];
extern const std::size_t kSimOpCount;

// Opens a board through the library and checks the outcome; on success the
// board joins the session.
void open_board(Call &c, Kind kind, const std::string &path);
void close_board(Call &c, Board &b);

// Calls and inputs run so far (reported at exit).
extern unsigned long long calls_made, inputs_run;

}  // namespace zfuzz

#endif
