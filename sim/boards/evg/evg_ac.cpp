#include "boards/evg/evg_ac.h"

#include <algorithm>

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace off = layout::evg;

namespace {
constexpr std::uint32_t kTriggerEvents = 0x0000FFFF;  // ACMap bits with a trigger event
}

EvgAc::EvgAc(Evg &evg)
    : evg_(evg), mains_timer_([this] { mains(); }), due_timer_([this] { deliver(); }) {
  set_frequency(AC_DEFAULT_HZ);
}

void EvgAc::set_frequency(double hz) {
  Clock &clock = evg_.sys.clock;
  const double ticks = hz > 0 ? std::min(TICKS_PER_SECOND / hz, 1e18) : 0;  // 0: no mains
  period_ = hz > 0 ? std::max<std::uint64_t>(1, static_cast<std::uint64_t>(ticks + 0.5)) : 0;
  counted_ = 0;
  if (period_)
    clock.schedule(mains_timer_, clock.now() + period_);
  else
    clock.cancel(mains_timer_);
}

void EvgAc::mains() {
  Clock &clock = evg_.sys.clock;
  clock.schedule(mains_timer_, clock.now() + period_);
  const std::uint32_t c = evg_.regs.get32(off::ACControl);
  if (c & EVG_ACCONTROL_BYPASS) {
    pass(clock.now());
    return;
  }
  const unsigned divider = std::max(1u, (c & EVG_ACCONTROL_DIVIDER) >> EVG_ACCONTROL_DIVIDER_SHIFT);
  if (++counted_ < divider) return;
  counted_ = 0;
  std::uint64_t at = clock.now();
  if (c & EVG_ACCONTROL_SYNCMXC7) {
    const auto sync = evg_.mxc.next_firing(7, at);
    if (!sync) return;
    at = *sync;
  }
  pass(at + (c & EVG_ACCONTROL_DELAY) * AC_DELAY_TICKS);
}

void EvgAc::pass(std::uint64_t at) {
  due_.insert(std::upper_bound(due_.begin(), due_.end(), at), at);
  evg_.sys.clock.schedule(due_timer_, due_.front());
}

void EvgAc::deliver() {
  const std::uint64_t now = evg_.sys.now();
  while (!due_.empty() && due_.front() <= now) {
    due_.pop_front();
    evg_.triggers.fire_map(evg_.regs.get32(off::ACMap) & kTriggerEvents);
  }
  if (!due_.empty()) evg_.sys.clock.schedule(due_timer_, due_.front());
}

}  // namespace zelt::sim
