#include "host/clock.h"

#include <algorithm>

namespace zelt::sim {

namespace {
// std::push_heap builds a max-heap: order so that the earliest is on top.
struct Later {
  template <class E>
  bool operator()(const E &a, const E &b) const {
    return a.due != b.due ? a.due > b.due : a.ticket > b.ticket;
  }
};
}  // namespace

void Clock::schedule(Timer &t, std::uint64_t at) {
  t.due_ = std::max(at, now_);
  t.ticket_ = ++tickets_;
  t.armed_ = true;
  heap_.push_back({t.due_, t.ticket_, &t});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Clock::run_until(std::uint64_t target) {
  while (!heap_.empty() && heap_.front().due <= target) {
    const Entry e = heap_.front();
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
    Timer &t = *e.timer;
    if (!t.armed_ || t.ticket_ != e.ticket) continue;  // rescheduled or cancelled
    now_ = e.due;
    t.armed_ = false;
    t.fire_();
  }
  if (target > now_) now_ = target;
}

}  // namespace zelt::sim
