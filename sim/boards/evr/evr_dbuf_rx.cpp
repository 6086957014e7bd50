#include "boards/evr/evr_dbuf_rx.h"

#include <algorithm>
#include <cstring>

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "dbuf.h"
#include "erbits.h"

namespace zelt::sim {

namespace off = layout::evr;

namespace {
bool in_reception(std::uint32_t w) {
  return (w & EVR_DATABUFCONTROL_RXMODE) && (w & EVR_DATABUFCONTROL_RXENA);
}
}  // namespace

EvrDbufRx::EvrDbufRx(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.on_write(off::DataBufControl, [&r](std::uint32_t o, std::uint32_t old, std::uint32_t value,
                                       std::uint32_t mask) {
    const std::uint32_t board_bits = EVR_DATABUFCONTROL_RXSIZE | EVR_DATABUFCONTROL_RXERR;
    std::uint32_t w = (r.get32(o) & ~board_bits) | (old & board_bits);
    const std::uint32_t act = value & mask;
    if ((act & EVR_DATABUFCONTROL_RXENA) && !in_reception(old) && (w & EVR_DATABUFCONTROL_RXMODE))
      w = (w | EVR_DATABUFCONTROL_RXENA) & ~(EVR_DATABUFCONTROL_RXSTOP | board_bits);
    else if ((act & EVR_DATABUFCONTROL_RXSTOP) && in_reception(old))
      w = (w | EVR_DATABUFCONTROL_RXSTOP) & ~EVR_DATABUFCONTROL_RXENA;
    r.set32(o, w);
  });
}

bool EvrDbufRx::receiving() const { return in_reception(evr_.regs.get32(off::DataBufControl)); }

void EvrDbufRx::deliver(const std::uint8_t *data, std::size_t size) {
  if (!receiving()) return;
  RegisterFile &r = evr_.regs;
  size = std::min<std::size_t>(size, dbuf::DBUF_BYTES);
  std::memcpy(r.bytes(off::Databuf), data, size);
  const std::uint32_t w =
      r.get32(off::DataBufControl) &
      ~(EVR_DATABUFCONTROL_RXSIZE | EVR_DATABUFCONTROL_RXENA | EVR_DATABUFCONTROL_RXERR);
  r.set32(off::DataBufControl, w | static_cast<std::uint32_t>(size) | EVR_DATABUFCONTROL_RXSTOP |
                                   (error_ ? EVR_DATABUFCONTROL_RXERR : 0));
  evr_.irq.raise(EVR_IRQFLAG_DBUF);
}

}  // namespace zelt::sim
