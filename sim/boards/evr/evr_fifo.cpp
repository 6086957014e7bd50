#include "boards/evr/evr_fifo.h"

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "boards/part_lock.h"

namespace zelt::sim {

namespace off = layout::evr;

namespace {
std::uint64_t seen(const std::uint64_t &count) { return __atomic_load_n(&count, __ATOMIC_ACQUIRE); }

void count_to(std::uint64_t &count, std::uint64_t n) {
  __atomic_store_n(&count, n, __ATOMIC_RELEASE);
}

// The record the last read of FIFOEvent on this thread showed (its number
// + 1), or 0 for none: taking out follows what the read showed, as the
// sender may put a record into an empty FIFO between the two.
thread_local std::uint64_t shown_record = 0;
}  // namespace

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
  // The oldest record's code, and taking it out, in one hold of the FIFO's
  // lock (counted in lock_holds: a lean reader takes nothing out meanwhile), so
  // two readers never take the same record. Watchers see it only through
  // the interrupt request it may end.
  r.guard(off::FIFOEvent, state_.lock, {off::IrqEnable, EvrIrq::EVENT_REQUESTS}, state_.lock_holds);
  r.on_read(off::FIFOEvent, [this](std::uint32_t, std::uint32_t) {
    const std::uint64_t taken = seen(state_.taken);
    shown_record = holds(taken) ? taken + 1 : 0;
    return shown_record ? state_.ring[taken % SLOTS].code : latched(off::FIFOEvent);
  });
  r.after_read(off::FIFOEvent, [this](std::uint32_t) { pop(); });
  for (const std::uint32_t word : {off::FIFOSeconds, off::FIFOTimestamp})
    r.on_read(word, [this](std::uint32_t at, std::uint32_t) { return latched(at); });
}

void EvrFifo::power_on() { make_part_lock(state_.lock, evr_.sys.shared_by_processes()); }

bool EvrFifo::running() const { return !(evr_.regs.get32(off::Status) & EVR_STATUS_FIFOSTOP); }

void EvrFifo::set_running(bool on) { evr_.regs.put_bits(off::Status, EVR_STATUS_FIFOSTOP, !on); }

// Readers that take no lock may move the count on meanwhile: looked at
// again until it stands still.
std::uint32_t EvrFifo::latched(std::uint32_t off) const {
  std::uint32_t value;
  while (!latched(state_, off, seen(state_.taken), value)) {
  }
  return value;
}

void EvrFifo::wait_for_readers() { PartLock once(state_.lock, &state_.lock_holds); }

// By the model (put is its own): taken is read first, put only grows
// meanwhile, so the size is never short of a record a reader took.
std::uint32_t EvrFifo::size() const {
  const std::uint64_t taken = seen(state_.taken);
  return static_cast<std::uint32_t>(state_.put - taken);
}

// The readers' count is looked at only when the FIFO seems full: every
// look costs the sender a cache line the readers write. The record is
// whole before its seq says so, and counted as put in after: a sender that
// dies between the two leaves a record that repair() counts. EVENT may
// have risen with the record, whoever took what before: the interrupt
// request is looked at again (it is EVENT's own state).
void EvrFifo::save(std::uint8_t code) {
  if (!running()) return;
  const std::uint64_t put = state_.put;
  if (put - state_.taken_seen >= DEPTH && put - (state_.taken_seen = seen(state_.taken)) >= DEPTH) {
    ++state_.dropped;
    evr_.irq.raise(EVR_IRQFLAG_FF);
    return;
  }
  // Relaxed stores: a lockless reader of the latched words may look at a
  // slot the sender reuses (and then looks again).
  Record &rec = state_.ring[put % SLOTS];
  __atomic_store_n(&rec.code, code, __ATOMIC_RELAXED);
  __atomic_store_n(&rec.seconds, evr_.time.seconds(), __ATOMIC_RELAXED);
  __atomic_store_n(&rec.timestamp, evr_.time.timestamp(), __ATOMIC_RELAXED);
  __atomic_store_n(&rec.seq, static_cast<std::uint32_t>(put + 1), __ATOMIC_RELEASE);
  state_.put = put + 1;
  evr_.irq.event_rose();
}

void EvrFifo::repair() {
  if (holds(state_.put)) ++state_.put;
}

// Under the FIFO's lock, counted in lock_holds: no other reader takes a record
// out meanwhile, so the count moves on with a store. Only the record the
// read showed goes out.
void EvrFifo::pop() {
  const std::uint64_t shown = shown_record;
  shown_record = 0;
  if (shown == 0) return;
  count_to(state_.taken, shown);
  if (!holds(shown)) evr_.irq.event_fell();
}

// The words latched from the last record taken out keep what they show:
// that record moves to the slot of the last one put in, which the empty
// FIFO leaves latched (the model holds the model lock: nothing is put in
// meanwhile; the slot is the same when the FIFO is empty already).
void EvrFifo::empty() {
  {
    PartLock held(state_.lock, &state_.lock_holds);
    const std::uint64_t put = state_.put;
    const Record last = state_.ring[(seen(state_.taken) - 1) % SLOTS];
    Record &to = state_.ring[(put - 1) % SLOTS];
    __atomic_store_n(&to.code, last.code, __ATOMIC_RELAXED);
    __atomic_store_n(&to.seconds, last.seconds, __ATOMIC_RELAXED);
    __atomic_store_n(&to.timestamp, last.timestamp, __ATOMIC_RELAXED);
    count_to(state_.taken, put);
  }
  evr_.irq.event_fell();
}

}  // namespace zelt::sim
