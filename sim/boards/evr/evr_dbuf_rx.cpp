#include "boards/evr/evr_dbuf_rx.h"

#include <algorithm>
#include <cstring>

#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "dbuf.h"
#include "evr_bits.h"

namespace zelt::sim {

namespace off = layout::evr;
using namespace zelt::evr;

namespace {
bool in_reception(std::uint32_t w) { return (w & rx::RXMODE) && (w & rx::RXENA); }
}  // namespace

EvrDbufRx::EvrDbufRx(Evr &evr) : evr_(evr) {
  RegisterFile &r = evr.regs;
  r.on_write(off::DataBufControl,
             [&r](std::uint32_t o, std::uint32_t old, std::uint32_t value, std::uint32_t mask) {
               const std::uint32_t board_bits = rx::RXSIZE | rx::RXERR;
               std::uint32_t w = (r.get32(o) & ~board_bits) | (old & board_bits);
               const std::uint32_t act = value & mask;
               if ((act & rx::RXENA) && !in_reception(old) && (w & rx::RXMODE))
                 w = (w | rx::RXENA) & ~(rx::RXSTOP | board_bits);
               else if ((act & rx::RXSTOP) && in_reception(old))
                 w = (w | rx::RXSTOP) & ~rx::RXENA;
               r.set32(o, w);
             });
}

bool EvrDbufRx::receiving() const { return in_reception(evr_.regs.get32(off::DataBufControl)); }

void EvrDbufRx::deliver(const std::uint8_t *data, std::size_t size) {
  if (!receiving()) return;
  RegisterFile &r = evr_.regs;
  size = std::min<std::size_t>(size, dbuf::DBUF_BYTES);
  std::memcpy(r.bytes(off::Databuf), data, size);
  const std::uint32_t w = r.get32(off::DataBufControl) & ~(rx::RXSIZE | rx::RXENA | rx::RXERR);
  r.set32(off::DataBufControl,
          w | static_cast<std::uint32_t>(size) | rx::RXSTOP | (error_ ? rx::RXERR : 0));
  evr_.irq.raise(irq::DBUF);
}

}  // namespace zelt::sim
