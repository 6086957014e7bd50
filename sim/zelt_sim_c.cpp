// The simulation API with plain C types: every call of zelt_sim.h behind a
// guard that turns an exception into -1, errno and a message.
#pragma GCC visibility push(default)
#include "zelt_sim_c.h"
#pragma GCC visibility pop

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "zelt_sim.h"

namespace sim = zelt::sim;

// The C header repeats these constants as plain macros because C callers cannot read the constexpr
// values. The checks stop the build when one copy changes without the other.
static_assert(ZELT_SIM_TICKS_PER_SECOND == sim::TICKS_PER_SECOND);
static_assert(ZELT_SIM_FIFO_DEPTH == sim::FIFO_DEPTH && ZELT_SIM_EVAN_DEPTH == sim::EVAN_DEPTH);
static_assert(ZELT_SIM_AC_DEFAULT_HZ == sim::AC_DEFAULT_HZ);
static_assert(ZELT_SIM_AC_DELAY_TICKS == sim::AC_DELAY_TICKS);

namespace {

// Each thread has its own message, so one thread's failure does not overwrite what another is
// about to read. A successful call does not clear it, so it means something only after a call has
// reported failure.
thread_local std::string last_error;

int fail(int code, const char *what) {
  // The message is stored before errno is set, since the string assignment may allocate and change
  // errno on the way.
  last_error = what;
  errno = code;
  return -1;
}

// Runs body, whose result (0 when it has none) is the call's; an exception
// becomes -1 with errno and its message.
template <class Body>
int guarded(Body body) {
  try {
    // A void body has no value to hand on, so it needs its own branch, and success becomes 0.
    // Otherwise the body's own int is returned, including a -1 that it already got from fail().
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return 0;
    } else {
      return body();
    }
  } catch (const std::out_of_range &e) {
    return fail(ERANGE, e.what());
  } catch (const std::invalid_argument &e) {
    return fail(EINVAL, e.what());
  } catch (const std::bad_alloc &) {
    return fail(ENOMEM, "zelt::sim: out of memory");
  } catch (const std::exception &e) {
    return fail(EIO, e.what());
  }
}

// A level the C++ call reports as -1 for a number it does not have.
int level_or_fail(int level, const char *what) { return level < 0 ? fail(EINVAL, what) : level; }

// Returns the full length without the terminator, even when buf is too small. "/dev/zelt-sim/evg0"
// has 18 characters: with size 8, buf receives "/dev/ze" and the terminator, and the result is
// still 18, so a result of size or more means the text was cut.
int copy_string(const std::string &s, char *buf, std::size_t size) {
  return std::snprintf(buf, size, "%s", s.c_str());
}

sim::shared::Options shared_options(int receivers, int manual_time, const char *trace,
                                    const char *vcd) {
  // The values are positional and must follow the member order of Options. A NULL path becomes an
  // empty string, since std::string cannot be built from NULL; the link members keep their
  // defaults.
  return {receivers, manual_time != 0, trace ? trace : "", vcd ? vcd : "", "", false};
}

}  // namespace

