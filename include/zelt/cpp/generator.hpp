/**
 * @file cpp/generator.hpp
 * @brief zelt::Generator: the event generator, every Evg operation as a method.
 */
#ifndef ZELT_CPP_GENERATOR_HPP
#define ZELT_CPP_GENERATOR_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include <zelt/egapi.h>
#include <zelt/cpp/args.hpp>
#include <zelt/cpp/bits.hpp>
#include <zelt/cpp/board.hpp>
#include <zelt/cpp/dbuf.hpp>
#include <zelt/cpp/records.hpp>

namespace zelt {

/**
 * @brief An event generator board, opened by its device node: each Evg operation is a method,
 * named as in Python (EvgSendSWEvent() is send_sw_event()).
 *
 * Each method makes exactly the register accesses of its C operation, and none when it throws.
 * Arguments are checked first (see @ref cpp "the C++ interface").
 *
 * @code
 * zelt::Generator g("/dev/zelt-sim/evg0");
 * g.enable(true);
 * g.sw_event_enable(true);
 * g.send_sw_event(0x7D);
 * @endcode
 */
class Generator : public Board<ZeltEgRegs> {
 public:
  using Board::Board;

  /** @name Data-buffer transmitter
   * @{ */
  /** @brief EvgGetDBufStatus(). @return the DataBufControl word. */
  bits::EvgDataBufControl get_dbuf_status() const {
    return bits::EvgDataBufControl(EvgGetDBufStatus(p("get_dbuf_status")));
  }
  /** @brief EvgSetDBufMode(): data-buffer mode on or off. @param enable on.
   * @return the DataBufControl word read back. */
  bits::EvgDataBufControl set_dbuf_mode(bool enable) {
    return bits::EvgDataBufControl(EvgSetDBufMode(p("set_dbuf_mode"), enable));
  }
  /** @brief EvgSendDBuf(): sends a data buffer. @param dbuf 4 to 2048 bytes, a multiple of 4.
   * @return its size. @throws std::system_error (EBUSY) when the mode is off or the transmitter
   * is still sending. */
  std::size_t send_dbuf(std::span<const std::byte> dbuf) {
    return detail::send_buffer("send_dbuf", EvgSendDBuf, p("send_dbuf"), dbuf, EVG_DBUF_BYTES);
  }
  /** @} */

  /** @name Control and software events
   * @{ */
  /** @brief EvgEnable(): the master enable. @param state on. @return whether it is on. */
  bool enable(bool state) { return EvgEnable(p("enable"), state) != 0; }
  /** @brief EvgGetEnable(). @return whether the master enable is on. */
  bool get_enable() const { return EvgGetEnable(p("get_enable")) != 0; }
  /** @brief EvgRxEnable(): the receive function. @param state on.
   * @return whether reception is on. */
  bool rx_enable(bool state) { return EvgRxEnable(p("rx_enable"), state) != 0; }
  /** @brief EvgRxGetEnable(). @return whether reception is on. */
  bool rx_get_enable() const { return EvgRxGetEnable(p("rx_get_enable")) != 0; }
  /** @brief EvgGetViolation(). @param clear clear the flag once read.
   * @return whether the violation flag was set. */
  bool get_violation(bool clear = false) { return EvgGetViolation(p("get_violation"), clear) != 0; }
  /** @brief EvgSWEventEnable(): software events. @param state on. @return whether they are on. */
  bool sw_event_enable(bool state) { return EvgSWEventEnable(p("sw_event_enable"), state) != 0; }
  /** @brief EvgGetSWEventEnable(). @return whether software events are on. */
  bool get_sw_event_enable() const { return EvgGetSWEventEnable(p("get_sw_event_enable")) != 0; }
  /** @brief EvgSendSWEvent(): sends an event code. @param code 0..255 (refused outside, which the
   * C operation would cut to 8 bits). @return the SWEvent word read back. */
  bits::EvgSWEvent send_sw_event(Integer code) {
    const int c = detail::checked("send_sw_event", "code", code, 0, EVG_CODE_LAST);
    return bits::EvgSWEvent(EvgSendSWEvent(p("send_sw_event"), c));
  }
  /** @} */

