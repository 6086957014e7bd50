/*
 * Queues a timestamped record for each event passed to capture() while the unit is enabled, and
 * serves the oldest one through read hooks. Software has to read the code and the high time before
 * the low time, because reading the low time ends in pop(). Changes to the queue are followed by
 * show_available(), which keeps EVANRST in step with it.
 */
#include "boards/evg/evg_evan.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgEvan::EvgEvan(Evg &evg, State &state) : evg_(evg), state_(state) {
  RegisterFile &r = evg.regs;
  // EVANRST shows whether a record waits; written as 1 it empties the queue.
  r.on_write(off::EvanControl,
             [this](std::uint32_t, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t act = value & mask;
               if (act & EVG_EVANCONTROL_EVANRST) state_.queue.clear();
               if (act & EVG_EVANCONTROL_EVANRSTCNT) state_.count_start = evg_.sys.now();
               show_available();
             });
  // With an empty queue the held register value is returned, which pop() fills with the last
  // record taken.
  const auto head = [this](std::uint32_t held, auto field) {
    return state_.queue.size() ? field(state_.queue.front()) : held;
  };
  r.on_read(off::EvanCode, [head](std::uint32_t, std::uint32_t held) {
    return head(held, [](const Record &rec) { return rec.code; });
  });
  r.on_read(off::EvanTimeH, [head](std::uint32_t, std::uint32_t held) {
    return head(held, [](const Record &rec) { return static_cast<std::uint32_t>(rec.time >> 32); });
  });
  r.on_read(off::EvanTimeL, [head](std::uint32_t, std::uint32_t held) {
    return head(held, [](const Record &rec) { return static_cast<std::uint32_t>(rec.time); });
  });
  // Popping after the read lets that same read still return the record being taken.
  r.after_read(off::EvanTimeL, [this](std::uint32_t) { pop(); });
}

void EvgEvan::show_available() {
  evg_.regs.put_bits(off::EvanControl, EVG_EVANCONTROL_EVANRST, state_.queue.size() > 0);
}

void EvgEvan::capture(std::uint8_t code) {
  if (!(evg_.regs.get32(off::EvanControl) & EVG_EVANCONTROL_EVANENA)) return;
  if (state_.queue.push({code, 0, evg_.sys.now() - state_.count_start})) show_available();
}

void EvgEvan::pop() {
  RecordQueue<Record, DEPTH> &q = state_.queue;
  if (!q.size()) return;
  // This refers into the queue, so the fields are copied to the registers before q.pop().
  const Record &rec = q.front();
  RegisterFile &r = evg_.regs;
  r.set32(off::EvanCode, rec.code);
  r.set32(off::EvanTimeH, static_cast<std::uint32_t>(rec.time >> 32));
  r.set32(off::EvanTimeL, static_cast<std::uint32_t>(rec.time));
  q.pop();
  show_available();
}

}  // namespace zelt::sim
