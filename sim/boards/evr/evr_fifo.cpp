#include "boards/evr/evr_fifo.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "erbits.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrFifo::EvrFifo(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.read_only(off::Status, 0xFFFFFFFF);
  set_running(false);
  r.on_write(off::Control,
             [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t act = value & mask;
               r.clear_bits(o, EVR_CONTROL_FIFORST | EVR_CONTROL_FIFOEN | EVR_CONTROL_FIFODIS);
               if (act & EVR_CONTROL_FIFORST) empty();
               if (act & EVR_CONTROL_FIFOEN) set_running(true);
               if (act & EVR_CONTROL_FIFODIS) set_running(false);
             });
  r.on_read(off::FIFOEvent, [this](std::uint32_t, std::uint32_t held) {
    return queue_.size() ? queue_.front().code : held;
  });
  r.after_read(off::FIFOEvent, [this](std::uint32_t) { pop(); });
}

void EvrFifo::set_running(bool on) {
  running_ = on;
  evr_.regs.put_bits(off::Status, EVR_STATUS_FIFOSTOP, !on);
}

void EvrFifo::save(std::uint8_t code) {
  if (!running_) return;
  if (queue_.push({code, evr_.time.seconds(), evr_.time.timestamp()}))
    evr_.irq.set_event(true);
  else
    evr_.irq.raise(EVR_IRQFLAG_FF);
}

void EvrFifo::pop() {
  if (!queue_.size()) return;
  const Record &rec = queue_.front();
  evr_.regs.set32(off::FIFOEvent, rec.code);
  evr_.regs.set32(off::FIFOSeconds, rec.seconds);
  evr_.regs.set32(off::FIFOTimestamp, rec.timestamp);
  queue_.pop();
  evr_.irq.set_event(queue_.size() > 0);
}

void EvrFifo::empty() {
  queue_.clear();
  evr_.irq.set_event(false);
}

}  // namespace zelt::sim
