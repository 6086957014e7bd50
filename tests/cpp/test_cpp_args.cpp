// Arguments the C++ interface refuses: each throws std::invalid_argument
// naming the method, the argument and its range, and no register is
// touched. Values too wide for the C type are refused, never cut.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <zelt/zelt.hpp>

#include "zelt_sim.h"

namespace {

namespace sim = zelt::sim;
using zelt::bits::EvgDBusSource;

class CppArgs : public ::testing::Test {
 protected:
  // GoogleTest constructs the fixture, and with it opens g and r, before it calls SetUp, so the
  // reset runs with both boards already open.
  void SetUp() override { sim::reset(1); }
  zelt::Generator g{sim::evg_path()};
  zelt::Receiver r{sim::evr_path()};
};

TEST_F(CppArgs, RefusedBeforeAnyRegisterIsTouched) {
  // Each row pairs one bad call with the full text of its exception. In most rows the bad value
  // lies just outside the range, such as 32 for 0..31, so a limit that is off by one is caught.
  struct Case {
    // Wrapped in a function so that nothing runs while the table is built; the exception then
    // rises inside the loop's try block.
    std::function<void()> call;
    // The number in the text is the caller's value at full width: 0x10000007D appears as
    // 4294967421, and LLONG_MIN and ULLONG_MAX keep their sign and size.
    std::string what;
  } cases[] = {
      {[&] { g.send_sw_event(300); }, "send_sw_event: code must be 0..255, not 300"},
      {[&] { g.send_sw_event(-1); }, "send_sw_event: code must be 0..255, not -1"},
      {[&] { r.set_fifo_event(0, 300, true); }, "set_fifo_event: code must be 1..255, not 300"},
      {[&] { r.set_fifo_event(2, 0x7D, true); }, "set_fifo_event: ram must be 0..1, not 2"},
      {[&] { r.set_latch_event(0, 0, true); }, "set_latch_event: code must be 1..255, not 0"},
      // Wider than int: refused, where a cast would have made it 0x7D.
      {[&] { r.set_fifo_event(0, 0x10000007DLL, true); },
       "set_fifo_event: code must be 1..255, not 4294967421"},
      {[&] { r.set_fifo_event(0, ULLONG_MAX, true); },
       "set_fifo_event: code must be 1..255, not 18446744073709551615"},
      {[&] { r.set_fifo_event(LLONG_MIN, 1, true); },
       "set_fifo_event: ram must be 0..1, not -9223372036854775808"},
      {[&] { r.map_ram_enable(-1, true); }, "map_ram_enable: ram must be 0..1, not -1"},
      {[&] { r.set_pulse_map(0, 0x7D, 32); }, "set_pulse_map: trig must be 0..31, not 32"},
      {[&] { r.clear_pulse_map(0, 0x7D, {}, {}, -2); },
       "clear_pulse_map: clear must be 0..31, not -2"},
      {[&] { r.set_pulse_params(32, 1, 1, 1); }, "set_pulse_params: pulse must be 0..31, not 32"},
      {[&] { r.set_pulse_params(0, 0x100000000LL, 1, 1); },
       "set_pulse_params: presc must be 0..0xffffffff, not 4294967296"},
      {[&] { r.set_pulse_params(0, 1, -1, 1); },
       "set_pulse_params: delay must be 0..0xffffffff, not -1"},
      {[&] { r.set_pulse_properties(-1, true); },
       "set_pulse_properties: pulse must be 0..31, not -1"},
      {[&] { r.set_prescaler(64, 1); }, "set_prescaler: presc must be 0..63, not 64"},
      {[&] { r.set_fp_out_map(32, 0); }, "set_fp_out_map: output must be 0..31, not 32"},
      {[&] { r.set_tb_out_map(0, 0x10000); }, "set_tb_out_map: map must be 0..0xffff, not 65536"},
      {[&] { r.dump_pulses(33); }, "dump_pulses: pulses must be 0..32, not 33"},
      {[&] { r.dump_tb_out_map(-1); }, "dump_tb_out_map: outputs must be 0..64, not -1"},
      {[&] { r.dump_map_ram(2); }, "dump_map_ram: ram must be 0..1, not 2"},
      {[&] { r.set_ext_event(16, 1, true); }, "set_ext_event: ttlin must be 0..15, not 16"},
      {[&] { r.set_back_event(0, 256, true); }, "set_back_event: code must be 0..255, not 256"},
      {[&] { r.set_back_dbus(0, 256); }, "set_back_dbus: dbus must be 0..255, not 256"},
      {[&] { r.get_diag_counter(32); }, "get_diag_counter: idx must be 0..31, not 32"},
      {[&] { r.univ_dly_enable(2, true); }, "univ_dly_enable: dlymod must be 0..1, not 2"},
      {[&] { r.univ_dly_set_delay(0, 1024, 0); },
       "univ_dly_set_delay: dly0 must be 0..1023, not 1024"},
      {[&] { r.set_frac_div(-1); }, "set_frac_div: fracdiv must be 0..0xffffffff, not -1"},
      {[&] { r.set_timestamp_divider(0x100000000LL); },
       "set_timestamp_divider: div must be 0..0xffffffff, not 4294967296"},
      {[&] { r.set_pulse_irq_map(-1); }, "set_pulse_irq_map: map must be 0..0xffffffff, not -1"},
      {[&] { g.set_rf_input(true, 64); }, "set_rf_input: div must be 0..63, not 64"},
      {[&] { g.set_ac_input({}, {}, 0); }, "set_ac_input: div must be 1..255, not 0"},
      {[&] { g.set_ac_input({}, {}, {}, 256); }, "set_ac_input: delay must be 1..255, not 256"},
      {[&] { g.set_ac_map(17); }, "set_ac_map: map must be 0..16, not 17"},
      {[&] { g.set_mxc_prescaler(16, 1); }, "set_mxc_prescaler: mxc must be 0..15, not 16"},
      {[&] { g.set_mxc_trig_map(0, 16); }, "set_mxc_trig_map: map must be 0..15, not 16"},
      {[&] { g.set_trigger_event(8, 1); }, "set_trigger_event: trigger must be 0..7, not 8"},
      {[&] { g.set_trigger_event(0, 256); }, "set_trigger_event: code must be 0..255, not 256"},
      {[&] { g.set_univin_map(16); }, "set_univin_map: univ must be 0..15, not 16"},
      {[&] { g.set_univin_map(0, {}, 8); }, "set_univin_map: dbus must be 0..7, not 8"},
      {[&] { g.set_dbus_map(8, EvgDBusSource::MXC); }, "set_dbus_map: dbus must be 0..7, not 8"},
      {[&] { g.set_dbus_map(0, EvgDBusSource{4}); }, "set_dbus_map: map must be 0..3, not 4"},
      {[&] { g.set_univ_out_map(32, 0); }, "set_univ_out_map: output must be 0..31, not 32"},
      {[&] { g.set_seq_ram_event(0, 2048, 0, 1); },
       "set_seq_ram_event: pos must be 0..2047, not 2048"},
      {[&] { g.set_seq_ram_event(0, 0, 0, 256); },
       "set_seq_ram_event: code must be 0..255, not 256"},
      {[&] { g.seq_ram_control(2); }, "seq_ram_control: ram must be 0..1, not 2"},
      {[&] { g.seq_ram_control(0, {}, {}, {}, false, 32); },
       "seq_ram_control: trigsel must be 0..31, not 32"},
      {[&] { g.seq_ram_sw_trig(2); }, "seq_ram_sw_trig: trig must be 0..1, not 2"},
      {[&] { g.seq_ram_status(-1); }, "seq_ram_status: ram must be 0..1, not -1"},
      {[&] { g.seq_ram_dump(2); }, "seq_ram_dump: ram must be 0..1, not 2"},
      {[&] { g.load_seq_ram(2, {}); }, "load_seq_ram: ram must be 0..1, not 2"},
      {[&] {
         // The first entry is valid and the second is not. As the trace must stay empty, the whole
         // sequence has to be checked before its first entry is written, and the message must give
         // the zero-based index 1.
         const zelt::SeqEvent seq[] = {{10, 1}, {20, 300}};
         g.load_seq_ram(0, seq);
       },
       "load_seq_ram: events[1]: code must be 1..255, not 300"},
      {[&] {
         // Code 0 is refused here although set_seq_ram_event takes 0..255, because a loaded
         // sequence is closed by an entry with code 0.
         const zelt::SeqEvent seq[] = {{10, 1}, {20, 0}};
         g.load_seq_ram(0, seq);
       },
       "load_seq_ram: events[1]: code must be 1..255, not 0"},
      {[&] {
         // Equal timestamps are refused as well as falling ones: the second 10 does not rise above
         // the first.
         const zelt::SeqEvent seq[] = {{10, 1}, {10, 2}};
         g.load_seq_ram(0, seq);
       },
       "load_seq_ram: events[1]: timestamps must rise from entry to entry, got 10 after 10"},
      {[&] { g.load_seq_ram(0, std::vector<zelt::SeqEvent>(2049)); },
       "load_seq_ram: events must be at most 2048 entries, not 2049"},
  };
  for (const Case &c : cases) {
    // Cleared for each row, so the count below belongs to this call alone and not to opening the
    // boards or to an earlier row.
    sim::trace::clear();
    try {
      c.call();
      // Reached only if the call returns. The failure is not fatal, so the remaining rows still
      // run; an exception of another type would leave the loop and end the test.
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const std::invalid_argument &e) {
      // what is a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(e.what(), c.what);
    }
    // Zero accesses, reads included, shows that the argument is checked before the board is used.
    EXPECT_EQ(sim::trace::count(), 0u) << c.what;
  }
}

TEST_F(CppArgs, DataBuffersOfTheWrongSizeOrToABusyTransmitter) {
  // 2052 bytes is one 4-byte word above the limit of 2048. The spans below only view this array,
  // so it has to outlive them.
  std::array<std::byte, 2052> big{};
  // One size for each way to be wrong: empty, shorter than a word, longer than a word but no
  // multiple of 4, and a multiple of 4 that is too long.
  const std::span<const std::byte> sizes[] = {std::span(big).first(0), std::span(big).first(3),
                                              std::span(big).first(6), std::span(big)};
  for (std::span<const std::byte> dbuf : sizes) {
    sim::trace::clear();
    const std::string size = std::to_string(dbuf.size());
    // EXPECT_THROW checks only the type, so the inner try compares the text first and then passes
    // the exception on.
    EXPECT_THROW(
        {
          try {
            g.send_dbuf(dbuf);
          } catch (const std::invalid_argument &e) {
            EXPECT_EQ(e.what(),
                      "send_dbuf: dbuf must be 4 to 2048 bytes, a multiple of 4, not " + size);
            // Without the rethrow the statement would end normally and EXPECT_THROW would report
            // that nothing was thrown.
            throw;
          }
        },
        std::invalid_argument);
    EXPECT_THROW(r.send_tx_dbuf(dbuf), std::invalid_argument);
    // The trace was cleared once before both sends, so this covers the generator and the receiver
    // together.
    EXPECT_EQ(sim::trace::count(), 0u);
  }
  // Data-buffer mode off: the transmitter takes nothing.
  try {
    // 8 bytes is a valid size, so the refusal can come only from the state of the transmitter. It
    // is a std::system_error, a type unrelated to std::invalid_argument, which lets a caller tell
    // a busy board from a bad argument.
    g.send_dbuf(std::span(big).first(8));
    ADD_FAILURE() << "sent";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code().value(), EBUSY);
  }
  EXPECT_THROW(r.send_tx_dbuf(std::span(big).first(8)), std::system_error);
}

