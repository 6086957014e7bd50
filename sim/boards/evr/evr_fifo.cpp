#include "boards/evr/evr_fifo.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

EvrFifo::EvrFifo(Evr &evr, State &state) : evr_(evr), state_(state) {
  RegisterFile &r = evr.regs;
  // Stopped at power-on; the running state is Status's FIFOSTOP bit.
  r.on_write(off::Control,
             [this](std::uint32_t, std::uint32_t, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t act = value & mask;
               if (act & EVR_CONTROL_FIFORST) empty();
               if (act & EVR_CONTROL_FIFOEN) set_running(true);
               if (act & EVR_CONTROL_FIFODIS) set_running(false);
             });
  r.on_read(off::FIFOEvent, [this](std::uint32_t, std::uint32_t held) {
    return state_.queue.size() ? state_.queue.front().code : held;
  });
  r.after_read(off::FIFOEvent, [this](std::uint32_t) { pop(); });
}

bool EvrFifo::running() const { return !(evr_.regs.get32(off::Status) & EVR_STATUS_FIFOSTOP); }

void EvrFifo::set_running(bool on) { evr_.regs.put_bits(off::Status, EVR_STATUS_FIFOSTOP, !on); }

void EvrFifo::save(std::uint8_t code) {
  if (!running()) return;
  if (state_.queue.push({code, evr_.time.seconds(), evr_.time.timestamp()}))
    evr_.irq.set_event(true);
  else
    evr_.irq.raise(EVR_IRQFLAG_FF);
}

void EvrFifo::pop() {
  RecordQueue<Record, DEPTH> &q = state_.queue;
  if (!q.size()) return;
  const Record &rec = q.front();
  evr_.regs.set32(off::FIFOEvent, rec.code);
  evr_.regs.set32(off::FIFOSeconds, rec.seconds);
  evr_.regs.set32(off::FIFOTimestamp, rec.timestamp);
  q.pop();
  evr_.irq.set_event(q.size() > 0);
}

void EvrFifo::empty() {
  state_.queue.clear();
  evr_.irq.set_event(false);
}

}  // namespace zelt::sim