  /** @name Clocking, AC input and MXC counters
   * @{ */
  /** @brief EvgSetRFInput(). @param use_rf the RF input on or off; nullopt keeps it.
   * @param div the RF divider, 0..63; nullopt keeps it. */
  void set_rf_input(std::optional<bool> use_rf = {}, std::optional<Integer> div = {}) {
    const int d = detail::optional("set_rf_input", "div", div, 0, EVG_RFDIV_LAST);
    EvgSetRFInput(p("set_rf_input"), detail::tristate(use_rf), d);
  }
  /** @brief EvgSetFracDiv(). @param fracdiv the control word, 0..0xffffffff.
   * @return the FracDiv word read back. */
  std::uint32_t set_frac_div(Integer fracdiv) {
    const int w = detail::word("set_frac_div", "fracdiv", fracdiv);
    return static_cast<std::uint32_t>(EvgSetFracDiv(p("set_frac_div"), w));
  }
  /** @brief EvgSetACInput(); nullopt keeps a setting. @param bypass bypass on or off.
   * @param sync synchronise with MXC counter 7 or not. @param div the divider, 1..255.
   * @param delay the delay, 1..255. */
  void set_ac_input(std::optional<bool> bypass = {}, std::optional<bool> sync = {},
                    std::optional<Integer> div = {}, std::optional<Integer> delay = {}) {
    const int d = detail::optional("set_ac_input", "div", div, 1, EVG_ACCONTROL_FIELD_LAST);
    const int l = detail::optional("set_ac_input", "delay", delay, 1, EVG_ACCONTROL_FIELD_LAST);
    EvgSetACInput(p("set_ac_input"), detail::tristate(bypass), detail::tristate(sync), d, l);
  }
  /** @brief EvgSetACMap(). @param map the trigger event, 0..15; nullopt (or 16) for none. */
  void set_ac_map(std::optional<Integer> map) {
    EvgSetACMap(p("set_ac_map"), detail::optional("set_ac_map", "map", map, 0, EVG_ACMAP_LAST));
  }
  /** @brief EvgACDump(): prints the AC input to standard output. */
  void ac_dump() const { EvgACDump(p("ac_dump")); }
  /** @brief EvgSetMXCPrescaler(). @param mxc the counter, 0..15.
   * @param presc the period in event-clock ticks, 0..0xffffffff. */
  void set_mxc_prescaler(Integer mxc, Integer presc) {
    const int m = detail::checked("set_mxc_prescaler", "mxc", mxc, 0, EVG_MXC_COUNT - 1);
    const auto v = detail::word<unsigned int>("set_mxc_prescaler", "presc", presc);
    EvgSetMXCPrescaler(p("set_mxc_prescaler"), m, v);
  }
  /** @brief EvgSetMxcTrigMap(). @param mxc the counter, 0..15.
   * @param map the trigger event it fires, 0..15; nullopt for none. */
  void set_mxc_trig_map(Integer mxc, std::optional<Integer> map) {
    const int m = detail::checked("set_mxc_trig_map", "mxc", mxc, 0, EVG_MXC_COUNT - 1);
    const int t = detail::optional("set_mxc_trig_map", "map", map, 0, EVG_TRIGGER_EVENTS - 1);
    EvgSetMxcTrigMap(p("set_mxc_trig_map"), m, t);
  }
  /** @brief EvgSyncMxc(): synchronises the MXC counters. */
  void sync_mxc() { EvgSyncMxc(p("sync_mxc")); }
  /** @brief EvgMXCDump(): prints the MXC counters to standard output. */
  void mxc_dump() const { EvgMXCDump(p("mxc_dump")); }
  /** @} */