// What the C operation takes whole reaches it whole: the widest values in
// range, and typed masks of all 32 bits.
TEST_F(CppArgs, WidestValuesInRangePassUnchanged) {
  // The same 32 bits as an int of -1, which the table above expects to be refused: the check goes
  // by the value passed, not by its bit pattern.
  EXPECT_EQ(r.set_frac_div(0xFFFFFFFFu), 0xFFFFFFFFu);
  // The 64-bit argument type is accepted because its value fits; the width of the type alone does
  // not refuse it.
  EXPECT_EQ(r.set_prescaler(63, std::uint64_t{0xFFFFFFFF}), 0xFFFFFFFFu);
  r.set_pulse_irq_map(0x80000001u);
  // Reads the simulated register itself rather than a return value. The highest and lowest bits
  // are set, so a mask cut or shifted on the way would differ.
  EXPECT_EQ(sim::peek32("evr0", 0x0010), 0x80000001u);
  using zelt::bits::EvrIrqEnable;
  EXPECT_EQ(r.irq_enable(EvrIrqEnable::IRQEN | EvrIrqEnable::VIO),
            EvrIrqEnable::IRQEN | EvrIrqEnable::VIO);
  // The call before left two bits enabled; getting the empty mask back shows that the word is
  // replaced, not added to.
  EXPECT_EQ(r.irq_enable(EvrIrqEnable{}), EvrIrqEnable{});
}

