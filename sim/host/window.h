// The board windows mapped into the process. Each is an address range with
// no access rights, followed by a guard range (also without rights) so that
// an access just past a window is still known to belong to its board.
// Lookups are lock-free and read one bucket of a table indexed by address,
// whatever the number of windows: the trap handler and every patched site
// run them before they take the model lock, and faults elsewhere must never
// wait for it. Windows are made and removed under the model lock.
#ifndef ZELT_SIM_WINDOW_H
#define ZELT_SIM_WINDOW_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim::windows {

constexpr std::size_t GUARD = 0x10000;

struct Window {
  std::uintptr_t base;
  std::size_t len;
  int board;  // the trace numbering: 0 generator, n + 1 receiver n
  int prot;   // PROT_READ, PROT_WRITE as mapped
};

// Maps a window of len bytes for board (at addr when fixed). Returns its
// address, or MAP_FAILED with errno set.
void *create(int board, std::size_t len, int prot, void *addr, bool fixed);
// The window that addr lies in or just past (in its guard).
bool find(std::uintptr_t addr, Window &out);
// Unmaps the window starting at addr: 1 when done, 0 when addr starts no
// window, -1 (EINVAL) when len is not the window's length.
int destroy(void *addr, std::size_t len);

}  // namespace zelt::sim::windows

#endif
