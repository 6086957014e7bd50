#include "boards/evg/evg_evan.h"

#include "boards/evg/evg_model.h"
#include "boards/layout.h"
#include "egbits.h"

namespace zelt::sim {

namespace off = layout::evg;

EvgEvan::EvgEvan(Evg &evg) : evg_(evg) {
  RegisterFile &r = evg.regs;
  r.on_write(off::EvanControl,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t act = value & mask;
               r.clear_bits(o, EVG_EVANCONTROL_EVANRSTCNT);
               if (act & EVG_EVANCONTROL_EVANRST) queue_.clear();
               if (act & EVG_EVANCONTROL_EVANRSTCNT) count_start_ = evg_.sys.now();
               show_available();
             });
  const auto head = [this](std::uint32_t held, auto field) {
    return queue_.size() ? field(queue_.front()) : held;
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
  r.after_read(off::EvanTimeL, [this](std::uint32_t) { pop(); });
}

void EvgEvan::show_available() {
  evg_.regs.put_bits(off::EvanControl, EVG_EVANCONTROL_EVANRST, queue_.size() > 0);
}

void EvgEvan::capture(std::uint8_t code) {
  if (!(evg_.regs.get32(off::EvanControl) & EVG_EVANCONTROL_EVANENA)) return;
  if (queue_.push({code, evg_.sys.now() - count_start_})) show_available();
}

void EvgEvan::pop() {
  if (!queue_.size()) return;
  const Record &rec = queue_.front();
  RegisterFile &r = evg_.regs;
  r.set32(off::EvanCode, rec.code);
  r.set32(off::EvanTimeH, static_cast<std::uint32_t>(rec.time >> 32));
  r.set32(off::EvanTimeL, static_cast<std::uint32_t>(rec.time));
  queue_.pop();
  show_available();
}

}  // namespace zelt::sim