  /** @name Trigger events, inputs, DBus and outputs
   * @{ */
  /** @brief EvgSetTriggerEvent(); nullopt keeps a setting. @param trigger the trigger event,
   * 0..7. @param code its code, 0..255. @param enable on or off. */
  void set_trigger_event(Integer trigger, std::optional<Integer> code = {},
                         std::optional<bool> enable = {}) {
    const int t =
        detail::checked("set_trigger_event", "trigger", trigger, 0, EVG_TRIGGER_SETTABLE - 1);
    const int c = detail::optional("set_trigger_event", "code", code, 0, EVG_CODE_LAST);
    EvgSetTriggerEvent(p("set_trigger_event"), t, c, detail::tristate(enable));
  }
  /** @brief EvgTriggerEventDump(): prints the trigger events to standard output. */
  void trigger_event_dump() const { EvgTriggerEventDump(p("trigger_event_dump")); }
  /** @brief EvgSetUnivinMap(). @param univ the universal input, 0..15.
   * @param trig the trigger event it fires, 0..15; nullopt for none.
   * @param dbus the DBus bit it drives, 0..7; nullopt for none. */
  void set_univin_map(Integer univ, std::optional<Integer> trig = {},
                      std::optional<Integer> dbus = {}) {
    const int u = detail::checked("set_univin_map", "univ", univ, 0, EVG_UNIVIN_COUNT - 1);
    const int t = detail::optional("set_univin_map", "trig", trig, 0, EVG_TRIGGER_EVENTS - 1);
    const int d = detail::optional("set_univin_map", "dbus", dbus, 0, EVG_DBUS_BITS - 1);
    EvgSetUnivinMap(p("set_univin_map"), u, t, d);
  }
  /** @brief EvgUnivinDump(): prints the universal inputs to standard output. */
  void univin_dump() const { EvgUnivinDump(p("univin_dump")); }
  /** @brief EvgSetDBusMap(). @param dbus the bus bit, 0..7.
   * @param map its source, one of bits::EvgDBusSource. */
  void set_dbus_map(Integer dbus, bits::EvgDBusSource map) {
    const int d = detail::checked("set_dbus_map", "dbus", dbus, 0, EVG_DBUS_BITS - 1);
    const int s = detail::checked("set_dbus_map", "map", bits::word(map), 0, EVG_DBUSMAP_SOURCE);
    EvgSetDBusMap(p("set_dbus_map"), d, s);
  }
  /** @brief EvgDBusDump(): prints the DBus sources to standard output. */
  void dbus_dump() const { EvgDBusDump(p("dbus_dump")); }
  /** @brief EvgSetUnivOutMap(). @param output the universal output, 0..31.
   * @param map the map code, 0..0xffff. */
  void set_univ_out_map(Integer output, Integer map) {
    const int o = detail::checked("set_univ_out_map", "output", output, 0, EVG_UNIVOUT_COUNT - 1);
    const int m = detail::checked("set_univ_out_map", "map", map, 0, 0xFFFF);
    EvgSetUnivOutMap(p("set_univ_out_map"), o, m);
  }
  /** @} */

