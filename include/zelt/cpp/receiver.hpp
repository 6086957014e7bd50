/**
 * @file cpp/receiver.hpp
 * @brief zelt::Receiver: the event receiver, every Evr operation as a method, and its events as
 * values.
 */
#ifndef ZELT_CPP_RECEIVER_HPP
#define ZELT_CPP_RECEIVER_HPP

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include <zelt/erapi.h>
#include <zelt/cpp/args.hpp>
#include <zelt/cpp/bits.hpp>
#include <zelt/cpp/board.hpp>
#include <zelt/cpp/dbuf.hpp>
#include <zelt/cpp/records.hpp>
#include <zelt/cpp/wakeup.hpp>

namespace zelt {

/** Wait without end: next_event(zelt::forever). */
inline constexpr std::chrono::nanoseconds forever = std::chrono::nanoseconds::max();

/**
 * @brief An event receiver board, opened by its device node: each Evr operation is a method,
 * named as in Python (EvrSetFIFOEvent() is set_fifo_event()), and the events of its FIFO as
 * values (next_event()).
 *
 * Each method makes exactly the register accesses of its C operation, and none when it throws.
 * Arguments are checked first (see @ref cpp "the C++ interface").
 *
 * @code
 * zelt::Receiver r("/dev/zelt-sim/evr0");
 * r.enable(true);
 * r.set_fifo_event(0, 0x7D, true);
 * r.map_ram_enable(0, true);
 * r.enable_fifo(true);
 * if (auto e = r.next_event(std::chrono::seconds(1))) std::printf("%#x\n", e->code);
 * @endcode
 */
class Receiver : public Board<ZeltErRegs> {
 public:
  using Board::Board;

  /** @brief Closes the board, as Board::close() does, and stops waking next_event().
   * @throws std::system_error with the errno when close(2) failed (the board is closed even so).
   */
  void close() {
    wakeup_ = detail::Wakeup();
    Board::close();
  }

  /** @name Control and status
   * @{ */
  /** @brief EvrEnable(). @param state on. @return whether the receiver is on. */
  bool enable(bool state) { return EvrEnable(p("enable"), state) != 0; }
  /** @brief EvrGetEnable(). @return whether the receiver is on. */
  bool get_enable() const { return EvrGetEnable(p("get_enable")) != 0; }
  /** @brief EvrGetViolation(). @param clear clear the flag once read.
   * @return whether the violation flag was set. */
  bool get_violation(bool clear = false) { return EvrGetViolation(p("get_violation"), clear) != 0; }
  /** @brief EvrEnableEventForwarding(). @param enable on. @return whether forwarding is on. */
  bool enable_event_forwarding(bool enable) {
    return EvrEnableEventForwarding(p("enable_event_forwarding"), enable) != 0;
  }
  /** @brief EvrGetEventForwarding(). @return whether forwarding is on. */
  bool get_event_forwarding() const {
    return EvrGetEventForwarding(p("get_event_forwarding")) != 0;
  }
  /** @brief EvrGetFormFactor(). @return the board's form factor, 0..15. */
  unsigned get_form_factor() const {
    return static_cast<unsigned>(EvrGetFormFactor(p("get_form_factor")));
  }
  /** @brief EvrSetFracDiv(). @param fracdiv the control word, 0..0xffffffff.
   * @return the FracDiv word read back. */
  std::uint32_t set_frac_div(Integer fracdiv) {
    const int w = detail::word("set_frac_div", "fracdiv", fracdiv);
    return static_cast<std::uint32_t>(EvrSetFracDiv(p("set_frac_div"), w));
  }
  /** @brief EvrGetFracDiv(). @return the FracDiv word. */
  std::uint32_t get_frac_div() const {
    return static_cast<std::uint32_t>(EvrGetFracDiv(p("get_frac_div")));
  }
  /** @brief EvrDumpStatus(): prints the receiver's state to standard output. */
  void dump_status() const { EvrDumpStatus(p("dump_status")); }
  /** @brief EvrDumpHex(): prints the registers in hexadecimal to standard output. */
  void dump_hex() const { EvrDumpHex(p("dump_hex")); }
  /** @} */