// The bit names are the headers' values, typed by register.
TEST(CppBits, HeaderValuesTypedByRegister) {
  using namespace zelt::bits;
  // These checks run at compile time, so a bit name that drifts from its header constant stops the
  // build.
  static_assert(word(EvrControl::MSEN) == EVR_CONTROL_MSEN);
  static_assert(word(EvgSeqRamControl::TRIGSEL) == EVG_SEQRAMCONTROL_TRIGSEL);
  static_assert(field(EvrDataBufControl{0x5800}, EvrDataBufControl::RXSIZE) == 0x800);
  static_assert(field(EvrFPInMap{0x00AB0000}, EvrFPInMap::BACKDBUS) == 0xAB);
  static_assert(has(EvrIrqFlag::EVENT | EvrIrqFlag::FF, EvrIrqFlag::EVENT));
  // has() asks for every bit of the mask: EVENT alone does not satisfy EVENT | FF.
  static_assert(!has(EvrIrqFlag::EVENT, EvrIrqFlag::EVENT | EvrIrqFlag::FF));
  // The complement clears VIO from the pair and leaves HB.
  static_assert(word(~EvrIrqFlag::VIO & (EvrIrqFlag::VIO | EvrIrqFlag::HB)) == EVR_IRQFLAG_HB);
  // Keeps a receiver's control bits from being passed where the generator's are expected.
  static_assert(!std::is_convertible_v<EvrControl, EvgControl>);
}

}  // namespace