  /** @name Sequence RAMs
   * @{ */
  /** @brief EvgSetSeqRamEvent(). @param ram 0..1. @param pos 0..2047.
   * @param timestamp event-clock ticks after the start, 0..0xffffffff.
   * @param code 0..255; 0 ends the sequence. */
  void set_seq_ram_event(Integer ram, Integer pos, Integer timestamp, Integer code) {
    const int r = detail::checked("set_seq_ram_event", "ram", ram, 0, EVG_SEQRAM_COUNT - 1);
    const int q = detail::checked("set_seq_ram_event", "pos", pos, 0, EVG_SEQRAM_ENTRIES - 1);
    const auto t = detail::word<unsigned int>("set_seq_ram_event", "timestamp", timestamp);
    const int c = detail::checked("set_seq_ram_event", "code", code, 0, EVG_CODE_LAST);
    EvgSetSeqRamEvent(p("set_seq_ram_event"), r, q, t, c);
  }
  /** @brief EvgSeqRamControl(); nullopt leaves a setting. @param ram 0..1.
   * @param enable enable or disable the RAM. @param single single mode on or off.
   * @param recycle recycle mode on or off. @param reset reset the RAM.
   * @param trigsel the trigger select, 0..31. */
  void seq_ram_control(Integer ram, std::optional<bool> enable = {},
                       std::optional<bool> single = {}, std::optional<bool> recycle = {},
                       bool reset = false, std::optional<Integer> trigsel = {}) {
    const int r = detail::checked("seq_ram_control", "ram", ram, 0, EVG_SEQRAM_COUNT - 1);
    const int t = detail::optional("seq_ram_control", "trigsel", trigsel, 0,
                                   bits::word(bits::EvgSeqRamControl::TRIGSEL));
    EvgSeqRamControl(p("seq_ram_control"), r, detail::tristate(enable), detail::tristate(single),
                     detail::tristate(recycle), reset, t);
  }
  /** @brief EvgSeqRamSWTrig(): starts a RAM's run. @param trig the RAM, 0..1. */
  void seq_ram_sw_trig(Integer trig) {
    EvgSeqRamSWTrig(p("seq_ram_sw_trig"),
                    detail::checked("seq_ram_sw_trig", "trig", trig, 0, EVG_SEQRAM_COUNT - 1));
  }
  /**
   * @brief Loads a sequence from position 0 on with set_seq_ram_event(), and ends it with an
   * entry of code 0 at the last timestamp (unless it fills the RAM). Every entry is checked
   * before the first is written, as zelt-evg seq load checks a file.
   * @param ram 0..1.
   * @param events at most 2048 entries, their codes 1..255 (0 would end the sequence there),
   *   their timestamps rising from entry to entry.
   */
  void load_seq_ram(Integer ram, std::span<const SeqEvent> events) {
    const char *op = "load_seq_ram";
    detail::checked(op, "ram", ram, 0, EVG_SEQRAM_COUNT - 1);
    if (events.size() > EVG_SEQRAM_ENTRIES)
      throw std::invalid_argument(std::string(op) + ": events must be at most " +
                                  std::to_string(EVG_SEQRAM_ENTRIES) + " entries, not " +
                                  std::to_string(events.size()));
    for (std::size_t i = 0; i < events.size(); ++i) {
      const std::string at = std::string(op) + ": events[" + std::to_string(i) + "]: ";
      if (events[i].code < 1 || events[i].code > EVG_CODE_LAST)
        throw std::invalid_argument(at + "code must be 1.." + std::to_string(EVG_CODE_LAST) +
                                    ", not " + std::to_string(events[i].code));
      if (i > 0 && events[i].timestamp <= events[i - 1].timestamp)
        throw std::invalid_argument(at + "timestamps must rise from entry to entry, got " +
                                    std::to_string(events[i].timestamp) + " after " +
                                    std::to_string(events[i - 1].timestamp));
    }
    std::size_t pos = 0;
    for (const SeqEvent &e : events) set_seq_ram_event(ram, pos++, e.timestamp, e.code);
    if (pos < EVG_SEQRAM_ENTRIES)
      set_seq_ram_event(ram, pos, events.empty() ? 0 : events.back().timestamp, 0);
  }
  /** @brief EvgSeqRamStatus(): prints a RAM's state to standard output. @param ram 0..1. */
  void seq_ram_status(Integer ram) const {
    EvgSeqRamStatus(p("seq_ram_status"),
                    detail::checked("seq_ram_status", "ram", ram, 0, EVG_SEQRAM_COUNT - 1));
  }
  /** @brief EvgSeqRamDump(): prints a RAM's entries to standard output. @param ram 0..1. */
  void seq_ram_dump(Integer ram) const {
    EvgSeqRamDump(p("seq_ram_dump"),
                  detail::checked("seq_ram_dump", "ram", ram, 0, EVG_SEQRAM_COUNT - 1));
  }
  /** @} */

  /** @name Evan event capture
   * @{ */
  /** @brief EvgEvanEnable(). @param state on. @return whether capture is on. */
  bool evan_enable(bool state) { return EvgEvanEnable(p("evan_enable"), state) != 0; }
  /** @brief EvgEvanGetEnable(). @return whether capture is on. */
  bool evan_get_enable() const { return EvgEvanGetEnable(p("evan_get_enable")) != 0; }
  /** @brief EvgEvanReset(): empties the capture queue. */
  void evan_reset() { EvgEvanReset(p("evan_reset")); }
  /** @brief EvgEvanResetCount(): restarts the capture's timestamp count. */
  void evan_reset_count() { EvgEvanResetCount(p("evan_reset_count")); }
  /** @brief EvgEvanGetEvent(): takes the oldest record out.
   * @return it, or std::nullopt when none waits. */
  std::optional<EvanEvent> evan_get_event() {
    EvanStruct e{};
    if (EvgEvanGetEvent(p("evan_get_event"), &e) != 0) return std::nullopt;
    return EvanEvent{e.EventCode, std::uint64_t{e.TimestampHigh} << 32 | e.TimestampLow};
  }
  /** @} */
};

}  // namespace zelt

#endif  // ZELT_CPP_GENERATOR_HPP