  /** @name Event mapping RAMs
   * @{ */
  /** @brief EvrMapRamEnable(): selects a RAM and switches mapping on or off. @param ram 0..1.
   * @param enable on. @return the Control word written. */
  bits::EvrControl map_ram_enable(Integer ram, bool enable) {
    const int r = detail::checked("map_ram_enable", "ram", ram, 0, EVR_MAPRAM_COUNT - 1);
    return bits::EvrControl(EvrMapRamEnable(p("map_ram_enable"), r, enable ? 1 : 0));
  }
  /** @brief EvrSetPulseMap(): pulse generators that a code triggers, sets and clears; nullopt
   * touches none. @param ram 0..1. @param code 1..255. @param trig 0..31. @param set 0..31.
   * @param clear 0..31. */
  void set_pulse_map(Integer ram, Integer code, std::optional<Integer> trig = {},
                     std::optional<Integer> set = {}, std::optional<Integer> clear = {}) {
    pulse_map("set_pulse_map", EvrSetPulseMap, ram, code, trig, set, clear);
  }
  /** @brief EvrClearPulseMap(): what set_pulse_map() set, taken back; nullopt touches none.
   * @param ram 0..1. @param code 1..255. @param trig 0..31. @param set 0..31. @param clear 0..31.
   */
  void clear_pulse_map(Integer ram, Integer code, std::optional<Integer> trig = {},
                       std::optional<Integer> set = {}, std::optional<Integer> clear = {}) {
    pulse_map("clear_pulse_map", EvrClearPulseMap, ram, code, trig, set, clear);
  }
  /** @brief EvrSetFIFOEvent(): a code saved in the FIFO. @param ram 0..1. @param code 1..255.
   * @param enable set or clear. */
  void set_fifo_event(Integer ram, Integer code, bool enable) {
    map_bit("set_fifo_event", EvrSetFIFOEvent, ram, code, enable);
  }
  /** @brief EvrSetLatchEvent(): a code latches the time. @param ram 0..1. @param code 1..255.
   * @param enable set or clear. */
  void set_latch_event(Integer ram, Integer code, bool enable) {
    map_bit("set_latch_event", EvrSetLatchEvent, ram, code, enable);
  }
  /** @brief EvrSetLedEvent(): a code shown on the LED. @param ram 0..1. @param code 1..255.
   * @param enable set or clear. */
  void set_led_event(Integer ram, Integer code, bool enable) {
    map_bit("set_led_event", EvrSetLedEvent, ram, code, enable);
  }
  /** @brief EvrSetForwardEvent(): a code forwarded. @param ram 0..1. @param code 1..255.
   * @param enable set or clear. */
  void set_forward_event(Integer ram, Integer code, bool enable) {
    map_bit("set_forward_event", EvrSetForwardEvent, ram, code, enable);
  }
  /** @brief EvrSetFIFOStopEvent(): a code stops the FIFO. @param ram 0..1. @param code 1..255.
   * @param enable set or clear. */
  void set_fifo_stop_event(Integer ram, Integer code, bool enable) {
    map_bit("set_fifo_stop_event", EvrSetFIFOStopEvent, ram, code, enable);
  }
  /** @brief EvrDumpMapRam(): prints a RAM to standard output. @param ram 0..1. */
  void dump_map_ram(Integer ram) const {
    EvrDumpMapRam(p("dump_map_ram"),
                  detail::checked("dump_map_ram", "ram", ram, 0, EVR_MAPRAM_COUNT - 1));
  }
  /** @} */

