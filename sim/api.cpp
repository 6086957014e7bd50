// The simulation API.
#pragma GCC visibility push(default)
#include "zelt_sim.h"
#pragma GCC visibility pop

#include <cstdlib>
#include <stdexcept>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/system.h"
#include "host/driver.h"
#include "host/lock.h"
#include "host/trace.h"
#include "host/wallclock.h"

namespace zelt::sim {

namespace {

constexpr int kMaxReceivers = 64;

// The system the API works on; a program that has not called reset() yet
// gets one generator and one receiver, driven by advance().
System &sys() {
  // Callers here take ModelLock first, so the test and the creation both happen under it.
  if (!current_system()) set_current_system(new System(1, false));
  return *current_system();
}

Board &board(const std::string &name) {
  Board *b = sys().board(name);
  if (!b) throw std::invalid_argument("zelt::sim: no board named " + name);
  return *b;
}

Evr &receiver(int n) {
  if (n < 0 || n >= sys().receivers())
    throw std::invalid_argument("zelt::sim: no receiver " + std::to_string(n));
  return sys().evr(n);
}

void check(const Board &b, std::uint32_t offset, unsigned bytes) {
  if (offset % bytes != 0 || offset + bytes > b.window())
    throw std::out_of_range("zelt::sim: offset " + std::to_string(offset) + " of " + b.name());
}

}  // namespace

void reset(int receivers) {
  // The count is refused before anything is touched: a bad one leaves the current system, the wall
  // clock and the trace as they were. Zero is allowed and asks for no receivers.
  if (receivers < 0 || receivers > kMaxReceivers)
    throw std::invalid_argument("zelt::sim: receivers must be 0.." + std::to_string(kMaxReceivers));
  wallclock::stop();
  ModelLock lock;
  if (const char *path = std::getenv("ZELT_SIM_TRACE"); path && *path) tracing::open_file(path);
  set_current_system(new System(receivers, false));
  // Cleared only after the new system is in place, so whatever was recorded in memory up to then,
  // its construction included, is gone and the program starts with an empty list.
  tracing::clear();
  tracing::set_memory(true);
}

std::string evg_path() { return std::string(driver::NODE_DIR) + "evg0"; }
std::string evr_path(int n) { return std::string(driver::NODE_DIR) + "evr" + std::to_string(n); }

std::uint64_t now() {
  ModelLock lock;
  return sys().now();
}

void advance(std::uint64_t ticks) {
  ModelLock lock;
  System &s = sys();
  // run_until includes its target, so advance(0) still fires the actions due at the current tick.
  s.clock.run_until(s.now() + ticks);
}

namespace trace {
void clear() {
  ModelLock lock;
  tracing::clear();
}
std::vector<Access> list() {
  ModelLock lock;
  return tracing::list();
}
// Takes no lock itself: list() locks and returns a copy, and the filter then moves the matches out
// of that copy, leaving the recorded trace intact. An empty board name matches every board.
std::vector<Access> at(std::uint32_t offset, const std::string &board) {
  std::vector<Access> out;
  for (Access &a : list())
    if (a.offset == offset && (board.empty() || a.board == board)) out.push_back(std::move(a));
  return out;
}
std::size_t count() {
  ModelLock lock;
  return tracing::count();
}
void enable(bool on) {
  ModelLock lock;
  tracing::set_memory(on);
}
std::string line(const Access &a) { return tracing::line(a); }
}  // namespace trace

std::uint32_t peek32(const std::string &name, std::uint32_t offset) {
  ModelLock lock;
  Board &b = board(name);
  check(b, offset, 4);
  return b.regs.peek(offset, 32);
}

std::uint16_t peek16(const std::string &name, std::uint32_t offset) {
  ModelLock lock;
  Board &b = board(name);
  // Alignment to 2 bytes lets a single 16-bit map be read, such as 0x0442 for the generator's
  // UnivOutMap[1].
  check(b, offset, 2);
  return static_cast<std::uint16_t>(b.regs.peek(offset, 16));
}

void poke32(const std::string &name, std::uint32_t offset, std::uint32_t value) {
  ModelLock lock;
  Board &b = board(name);
  check(b, offset, 4);
  b.regs.set32(offset, value);
  // The store may have hit a register that interrupts depend on, such as IrqEnable, so the system
  // is told once the new value is in place.
  b.sys.interrupts_changed();
}

void poke16(const std::string &name, std::uint32_t offset, std::uint16_t value) {
  ModelLock lock;
  Board &b = board(name);
  check(b, offset, 2);
  b.regs.set16(offset, value);
}

void inject_event(std::uint8_t code) {
  ModelLock lock;
  sys().distribute(code);
}

void set_irq_flag(const std::string &name, std::uint32_t bits) {
  ModelLock lock;
  board(name).raise_flags(bits);
}

int output_level(int n, char group, int output) {
  ModelLock lock;
  return receiver(n).pulses.output_level(group, output);
}

void set_rx_error(int n, bool on) {
  ModelLock lock;
  receiver(n).dbuf_rx.set_error(on);
}

std::vector<std::uint8_t> tx_buffer(int n) {
  ModelLock lock;
  return receiver(n).dbuf_tx.last();
}

int tx_count(int n) {
  ModelLock lock;
  return receiver(n).dbuf_tx.sent();
}

int irq_acks(int fd) {
  ModelLock lock;
  return driver::acks(fd);
}

void set_input(const std::string &name, char group, int n, int level) {
  ModelLock lock;
  board(name).set_input(group, n, level != 0);
}

// Both edges fall on the same tick, as the clock does not run in between. On an input already high
// the first call changes nothing, so hooks see only the falling edge; either way the input ends
// low.
void pulse_input(const std::string &name, char group, int n) {
  ModelLock lock;
  Board &b = board(name);
  b.set_input(group, n, true);
  b.set_input(group, n, false);
}

void set_ac_frequency(double hz) {
  ModelLock lock;
  sys().evg().ac.set_frequency(hz);
}

int dbus_level(int bit) {
  ModelLock lock;
  // A bit outside 0..BITS - 1 is answered with -1, where a bad receiver number throws.
  if (bit < 0 || bit >= EvgDbus::BITS) return -1;
  return sys().evg().dbus.level(bit);
}

DelayModule delay_module(int n, int module) {
  ModelLock lock;
  // The module number is tested before receiver(n) tests n, and both tests come before the module
  // is looked up.
  if (module < 0 || module >= EvrUdm::MODULES)
    throw std::invalid_argument("zelt::sim: no delay module " + std::to_string(module));
  const EvrUdm::Module &m = receiver(n).udm.module(module);
  return {m.dly0, m.dly1, m.enabled, m.word, m.latches};
}

}  // namespace zelt::sim