extern "C" {

// The pointer refers to the calling thread's own string, so a later failure on that thread may
// invalidate it. Copy the text if it has to last.
const char *zelt_sim_error(void) { return last_error.c_str(); }

int zelt_sim_reset(int receivers) {
  return guarded([&] { sim::reset(receivers); });
}

int zelt_sim_system(char *buf, size_t size) {
  return guarded([&] { return copy_string(sim::system_name(), buf, size); });
}

int zelt_sim_evg_path(char *buf, size_t size) {
  return guarded([&] { return copy_string(sim::evg_path(), buf, size); });
}

int zelt_sim_evr_path(int receiver, char *buf, size_t size) {
  if (receiver < 0) return fail(EINVAL, "zelt::sim: receiver numbers start at 0");
  return guarded([&] { return copy_string(sim::evr_path(receiver), buf, size); });
}

uint64_t zelt_sim_now(void) { return sim::now(); }

int zelt_sim_advance(uint64_t ticks) {
  return guarded([&] { sim::advance(ticks); });
}

size_t zelt_sim_trace_count(void) { return sim::trace::count(); }

size_t zelt_sim_trace_read(size_t first, zelt_sim_access *out, size_t max) {
  // Counted outside the guarded body, so the number survives an exception; guarded()'s own result
  // is dropped because the return type has no room for -1.
  std::size_t copied = 0;
  guarded([&] {
    // Every call copies the whole trace before picking its part, so reading in many small pieces
    // is costly on a long trace.
    const std::vector<sim::Access> all = sim::trace::list();
    // Stops at the end of the trace or at max, whichever comes first. With 10 accesses, first 8
    // and max 5, entries 8 and 9 are copied and the result is 2; a first past the end gives 0.
    for (std::size_t i = first; i < all.size() && copied < max; ++i, ++copied) {
      const sim::Access &a = all[i];
      zelt_sim_access &o = out[copied];
      std::snprintf(o.board, sizeof o.board, "%s", a.board.c_str());
      o.offset = a.offset;
      o.width = a.width;
      o.dir = static_cast<char>(a.dir);
      o.value = a.value;
    }
  });
  return copied;
}

int zelt_sim_trace_clear(void) {
  return guarded([] { sim::trace::clear(); });
}

int zelt_sim_trace_enable(int on) {
  return guarded([&] { sim::trace::enable(on != 0); });
}

int zelt_sim_trace_line(const zelt_sim_access *access, char *buf, size_t size) {
  return guarded([&] {
    // The board array is read as a C string, so it must be terminated.
    const sim::Access a{access->board, access->offset, access->width,
                        static_cast<sim::Dir>(access->dir), access->value};
    return copy_string(sim::trace::line(a), buf, size);
  });
}

int zelt_sim_peek32(const char *board, uint32_t offset, uint32_t *value) {
  // The assignment happens only after peek32 returns, so *value keeps its old content when the
  // call fails.
  return guarded([&] { *value = sim::peek32(board, offset); });
}

int zelt_sim_peek16(const char *board, uint32_t offset, uint16_t *value) {
  return guarded([&] { *value = sim::peek16(board, offset); });
}

int zelt_sim_poke32(const char *board, uint32_t offset, uint32_t value) {
  return guarded([&] { sim::poke32(board, offset, value); });
}

int zelt_sim_poke16(const char *board, uint32_t offset, uint16_t value) {
  return guarded([&] { sim::poke16(board, offset, value); });
}

int zelt_sim_inject_event(int code) {
  // Checked while the code is still an int: the cast to 8 bits would turn 256 into event 0.
  if (code < 0 || code > 255) return fail(EINVAL, "zelt::sim: event codes are 0..255");
  return guarded([&] { sim::inject_event(static_cast<std::uint8_t>(code)); });
}

int zelt_sim_set_irq_flag(const char *board, uint32_t bits) {
  return guarded([&] { sim::set_irq_flag(board, bits); });
}

int zelt_sim_output_level(int receiver, char group, int n) {
  return guarded([&] {
    return level_or_fail(sim::output_level(receiver, group, n), "zelt::sim: no such output");
  });
}

int zelt_sim_set_rx_error(int receiver, int on) {
  return guarded([&] { sim::set_rx_error(receiver, on != 0); });
}

int zelt_sim_tx_buffer(int receiver, uint8_t *buf, size_t size) {
  return guarded([&] {
    const std::vector<std::uint8_t> last = sim::tx_buffer(receiver);
    // Copies no more than fits but returns the full length: a 10-byte buffer read with size 4
    // stores 4 bytes and returns 10.
    std::copy_n(last.begin(), std::min(size, last.size()), buf);
    return static_cast<int>(last.size());
  });
}

int zelt_sim_tx_count(int receiver) {
  return guarded([&] { return sim::tx_count(receiver); });
}

int zelt_sim_irq_acks(int fd) {
  return level_or_fail(sim::irq_acks(fd), "zelt::sim: not an open board descriptor");
}

int zelt_sim_set_input(const char *board, char group, int n, int level) {
  return guarded([&] { sim::set_input(board, group, n, level); });
}

int zelt_sim_pulse_input(const char *board, char group, int n) {
  return guarded([&] { sim::pulse_input(board, group, n); });
}

int zelt_sim_set_ac_frequency(double hz) {
  return guarded([&] { sim::set_ac_frequency(hz); });
}

int zelt_sim_dbus_level(int bit) {
  return level_or_fail(sim::dbus_level(bit), "zelt::sim: DBus bits are 0..7");
}

int zelt_sim_delay_module(int receiver, int module, zelt_sim_delay_state *out) {
  return guarded([&] {
    const sim::DelayModule m = sim::delay_module(receiver, module);
    *out = {m.dly0, m.dly1, m.enabled ? 1 : 0, m.word, m.latches};
  });
}

int64_t zelt_sim_fifo_dropped(int receiver) {
  // Stays -1 if the call throws. The count leaves through this variable because guarded() returns
  // an int, which is too narrow for it.
  int64_t n = -1;
  guarded([&] { n = static_cast<int64_t>(sim::fifo_dropped(receiver)); });
  return n;
}

int64_t zelt_sim_evan_dropped(void) {
  int64_t n = -1;
  guarded([&] { n = static_cast<int64_t>(sim::evan_dropped()); });
  return n;
}

int zelt_sim_vcd_start(const char *path) {
  if (!path) return fail(EINVAL, "zelt::sim: a waveform needs a file");
  return guarded([&] { sim::vcd::start(path); });
}

int zelt_sim_vcd_stop(void) {
  return guarded([&] { sim::vcd::stop(); });
}

int zelt_sim_shared_start(const char *name, int receivers, int manual_time, const char *trace,
                          const char *vcd) {
  return guarded(
      [&] { sim::shared::start(name, shared_options(receivers, manual_time, trace, vcd)); });
}

int zelt_sim_shared_run(const char *name, int receivers, int manual_time, const char *trace,
                        const char *vcd) {
  return guarded(
      [&] { sim::shared::run(name, shared_options(receivers, manual_time, trace, vcd)); });
}

int zelt_sim_shared_running(const char *name) {
  // Three results are possible: 1, 0, or -1 when the query itself throws, so test for 1 and not
  // just for non-zero.
  return guarded([&] { return sim::shared::running(name) ? 1 : 0; });
}

int zelt_sim_shared_status(const char *name, char *buf, size_t size) {
  return guarded([&] { return copy_string(sim::shared::status(name), buf, size); });
}

int zelt_sim_shared_systems(char *buf, size_t size) {
  return guarded([&] {
    std::string names;
    for (const std::string &n : sim::shared::systems()) names += n + "\n";
    return copy_string(names, buf, size);
  });
}

int zelt_sim_shared_advance(const char *name, uint64_t ticks) {
  // The number of ticks moved is dropped and success is 0. No interrupt flag is passed, so a
  // signal handler cannot call this advance off early.
  return guarded([&] { sim::shared::advance(name, ticks); });
}

int zelt_sim_shared_stop(const char *name) {
  return guarded([&] { sim::shared::stop(name); });
}

int zelt_sim_shared_attach(const char *name) {
  return guarded([&] { sim::shared::attach(name); });
}

}  // extern "C"