  /** @name Event FIFO and timestamping
   * @{ */
  /** @brief EvrClearFIFO(): empties the FIFO. @return the Control word read back. */
  bits::EvrControl clear_fifo() { return bits::EvrControl(EvrClearFIFO(p("clear_fifo"))); }
  /** @brief EvrEnableFIFO(): starts or stops the FIFO. @param enable start.
   * @return get_fifo_state(): true while the FIFO is stopped. */
  bool enable_fifo(bool enable) { return EvrEnableFIFO(p("enable_fifo"), enable) != 0; }
  /** @brief EvrGetFIFOState(). @return true while the FIFO is stopped. */
  bool get_fifo_state() const { return EvrGetFIFOState(p("get_fifo_state")) != 0; }
  /** @brief EvrEnableFIFOStopEvent(). @param enable allow mapped events to stop the FIFO.
   * @return whether they may. */
  bool enable_fifo_stop_event(bool enable) {
    return EvrEnableFIFOStopEvent(p("enable_fifo_stop_event"), enable) != 0;
  }
  /** @brief EvrGetFIFOStopEvent(). @return whether mapped events may stop the FIFO. */
  bool get_fifo_stop_event() const { return EvrGetFIFOStopEvent(p("get_fifo_stop_event")) != 0; }
  /** @brief EvrGetFIFOEvent(): takes the oldest event out of the FIFO.
   * @return it, or std::nullopt when the FIFO is empty. */
  std::optional<Event> get_fifo_event() {
    FIFOEvent fe{};
    if (EvrGetFIFOEvent(p("get_fifo_event"), &fe) != 0) return std::nullopt;
    return Event{fe.EventCode, fe.TimestampHigh, fe.TimestampLow};
  }
  /**
   * @brief The next event of the FIFO, waiting for it up to @p timeout.
   *
   * Takes events out one by one with get_fifo_event(), each once and in order. With no timeout
   * (0) it takes what is there; with zelt::forever it waits without end. While the interrupt is
   * armed (irq_assign_handler(), and EVR_IRQENABLE_EVENT enabled with irq_enable()) each SIGIO
   * wakes it and, once the FIFO is empty, it acknowledges with irq_handled(); it looks at the
   * FIFO every 100 ms even so. Otherwise it looks at the FIFO at growing intervals from 0.1 ms to
   * 5 ms, to leave the board's bus to others.
   *
   * @param timeout how long to wait for an event.
   * @return the event, or std::nullopt when none came in time.
   */
  std::optional<Event> next_event(std::chrono::nanoseconds timeout = {}) {
    using clock = std::chrono::steady_clock;
    const bool endless = timeout == forever;
    const auto deadline =
        endless ? clock::time_point::max() : clock::now() + std::max(timeout, timeout.zero());
    auto pace = std::chrono::nanoseconds(std::chrono::microseconds(100));
    bool woken = true;  // an interrupt may have come before the call
    for (;;) {
      if (auto e = get_fifo_event()) return e;
      if (wakeup_ && woken) irq_handled();  // raised again at once if an event came meanwhile
      const auto left =
          endless ? std::chrono::nanoseconds(std::chrono::milliseconds(100))
                  : std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - clock::now());
      if (left <= left.zero()) return std::nullopt;
      if (wakeup_) {
        woken =
            wakeup_.wait(std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(100)));
      } else {
        std::this_thread::sleep_for(std::min(left, pace));
        pace = std::min<std::chrono::nanoseconds>(pace * 2, std::chrono::milliseconds(5));
      }
    }
  }
  /** @brief EvrDumpFIFO(): takes every event out and prints it to standard output. */
  void dump_fifo() { EvrDumpFIFO(p("dump_fifo")); }
  /** @brief EvrSetTimestampDivider(). @param div the divider, 0..0xffffffff.
   * @return the EvCntPresc word read back. */
  std::uint32_t set_timestamp_divider(Integer div) {
    const int d = detail::word("set_timestamp_divider", "div", div);
    return static_cast<std::uint32_t>(EvrSetTimestampDivider(p("set_timestamp_divider"), d));
  }
  /** @brief EvrSetTimestampDBus(). @param enable timestamps from the DBus.
   * @return the Control word read back. */
  bits::EvrControl set_timestamp_dbus(bool enable) {
    return bits::EvrControl(EvrSetTimestampDBus(p("set_timestamp_dbus"), enable));
  }
  /** @brief EvrGetTimestampCounter(). @return the counter. */
  std::uint32_t get_timestamp_counter() const {
    return static_cast<std::uint32_t>(EvrGetTimestampCounter(p("get_timestamp_counter")));
  }
  /** @brief EvrGetSecondsCounter(). @return the counter. */
  std::uint32_t get_seconds_counter() const {
    return static_cast<std::uint32_t>(EvrGetSecondsCounter(p("get_seconds_counter")));
  }
  /** @brief EvrGetTimestampLatch(). @return the latched timestamp. */
  std::uint32_t get_timestamp_latch() const {
    return static_cast<std::uint32_t>(EvrGetTimestampLatch(p("get_timestamp_latch")));
  }
  /** @brief EvrGetSecondsLatch(). @return the latched seconds. */
  std::uint32_t get_seconds_latch() const {
    return static_cast<std::uint32_t>(EvrGetSecondsLatch(p("get_seconds_latch")));
  }
  /** @} */

  /** @name Pulse generators and prescalers
   * @{ */
  /** @brief EvrSetPulseParams(); prints a line while erapiDebug is not 0. @param pulse 0..31.
   * @param presc the prescaler, 0..0xffffffff. @param delay prescaled ticks, 0..0xffffffff.
   * @param width prescaled ticks, 0..0xffffffff. */
  void set_pulse_params(Integer pulse, Integer presc, Integer delay, Integer width) {
    const char *op = "set_pulse_params";
    const int n = detail::checked(op, "pulse", pulse, 0, EVR_PULSE_COUNT - 1);
    EvrSetPulseParams(p(op), n, detail::word<unsigned int>(op, "presc", presc),
                      detail::word<unsigned int>(op, "delay", delay),
                      detail::word<unsigned int>(op, "width", width));
  }
  /** @brief EvrSetPulseProperties(); nullopt keeps a bit. @param pulse 0..31.
   * @param polarity inverted output. @param map_reset_ena accept clear requests.
   * @param map_set_ena accept set requests. @param map_trigger_ena accept trigger requests.
   * @param enable the generator on. */
  void set_pulse_properties(Integer pulse, std::optional<bool> polarity = {},
                            std::optional<bool> map_reset_ena = {},
                            std::optional<bool> map_set_ena = {},
                            std::optional<bool> map_trigger_ena = {},
                            std::optional<bool> enable = {}) {
    const int n = detail::checked("set_pulse_properties", "pulse", pulse, 0, EVR_PULSE_COUNT - 1);
    EvrSetPulseProperties(p("set_pulse_properties"), n, detail::tristate(polarity),
                          detail::tristate(map_reset_ena), detail::tristate(map_set_ena),
                          detail::tristate(map_trigger_ena), detail::tristate(enable));
  }
  /** @brief EvrDumpPulses(): prints pulse generators to standard output.
   * @param pulses how many, 0..32. */
  void dump_pulses(Integer pulses = EVR_PULSE_COUNT) const {
    EvrDumpPulses(p("dump_pulses"),
                  detail::checked("dump_pulses", "pulses", pulses, 0, EVR_PULSE_COUNT));
  }
  /** @brief EvrSetPrescaler(). @param presc the prescaler, 0..63.
   * @param div the divider, 0..0xffffffff. @return the divider read back. */
  std::uint32_t set_prescaler(Integer presc, Integer div) {
    const int n = detail::checked("set_prescaler", "presc", presc, 0, EVR_PRESCALER_COUNT - 1);
    const auto d = detail::word<unsigned int>("set_prescaler", "div", div);
    return static_cast<std::uint32_t>(EvrSetPrescaler(p("set_prescaler"), n, d));
  }
  /** @} */

  /** @name Output routing
   * @{ */
  /** @brief EvrSetFPOutMap(). @param output 0..31. @param map the map code, 0..0xffff. */
  void set_fp_out_map(Integer output, Integer map) {
    out_map("set_fp_out_map", EvrSetFPOutMap, output, EVR_FPOUT_COUNT, map);
  }
  /** @brief EvrSetUnivOutMap(). @param output 0..31. @param map the map code, 0..0xffff. */
  void set_univ_out_map(Integer output, Integer map) {
    out_map("set_univ_out_map", EvrSetUnivOutMap, output, EVR_UNIVOUT_COUNT, map);
  }
  /** @brief EvrSetTBOutMap(). @param output 0..63. @param map the map code, 0..0xffff. */
  void set_tb_out_map(Integer output, Integer map) {
    out_map("set_tb_out_map", EvrSetTBOutMap, output, EVR_TBOUT_COUNT, map);
  }
  /** @brief EvrDumpFPOutMap(): prints FP output maps to standard output.
   * @param outputs how many, 0..32. */
  void dump_fp_out_map(Integer outputs = EVR_FPOUT_COUNT) const {
    EvrDumpFPOutMap(p("dump_fp_out_map"),
                    detail::checked("dump_fp_out_map", "outputs", outputs, 0, EVR_FPOUT_COUNT));
  }
  /** @brief EvrDumpUnivOutMap(): prints universal output maps to standard output.
   * @param outputs how many, 0..32. */
  void dump_univ_out_map(Integer outputs = EVR_UNIVOUT_COUNT) const {
    EvrDumpUnivOutMap(p("dump_univ_out_map"), detail::checked("dump_univ_out_map", "outputs",
                                                              outputs, 0, EVR_UNIVOUT_COUNT));
  }
  /** @brief EvrDumpTBOutMap(): prints TB output maps to standard output.
   * @param outputs how many, 0..64. */
  void dump_tb_out_map(Integer outputs = EVR_TBOUT_COUNT) const {
    EvrDumpTBOutMap(p("dump_tb_out_map"),
                    detail::checked("dump_tb_out_map", "outputs", outputs, 0, EVR_TBOUT_COUNT));
  }
  /** @} */

  /** @name Interrupts
   * @{ */
  /** @brief EvrIrqEnable(). @param mask the whole enable word.
   * @return the IrqEnable word read back. */
  bits::EvrIrqEnable irq_enable(bits::EvrIrqEnable mask) {
    return bits::EvrIrqEnable(EvrIrqEnable(p("irq_enable"), static_cast<int>(bits::word(mask))));
  }
  /** @brief EvrGetIrqFlags(). @return the IrqFlag word. */
  bits::EvrIrqFlag get_irq_flags() const {
    return bits::EvrIrqFlag(EvrGetIrqFlags(p("get_irq_flags")));
  }
  /** @brief EvrClearIrqFlags(). @param mask the flags to clear.
   * @return the IrqFlag word read back. */
  bits::EvrIrqFlag clear_irq_flags(bits::EvrIrqFlag mask) {
    return bits::EvrIrqFlag(
        EvrClearIrqFlags(p("clear_irq_flags"), static_cast<int>(bits::word(mask))));
  }
  /** @brief EvrSetPulseIrqMap(). @param map the pulse generators, bit n for generator n,
   * 0..0xffffffff. */
  void set_pulse_irq_map(Integer map) {
    EvrSetPulseIrqMap(p("set_pulse_irq_map"), detail::word("set_pulse_irq_map", "map", map));
  }
  /**
   * @brief EvrIrqAssignHandler(): arms the receiver's interrupt, SIGIO.
   *
   * Installs the process's SIGIO handler (the library prints `sigaction returned 0`), which wakes
   * next_event() and then runs @p handler, if given, with the signal number. It runs in whatever
   * thread takes the signal: take only async-signal-safe steps there (the register operations
   * are), and acknowledge with irq_handled() once the cause is taken away. Any SIGIO runs the
   * handlers of every armed receiver of the process, since the signal does not say which board
   * raised it. A second call replaces this receiver's handler. Up to 64 receivers of a process
   * wake next_event(); more are armed all the same, and their next_event() waits as an unarmed
   * one does.
   *
   * @param handler what to run on each interrupt, or nullptr for next_event() alone.
   */
  void irq_assign_handler(void (*handler)(int) = nullptr) {
    volatile ZeltErRegs *regs = p("irq_assign_handler");
    wakeup_.listen(handler);
    EvrIrqAssignHandler(regs, fd(), detail::on_sigio);
  }
  /** @brief EvrIrqHandled(): acknowledges the interrupt, so that the next one is delivered. */
  void irq_handled() {
    p("irq_handled");
    EvrIrqHandled(fd());
  }
  /** @} */

  /** @name Data buffers
   * @{ */
  /** @brief EvrGetTxDBufStatus(). @return the TxDataBufControl word. */
  bits::EvrTxDataBufControl get_tx_dbuf_status() const {
    return bits::EvrTxDataBufControl(EvrGetTxDBufStatus(p("get_tx_dbuf_status")));
  }
  /** @brief EvrSetTxDBufMode(). @param enable data-buffer mode on.
   * @return the TxDataBufControl word read back. */
  bits::EvrTxDataBufControl set_tx_dbuf_mode(bool enable) {
    return bits::EvrTxDataBufControl(EvrSetTxDBufMode(p("set_tx_dbuf_mode"), enable));
  }
  /** @brief EvrSendTxDBuf(): sends a data buffer upstream. @param dbuf 4 to 2048 bytes, a
   * multiple of 4. @return its size. @throws std::system_error (EBUSY) when the mode is off or
   * the transmitter is still sending. */
  std::size_t send_tx_dbuf(std::span<const std::byte> dbuf) {
    return detail::send_buffer("send_tx_dbuf", EvrSendTxDBuf, p("send_tx_dbuf"), dbuf,
                               EVR_DBUF_BYTES);
  }
  /** @brief EvrSetDBufMode(). @param enable reception mode on.
   * @return the DataBufControl word read back. */
  bits::EvrDataBufControl set_dbuf_mode(bool enable) {
    return bits::EvrDataBufControl(EvrSetDBufMode(p("set_dbuf_mode"), enable));
  }
  /** @brief EvrReceiveDBuf(). @param enable start (or stop) receiving a buffer.
   * @return the DataBufControl word read back. */
  bits::EvrDataBufControl receive_dbuf(bool enable) {
    return bits::EvrDataBufControl(EvrReceiveDBuf(p("receive_dbuf"), enable));
  }
  /** @brief EvrGetDBufStatus(). @return the DataBufControl word. */
  bits::EvrDataBufControl get_dbuf_status() const {
    return bits::EvrDataBufControl(EvrGetDBufStatus(p("get_dbuf_status")));
  }
  /**
   * @brief EvrGetDBuf(): copies the buffer received into @p dbuf.
   * @param dbuf room for the buffer; EVR_DBUF_BYTES (2048) bytes always suffice.
   * @return the bytes received, the start of @p dbuf; std::nullopt when no buffer is there, when
   *         it does not fit in @p dbuf (nothing copied) or when it came with an error.
   */
  std::optional<std::span<std::byte>> get_dbuf(std::span<std::byte> dbuf) {
    const int room = static_cast<int>(std::min<std::size_t>(dbuf.size(), EVR_DBUF_BYTES));
    const int got = EvrGetDBuf(p("get_dbuf"), reinterpret_cast<char *>(dbuf.data()), room);
    if (got < 0) return std::nullopt;
    return dbuf.first(static_cast<std::size_t>(got));
  }
  /** @} */

  /** @name Input events and diagnostic counters
   * @{ */
  /** @brief EvrSetExtEvent(). @param ttlin the FP input, 0..15.
   * @param code the event it makes arrive, 0..255; nullopt keeps the code.
   * @param enable on. @throws std::system_error (EIO) when the board did not keep the word. */
  void set_ext_event(Integer ttlin, std::optional<Integer> code, bool enable) {
    const int t = detail::checked("set_ext_event", "ttlin", ttlin, 0, EVR_FPIN_COUNT - 1);
    const int c = detail::optional("set_ext_event", "code", code, 0, EVR_CODE_LAST);
    kept("set_ext_event", t, EvrSetExtEvent(p("set_ext_event"), t, c, enable));
  }
  /** @brief EvrSetBackEvent(). @param ttlin the FP input, 0..15.
   * @param code the event it sends upstream, 0..255; nullopt keeps the code.
   * @param enable on. @throws std::system_error (EIO) when the board did not keep the word. */
  void set_back_event(Integer ttlin, std::optional<Integer> code, bool enable) {
    const int t = detail::checked("set_back_event", "ttlin", ttlin, 0, EVR_FPIN_COUNT - 1);
    const int c = detail::optional("set_back_event", "code", code, 0, EVR_CODE_LAST);
    kept("set_back_event", t, EvrSetBackEvent(p("set_back_event"), t, c, enable));
  }
  /** @brief EvrSetBackDBus(). @param ttlin the FP input, 0..15.
   * @param dbus the bus bits it drives, 0..255.
   * @throws std::system_error (EIO) when the board did not keep the word. */
  void set_back_dbus(Integer ttlin, Integer dbus) {
    const int t = detail::checked("set_back_dbus", "ttlin", ttlin, 0, EVR_FPIN_COUNT - 1);
    const int d =
        detail::checked("set_back_dbus", "dbus", dbus, 0,
                        bits::field(bits::EvrFPInMap::BACKDBUS, bits::EvrFPInMap::BACKDBUS));
    kept("set_back_dbus", t, EvrSetBackDBus(p("set_back_dbus"), t, d));
  }
  /** @brief EvrClearDiagCounters(). */
  void clear_diag_counters() { EvrClearDiagCounters(p("clear_diag_counters")); }
  /** @brief EvrEnableDiagCounters(). @param enable start the counters. */
  void enable_diag_counters(bool enable) {
    EvrEnableDiagCounters(p("enable_diag_counters"), enable);
  }
  /** @brief EvrGetDiagCounter(). @param idx the counter, 0..31. @return its count. */
  std::uint32_t get_diag_counter(Integer idx) const {
    return EvrGetDiagCounter(p("get_diag_counter"), detail::checked("get_diag_counter", "idx", idx,
                                                                    0, EVR_DIAG_COUNT - 1));
  }
  /** @} */

  /** @name Universal delay modules
   * @{ */
  /** @brief EvrUnivDlyEnable(). @param dlymod the module, 0..1. @param enable on. */
  void univ_dly_enable(Integer dlymod, bool enable) {
    const int m = detail::checked("univ_dly_enable", "dlymod", dlymod, 0, EVR_DELAY_MODULES - 1);
    EvrUnivDlyEnable(p("univ_dly_enable"), m, enable);
  }
  /** @brief EvrUnivDlySetDelay(). @param dlymod the module, 0..1.
   * @param dly0 the first delay, 0..1023. @param dly1 the second delay, 0..1023. */
  void univ_dly_set_delay(Integer dlymod, Integer dly0, Integer dly1) {
    const char *op = "univ_dly_set_delay";
    const int m = detail::checked(op, "dlymod", dlymod, 0, EVR_DELAY_MODULES - 1);
    const auto d0 = detail::checked<unsigned int>(op, "dly0", dly0, 0, EVR_UDMWORD_DELAY);
    const auto d1 = detail::checked<unsigned int>(op, "dly1", dly1, 0, EVR_UDMWORD_DELAY);
    EvrUnivDlySetDelay(p(op), m, d0, d1);
  }
  /** @} */

 private:
  /** @cond internal */
  using MapOp = int (*)(volatile ZeltErRegs *, int, int, int);
  using PulseMapOp = int (*)(volatile ZeltErRegs *, int, int, int, int, int);
  using OutMapOp = int (*)(volatile ZeltErRegs *, int, int);

  void map_bit(const char *op, MapOp fn, Integer ram, Integer code, bool enable) {
    const int r = detail::checked(op, "ram", ram, 0, EVR_MAPRAM_COUNT - 1);
    const int c = detail::checked(op, "code", code, 1, EVR_CODE_LAST);  // code 0 is no event
    fn(p(op), r, c, enable);
  }
  void pulse_map(const char *op, PulseMapOp fn, Integer ram, Integer code,
                 std::optional<Integer> trig, std::optional<Integer> set,
                 std::optional<Integer> clear) {
    const int r = detail::checked(op, "ram", ram, 0, EVR_MAPRAM_COUNT - 1);
    const int c = detail::checked(op, "code", code, 1, EVR_CODE_LAST);
    const int t = detail::optional(op, "trig", trig, 0, EVR_PULSE_COUNT - 1);
    const int s = detail::optional(op, "set", set, 0, EVR_PULSE_COUNT - 1);
    const int k = detail::optional(op, "clear", clear, 0, EVR_PULSE_COUNT - 1);
    fn(p(op), r, c, t, s, k);
  }
  void out_map(const char *op, OutMapOp fn, Integer output, int count, Integer map) {
    const int o = detail::checked(op, "output", output, 0, count - 1);
    const int m = detail::checked(op, "map", map, 0, 0xFFFF);
    fn(p(op), o, m);
  }
  static void kept(const char *op, int ttlin, int result) {
    if (result < 0)
      throw std::system_error(
          EIO, std::generic_category(),
          std::string(op) + ": the board did not keep FPInMap[" + std::to_string(ttlin) + "]");
  }

  detail::Wakeup wakeup_;
  /** @endcond */
};

}  // namespace zelt

#endif  // ZELT_CPP_RECEIVER_HPP
