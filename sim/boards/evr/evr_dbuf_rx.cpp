/*
 * Takes data buffers into the receiver's registers. The control word itself is the reception
 * state: the write handler starts and stops it, and deliver() ends it with a buffer, or drops the
 * buffer when nothing is being received.
 */
#include "boards/evr/evr_dbuf_rx.h"

#include <algorithm>
#include <cstring>

#include "boards/evr/evr_model.h"
#include "boards/layout.h"

namespace zelt::sim {

namespace off = layout::evr;

namespace {
constexpr std::uint32_t RXMODE = EVR_DATABUFCONTROL_RXMODE, RXENA = EVR_DATABUFCONTROL_RXENA,
                        RXSTOP = EVR_DATABUFCONTROL_RXSTOP, RXSIZE = EVR_DATABUFCONTROL_RXSIZE,
                        RXERR = EVR_DATABUFCONTROL_RXERR;
bool in_reception(std::uint32_t w) { return (w & RXMODE) && (w & RXENA); }
}  // namespace

EvrDbufRx::EvrDbufRx(Evr &evr, State &state) : evr_(evr), state_(state) {
  RegisterFile &r = evr.regs;
  // The size and RXERR belong to the board. RXENA written 1 starts a
  // reception (with RXMODE on), RXSTOP written 1 stops one.
  r.on_write(off::DataBufControl,
             [&r](std::uint32_t o, std::uint32_t old, std::uint32_t value, std::uint32_t mask) {
               // The word already holds the write here, so only old tells whether a reception was
               // running. RXENA and RXSTOP written together therefore start an idle receiver with
               // RXMODE on, and stop a running one.
               std::uint32_t w = r.get32(o);
               const std::uint32_t act = value & mask;
               if ((act & RXENA) && !in_reception(old) && (w & RXMODE))
                 w = (w | RXENA) & ~(RXSTOP | RXSIZE | RXERR);
               else if ((act & RXSTOP) && in_reception(old))
                 w = (w | RXSTOP) & ~RXENA;
               r.set32(o, w);
             });
}

bool EvrDbufRx::receiving() const { return in_reception(evr_.regs.get32(off::DataBufControl)); }

void EvrDbufRx::deliver(const std::uint8_t *data, std::size_t size) {
  if (!receiving()) return;
  RegisterFile &r = evr_.regs;
  // A longer buffer is cut to EVR_DBUF_BYTES, and the cut size is the one shown.
  size = std::min<std::size_t>(size, EVR_DBUF_BYTES);
  std::memcpy(r.bytes(off::Databuf), data, size);
  // The old size has to be cleared first, since the new one is ORed in.
  const std::uint32_t w = r.get32(off::DataBufControl) & ~(RXSIZE | RXENA | RXERR);
  r.set32(off::DataBufControl,
          w | static_cast<std::uint32_t>(size) | RXSTOP | (state_.error ? RXERR : 0));
  evr_.irq.raise(EVR_IRQFLAG_DBUF);
}

}  // namespace zelt::sim
