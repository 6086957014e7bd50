#include "host/access/padding.h"

#include "host/access/decode.h"
#include "host/access/objects.h"

namespace zelt::sim::padding {

namespace {

constexpr std::uintptr_t kAlign = 16;
constexpr int kMaxTargets = 64;  // branches into the range searched

struct Run {
  std::uintptr_t start, end;
};

bool lands_in(const std::uintptr_t *targets, int n, const Run &r) {
  for (int i = 0; i < n; ++i)
    if (targets[i] >= r.start && targets[i] < r.end) return true;
  return false;
}

// The start of the earliest function that overlaps [lowest, site], as the
// dynamic symbols give it; else the site.
std::uintptr_t decode_from(std::uintptr_t lowest, std::uintptr_t site) {
  for (std::uintptr_t a = lowest; a < site; a += kAlign)
    if (const std::uintptr_t f = objects::function_start(a)) return f;
  const std::uintptr_t f = objects::function_start(site);
  return f ? f : site;
}

}  // namespace

Slot find(std::uintptr_t site, std::uintptr_t end) {
  // A jmp rel8 at the site reaches 128 bytes back and 127 on from its end.
  const std::uintptr_t jump_end = site + code_write::kJump8, lowest = jump_end - 128,
                       highest = jump_end + 127;
  const std::uintptr_t from = decode_from(lowest, site);
  // Past the reach only far enough to see where a run ends.
  const std::uintptr_t stop = highest + 64 < end ? highest + 64 : end;
  std::uintptr_t targets[kMaxTargets];
  int n_targets = 0;
  constexpr int kMaxRuns = 16;
  Run runs[kMaxRuns];
  int n_runs = 0;
  bool after_exit = false, in_run = false, saw_site = false;
  std::uintptr_t run_start = 0;
  for (std::uintptr_t pos = from; pos < stop;) {
    const decode::Shape s = decode::shape(pos, end - pos);
    if (s.length == 0) break;
    if (pos == site) saw_site = true;
    if (pos < site && pos + s.length > site) return {0, 0};  // not the boundaries the CPU ran
    if (s.target >= lowest && s.target < stop) {
      if (n_targets == kMaxTargets) return {0, 0};
      targets[n_targets++] = s.target;
    }
    if (s.filler && after_exit) {
      if (!in_run) run_start = pos;
      in_run = true;
    } else {
      if (in_run && pos % kAlign == 0 && n_runs < kMaxRuns) runs[n_runs++] = {run_start, pos};
      in_run = false;
      after_exit = s.ends_flow;
    }
    pos += s.length;
  }
  if (!saw_site) return {0, 0};
  for (int i = 0; i < n_runs; ++i) {
    const Run &r = runs[i];
    if (lands_in(targets, n_targets, r)) continue;
    const std::uintptr_t slot = r.start > lowest ? r.start : lowest;
    if (slot + kSlot <= r.end && r.end - slot <= kMaxRun && slot <= highest &&
        (slot >= jump_end || slot + kSlot <= site))
      return {slot, r.end};
  }
  return {0, 0};
}

}  // namespace zelt::sim::padding
