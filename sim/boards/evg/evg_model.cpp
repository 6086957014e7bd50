/*
 * Joins the generator's parts to one register window and gives each stateful part its own piece of
 * EvgState. Events leave through send(), which checks, counts, records and distributes them; a
 * finished data buffer goes to the system through a callback instead.
 */
#include "boards/evg/evg_model.h"

#include "boards/evg/evg_registers.h"
#include "boards/layout.h"
#include "zelt_sim.h"

namespace zelt::sim {

namespace off = layout::evg;

Evg::Evg(System &s, EvgState &st)
    : Board(s, 0, st.window, EVG_WINDOW_SIZE, st.inputs, evg_map::REGISTERS),
      state(st),
      seq0(*this, 0, st.seq[0]),
      seq1(*this, 1, st.seq[1]),
      evan(*this, st.evan),
      dbuf_tx(*this, st.dbuf_tx, off::DataBufControl, off::Databuf,
              [&s](const std::uint8_t *data, std::size_t size) { s.distribute_dbuf(data, size); }),
      triggers(*this),
      mxc(*this, st.mxc),
      ac(*this, st.ac),
      univin(*this),
      upstream(*this),
      dbus(*this) {
  // Software events: writing the code field sends the code while SWENA is set.
  regs.on_write(off::SWEvent,
                [this](std::uint32_t o, std::uint32_t, std::uint32_t, std::uint32_t mask) {
                  // Reading the whole register lets a write of the code alone use the SWENA
                  // already held. Writing the same code again sends it again.
                  const std::uint32_t w = regs.get32(o);
                  if ((mask & EVG_SWEVENT_CODE) && (w & EVG_SWEVENT_SWENA))
                    send(static_cast<std::uint8_t>(w & EVG_SWEVENT_CODE));
                });
}

void Evg::power_on() {
  Board::power_on();
  // Comes after the base step because it reads registers and takes the present tick as the mains
  // origin.
  ac.set_frequency(AC_DEFAULT_HZ);
}

void Evg::send(std::uint8_t code) {
  // A refused code is neither counted nor recorded.
  if (code == 0 || !(regs.get32(off::Control) & EVG_CONTROL_MASTEREN)) return;
  ++state.sent;
  sys.vcd.sent(code);
  evan.capture(code);
  sys.distribute(code);
}

void Evg::raise_flags(std::uint32_t bits) { regs.set_bits(off::IrqFlag, bits); }

}  // namespace zelt::sim
