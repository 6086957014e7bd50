// Work that runs in several processes at once over one measured window:
// forked children set up, wait until every one of them is ready, count for
// the window, and report their counts to the parent over a pipe.
#ifndef ZELT_BENCH_PROCESSES_H
#define ZELT_BENCH_PROCESSES_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zelt::bench {

// A counter on a cache line of its own, in memory all the children share.
struct alignas(64) SharedCounter {
  std::atomic<std::uint64_t> value{0};
};

// What a child sees of the window.
class Window {
 public:
  Window(int ready_fd, int go_fd, SharedCounter *lines)
      : ready_(ready_fd), go_(go_fd), lines_(lines) {}
  // Says this child is set up; returns when the window opens (every child set up).
  void begin();
  bool begun() const { return begun_; }
  // Whether the window has closed: the child stops counting.
  bool over() const { return lines_[0].value.load(std::memory_order_relaxed) != 0; }
  // A counter of child k that every child reads.
  std::atomic<std::uint64_t> &progress(int k) { return lines_[1 + k].value; }

 private:
  int ready_, go_;
  SharedCounter *lines_;
  bool begun_ = false;
};

// What the children counted in the window, and its length; or why it failed.
struct Tally {
  std::uint64_t items = 0;
  double seconds = 0;
  std::string error;
};

// Child k of n: sets up, calls window.begin(), counts until window.over(),
// returns its count; throws std::exception on failure.
using Work = std::function<std::uint64_t(int k, Window &window)>;

// Runs work in n forked children (k = 0 .. n-1) over a window of `seconds`
// from the moment all are ready. The children leave with _exit, running
// nothing of the parent's.
Tally run_in_processes(int n, double seconds, const Work &work);

}  // namespace zelt::bench

#endif
