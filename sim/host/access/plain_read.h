// Reads that go around the model lock. A read of plain storage (a register
// the board gives no behaviour on read, or only a bit shown from counts)
// goes straight to the register's word, as a bus read of such a
// register on a board never waits for the board's other work: programs
// polling their own receivers, or all the same one, read at once. A read
// that is one part's alone (the receiver's FIFO) is a visit of that part,
// under its lock, unless watchers of the boards' signals would see what it
// changes (the FIFO's: an interrupt request it ends). The model takes
// the read instead (false) while something is due on the wall clock that
// could change what it shows, and while accesses go to a trace file or the
// system-wide trace. In the process's trace the read keeps its place: it is
// recorded where it happened, or a plain read is taken by the model when
// another thread of the process was inside the model meanwhile.
#ifndef ZELT_SIM_PLAIN_READ_H
#define ZELT_SIM_PLAIN_READ_H

#include <cstdint>

namespace zelt::sim::plain {

// A read of width bits at off (aligned) of board, done: its value, as the
// board shows it (the board's byte order).
bool read(int board, std::uint32_t off, unsigned width, std::uint32_t &value);

}  // namespace zelt::sim::plain

#endif
