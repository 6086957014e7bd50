/*
 * Queues received events with their time in a ring and hands them out through three registers.
 * Reading FIFOEvent shows the oldest code, then pop() copies that record into the held registers,
 * so FIFOEvent must be read before FIFOSeconds and FIFOTimestamp.
 */
#include "evr_fifo.h"

#include "evr_bits.h"
#include "evr_model.h"
#include "layout.h"

namespace zelt::sim {

namespace off = layout::evr;
using namespace zelt::evr;

EvrFifo::EvrFifo(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.read_only(off::Status, 0xFFFFFFFF);
  set_running(false);
  r.on_write(off::Control, [this, &r](std::uint32_t o, std::uint32_t, std::uint32_t value,
                                      std::uint32_t mask) {
    // The tests run in this order, so a write with both FIFOEN and FIFODIS ends up stopped.
    const std::uint32_t act = value & mask;
    r.clear_bits(o, ctrl::FIFORST | ctrl::FIFOEN | ctrl::FIFODIS);
    if (act & ctrl::FIFORST) empty();
    if (act & ctrl::FIFOEN) set_running(true);
    if (act & ctrl::FIFODIS) set_running(false);
  });
  r.on_read(off::FIFOEvent, [this](std::uint32_t, std::uint32_t held) {
    return count_ ? ring_[head_].code : held;
  });
  r.after_read(off::FIFOEvent, [this](std::uint32_t) { pop(); });
}

void EvrFifo::set_running(bool on) {
  running_ = on;
  evr_.regs.put_bits(off::Status, status::FIFOSTOP, !on);
}

void EvrFifo::save(std::uint8_t code) {
  if (!running_) return;
  // When full, the new event is dropped and the stored records stay.
  if (count_ == DEPTH) {
    evr_.irq.raise(irq::FF);
    return;
  }
  ring_[(head_ + count_) % DEPTH] = {code, evr_.time.seconds(), evr_.time.timestamp()};
  ++count_;
  evr_.irq.set_event(true);
}

void EvrFifo::pop() {
  if (!count_) return;
  const Record &rec = ring_[head_];
  evr_.regs.set32(off::FIFOEvent, rec.code);
  evr_.regs.set32(off::FIFOSeconds, rec.seconds);
  evr_.regs.set32(off::FIFOTimestamp, rec.timestamp);
  head_ = (head_ + 1) % DEPTH;
  --count_;
  evr_.irq.set_event(count_ > 0);
}

// The held registers are left alone and still show the last record popped.
void EvrFifo::empty() {
  head_ = count_ = 0;
  evr_.irq.set_event(false);
}

}  // namespace zelt::sim
