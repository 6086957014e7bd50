// The simulation API.
#pragma GCC visibility push(default)
#include "zelt_sim.h"
#pragma GCC visibility pop

#include <cstdlib>
#include <stdexcept>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "host/driver.h"
#include "host/hosted_system.h"
#include "host/session.h"
#include "host/shared/advance.h"
#include "host/shared/client.h"
#include "host/shared/paths.h"
#include "host/shared/server.h"
#include "host/systems.h"
#include "host/trace.h"
#include "host/vcd/recording.h"
#include "host/wallclock.h"

namespace zelt::sim {

namespace {

// A private system whose time moves only with advance().
HostedSystem *manual_system(int receivers) {
  HostedSystem *s = HostedSystem::create(receivers, PRIVATE_SYSTEM, false);
  if (!s) throw std::runtime_error("zelt::sim: no memory for a system");
  return s;
}

// The system the API works on; a program that has not called reset() yet
// gets one generator and one receiver, driven by advance().
HostedSystem &sys() {
  // Creates a system only when there is none, so a program that attached to a shared one keeps it.
  if (!current_system()) replace_system(manual_system(1));
  return *current_system();
}

// The reference belongs to the current system and must not be kept across reset() or attach(),
// which replace it.
Board &board(const std::string &name) {
  Board *b = sys().board(name);
  if (!b) throw std::invalid_argument("zelt::sim: no board named " + name);
  return *b;
}

// Receivers count from 0, so a system with one accepts only n = 0.
Evr &receiver(int n) {
  if (n < 0 || n >= sys().receivers())
    throw std::invalid_argument("zelt::sim: no receiver " + std::to_string(n));
  return sys().evr(n);
}

// bytes is the access width, which the offset must be a multiple of: offset 6 passes for 2 bytes
// and throws for 4.
void check(const Board &b, std::uint32_t offset, unsigned bytes) {
  if (offset % bytes != 0 || offset + bytes > b.window())
    throw std::out_of_range("zelt::sim: offset " + std::to_string(offset) + " of " + b.name());
}

}  // namespace

// The system is replaced outside the model lock: the old one's lock goes
// with it. No other thread uses the boards meanwhile (the wall clock stops).
void reset(int receivers) {
  // Checked before anything changes, so a bad count leaves the current system and its clock as
  // they were.
  if (receivers < 0 || receivers > MAX_RECEIVERS)
    throw std::invalid_argument("zelt::sim: receivers must be 0.." + std::to_string(MAX_RECEIVERS));
  wallclock::stop();
  // The new system is made before the old one is replaced; if that throws, the old one stays
  // current, with the wall clock stopped.
  replace_system(manual_system(receivers));
  // Opened only after the replacement, so that the lock taken is the new system's. The trace then
  // starts empty, with recording in memory on.
  ModelSession session;
  tracing::open_file_from_env();
  tracing::clear();
  tracing::set_memory(true);
}

// Answers without creating a system, unlike sys(). Before there is one it foretells the choice: a
// name set in the environment is returned even if that system does not run, while with none set
// the default counts only if its server answers.
std::string system_name() {
  if (HostedSystem *s = current_system()) return s->shared() ? s->header().name : PRIVATE_SYSTEM;
  const std::string chosen = chosen_system();
  const bool unset = !std::getenv("ZELT_SIM_SYSTEM") || !*std::getenv("ZELT_SIM_SYSTEM");
  return unset && !shared::running(chosen) ? PRIVATE_SYSTEM : chosen;
}

std::string evg_path() { return std::string(driver::NODE_DIR) + "evg0"; }
std::string evr_path(int n) { return std::string(driver::NODE_DIR) + "evr" + std::to_string(n); }

std::uint64_t now() {
  ModelSession session;
  return sys().now();
}

// Time is read and moved in one session, so nothing else can move it in between.
void advance(std::uint64_t ticks) {
  ModelSession session;
  HostedSystem &s = sys();
  s.clock.run_until(s.now() + ticks);
}

namespace trace {
void clear() {
  ModelSession session;
  tracing::clear();
}
std::vector<Access> list() {
  ModelSession session;
  return tracing::list();
}
std::vector<Access> at(std::uint32_t offset, const std::string &board) {
  std::vector<Access> out;
  // list() takes the lock and returns its own copy, so the filter runs unlocked and may move
  // entries out of it. An empty board name matches every board.
  for (Access &a : list())
    if (a.offset == offset && (board.empty() || a.board == board)) out.push_back(std::move(a));
  return out;
}
std::size_t count() {
  ModelSession session;
  return tracing::count();
}
void enable(bool on) {
  ModelSession session;
  tracing::set_memory(on);
}
std::string line(const Access &a) { return tracing::line(a); }
}  // namespace trace

std::uint32_t peek32(const std::string &name, std::uint32_t offset) {
  ModelSession session;
  Board &b = board(name);
  check(b, offset, 4);
  // peek and poke take the width in bits, check() in bytes.
  return b.regs.peek(offset, 32);
}

std::uint16_t peek16(const std::string &name, std::uint32_t offset) {
  ModelSession session;
  Board &b = board(name);
  check(b, offset, 2);
  return static_cast<std::uint16_t>(b.regs.peek(offset, 16));
}

void poke32(const std::string &name, std::uint32_t offset, std::uint32_t value) {
  ModelSession session;
  Board &b = board(name);
  check(b, offset, 4);
  b.regs.poke(offset, 32, value);
  // A poke does not come through a program's access, so the interrupt state and the waveform
  // recording are told of the change here.
  b.sys.interrupts_changed();
  sys().vcd.poked();
}

void poke16(const std::string &name, std::uint32_t offset, std::uint16_t value) {
  ModelSession session;
  Board &b = board(name);
  check(b, offset, 2);
  b.regs.poke(offset, 16, value);
  sys().vcd.poked();
}

void inject_event(std::uint8_t code) {
  ModelSession session;
  sys().distribute(code);
}

void set_irq_flag(const std::string &name, std::uint32_t bits) {
  ModelSession session;
  board(name).raise_flags(bits);
}

int output_level(int n, char group, int output) {
  ModelSession session;
  return receiver(n).pulses.output_level(group, output);
}

void set_rx_error(int n, bool on) {
  ModelSession session;
  receiver(n).dbuf_rx.set_error(on);
}

std::vector<std::uint8_t> tx_buffer(int n) {
  ModelSession session;
  return receiver(n).dbuf_tx.last();
}

int tx_count(int n) {
  ModelSession session;
  return static_cast<int>(receiver(n).dbuf_tx.sent());
}

std::uint64_t fifo_dropped(int n) {
  ModelSession session;
  return receiver(n).fifo.dropped();
}

std::uint64_t evan_dropped() {
  ModelSession session;
  return sys().evg().evan.dropped();
}

int irq_acks(int fd) {
  ModelSession session;
  return driver::acks(fd);
}

namespace {
// Called before a session is opened: a wrong group or number throws without waiting for the model
// lock or creating a system.
void check_input(char group, int n) {
  if (!Board::input_exists(group, n))
    throw std::invalid_argument("zelt::sim: no input " + std::to_string(n) + " in group '" +
                                std::string(1, group) + "' (groups F, U, T; inputs 0..63)");
}
}  // namespace

void set_input(const std::string &name, char group, int n, int level) {
  check_input(group, n);
  ModelSession session;
  // Any level other than 0 is high.
  board(name).set_input(group, n, level != 0);
}

void pulse_input(const std::string &name, char group, int n) {
  check_input(group, n);
  ModelSession session;
  Board &b = board(name);
  // Both edges fall in one session with no clock run between them, so board time does not move
  // during the pulse.
  b.set_input(group, n, true);
  b.set_input(group, n, false);
}

void set_ac_frequency(double hz) {
  ModelSession session;
  sys().evg().ac.set_frequency(hz);
}

int dbus_level(int bit) {
  ModelSession session;
  // A bit out of range gives -1, where delay_module() throws for a wrong module.
  if (bit < 0 || bit >= EvgDbus::BITS) return -1;
  return sys().evg().dbus.level(bit);
}

DelayModule delay_module(int n, int module) {
  ModelSession session;
  if (module < 0 || module >= EvrUdm::MODULES)
    throw std::invalid_argument("zelt::sim: no delay module " + std::to_string(module));
  const EvrUdm::Module &m = receiver(n).udm.module(module);
  // Returned by value, so the caller's copy outlives the lock that guards m.
  return {m.dly0, m.dly1, m.enabled != 0, m.word, static_cast<int>(m.latches)};
}

namespace vcd {
void start(const std::string &path) {
  ModelSession session;
  std::string why;
  if (!sim::vcd::start(sys(), path, why)) throw std::runtime_error("zelt::sim: " + why);
}
void stop() {
  ModelSession session;
  sim::vcd::stop(sys());
}
}  // namespace vcd

namespace shared {

namespace {
// The prefix is the one the command-line tool looks for, so that it does not print it twice.
[[noreturn]] void fail(const std::string &why) { throw std::runtime_error("zelt-sim: " + why); }

// Sends one request line and returns the answer; when the request fails, reply holds the reason,
// which is thrown.
std::string asked(const std::string &name, const std::string &line) {
  std::string reply;
  if (!shared::request(name, line, reply)) fail(reply);
  return reply;
}
}  // namespace

std::string check_name(const std::string &name) { return shared::name_problem(name); }

void start(const std::string &name, const Options &options) {
  std::string why;
  if (!shared::start_server(name, options, why)) fail(why);
}

void run(const std::string &name, const Options &options) {
  std::string why;
  if (!shared::serve(name, options, -1, why)) fail(why);
}

// Something must answer, and with a status: a reply that does not start with "system " counts as
// not running. It does not throw for a failed request.
bool running(const std::string &name) {
  std::string reply;
  return shared::request(name, "status", reply) && reply.rfind("system ", 0) == 0;
}

std::string status(const std::string &name) { return asked(name, "status"); }

// A socket left by a server that died is no system.
std::vector<std::string> systems() {
  std::string why;
  const std::string dir = shared::folder(why);
  if (dir.empty()) fail(why);
  std::vector<std::string> names = shared::socket_names(dir);
  // Sends a request to each name found, so the call takes as long as the answers do.
  std::erase_if(names, [](const std::string &name) { return !running(name); });
  return names;
}

// Returns the ticks done, fewer than asked when it was called off, which is how a caller tells the
// two apart.
std::uint64_t advance(const std::string &name, std::uint64_t ticks,
                      const volatile std::sig_atomic_t *interrupted) {
  // Attached to it, the program moves the time itself, as its server would.
  if (HostedSystem *s = current_system(); s && shared::advances_here(*s, name)) try {
      return shared::advance_here(*s, ticks, interrupted);
    } catch (const std::runtime_error &e) {
      // Thrown again through fail() so that the message gets the same prefix as one from a server.
      fail(e.what());
    }
  std::string reply;
  // As long as it takes: it costs what happens in it.
  if (!shared::request(name, "advance " + std::to_string(ticks), reply, -1, interrupted))
    fail(reply);
  // The answer's first line is "ok" or "stopped" with the ticks done as its last word: "stopped
  // 400" returns 400. Anything else is an error, reported without its leading "error: ".
  const std::string line = reply.substr(0, reply.find('\n'));
  const std::size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  if ((word != "ok" && word != "stopped") || space == std::string::npos)
    fail(line.rfind("error: ", 0) == 0 ? line.substr(7) : line);
  return std::stoull(line.substr(line.rfind(' ') + 1));
}

void stop(const std::string &name) {
  // Only the start of the reply is compared, so more text may follow the "ok".
  if (asked(name, "stop").rfind("ok", 0) != 0) fail("the system did not stop");
}

void attach(const std::string &name) {
  std::string why;
  HostedSystem *s = shared::attach_system(name, why);
  if (!s) fail(why);
  // Reached only once the attachment has succeeded, so a failure leaves the current system and its
  // clock running. The clock stops first because it must not drive a system that is being
  // replaced.
  wallclock::stop();
  replace_system(s);
}

}  // namespace shared

}  // namespace zelt::sim
