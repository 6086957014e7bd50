// The simulated timing system: one generator and N receivers that stand in
// for the boards and their driver. Linked into a program, this API creates
// the system and drives it; under LD_PRELOAD the system is created on the
// first open of a device path and runs with the wall clock.
#ifndef ZELT_SIM_H
#define ZELT_SIM_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelt::sim {

// Board time is counted in event-clock ticks.
constexpr std::uint64_t TICKS_PER_SECOND = 125000000;  // 125 MHz

// ---- The system ------------------------------------------------------------

// Creates a fresh system of one generator ("evg0") and `receivers` receivers
// ("evr0" ...), every register at its power-on value, time 0, trace empty.
// Time then moves only through advance(). Boards still open from an earlier
// system must be closed first.
void reset(int receivers = 1);

// The system this process's boards belong to: "private" for boards of its
// own, or a shared system's name; before the first open of a node, the one
// ZELT_SIM_SYSTEM chooses (unset: "default", or "private" when it does not
// run).
std::string system_name();

// Device paths of the boards: "/dev/zelt-sim/evg0", "/dev/zelt-sim/evr<n>".
std::string evg_path();
std::string evr_path(int n = 0);

// Current board time, and running the boards forward by `ticks`: sequence
// RAMs play, counters fire, pulses rise and fall, transfers complete,
// interrupts are raised, all at their tick.
std::uint64_t now();
void advance(std::uint64_t ticks);

// ---- What the boards saw -----------------------------------------------------

enum class Dir : char { Read = 'R', Write = 'W' };

struct Access {
  std::string board;     // "evg0", "evr0", ...
  std::uint32_t offset;  // byte offset in the window
  unsigned width;        // 8, 16 or 32
  Dir dir;
  std::uint32_t
      value;  // register value (converted from the board's byte order; 16-bit zero-extended)
};

namespace trace {
void clear();
std::vector<Access> list();  // every access since the last clear, in order
// Accesses to one offset (of one board, or of any board when board is empty).
std::vector<Access> at(std::uint32_t offset, const std::string &board = "");
std::size_t count();
}  // namespace trace

// ---- Reaching the boards from outside ----------------------------------------

// Register contents as the board holds them (host order), without a trace
// entry and without the side effects of a bus access.
std::uint32_t peek32(const std::string &board, std::uint32_t offset);
std::uint16_t peek16(const std::string &board, std::uint32_t offset);
void poke32(const std::string &board, std::uint32_t offset, std::uint32_t value);
void poke16(const std::string &board, std::uint32_t offset, std::uint16_t value);

// An event code arriving at every receiver now, as if the generator sent it.
void inject_event(std::uint8_t code);

// The board sets flags in its IrqFlag (for example VIO), as hardware would.
void set_irq_flag(const std::string &board, std::uint32_t bits);

// ---- More of the boards ------------------------------------------------------

// Depths of the receiver's event FIFO and of the generator's Evan queue,
// and how many records each dropped because it was full.
constexpr std::size_t FIFO_DEPTH = 511;
constexpr std::size_t EVAN_DEPTH = 1024;
std::uint64_t fifo_dropped(int receiver);
std::uint64_t evan_dropped();

// Level (1 or 0) of FP ('F', 0..31), universal ('U', 0..31) or TB ('T',
// 0..63) output n of a receiver; -1 when there is no such output.
int output_level(int receiver, char group, int n);

// Data buffers that a receiver completes from now on carry RXERR (on) or
// arrive intact (off).
void set_rx_error(int receiver, bool on);

// The last data buffer a receiver sent from its own TxDatabuf, and how many
// it has sent since the system was created.
std::vector<std::uint8_t> tx_buffer(int receiver);
int tx_count(int receiver);

// EVR_IRQ_HANDLED requests the driver has received on board descriptor fd
// since it was opened; -1 when fd is not an open board descriptor.
int irq_acks(int fd);

// Drives input n (0..63) of group 'F', 'U' or 'T' of a board to a level (0
// or 1). The board acts on it where its model gives that input a meaning.
void set_input(const std::string &board, char group, int n, int level);

namespace trace {
// Keeping accesses in memory can be switched off (and on) for long runs;
// the trace file, if any, is written either way.
void enable(bool on);
// An access as the trace file shows it: "evr0 W 32 0x0004 0x80000000".
std::string line(const Access &a);
}  // namespace trace

// ---- Inputs, the AC input, the DBus and the delay modules -------------------
// Inputs with a meaning: the generator's universal inputs ('U', 0..15) and a
// receiver's FP inputs ('F', 0..15); both act on the rising edge.

// Drives input n high and at once low again: one rising edge at this tick.
void pulse_input(const std::string &board, char group, int n);

// The generator's AC input follows a mains of this frequency (0: no mains);
// one step of its delay field is AC_DELAY_TICKS ticks (0.1 ms).
constexpr double AC_DEFAULT_HZ = 50.0;
constexpr std::uint64_t AC_DELAY_TICKS = 12500;
void set_ac_frequency(double hz);

// Level (1 or 0) of the generator's DBus bit b (0..7); -1 for no such bit.
int dbus_level(int bit);

// What universal delay module m (0 or 1) of a receiver holds: its two
// delays, whether its enable line is active (low), the last 24-bit word it
// latched and how many words it has latched.
struct DelayModule {
  unsigned dly0, dly1;
  bool enabled;
  std::uint32_t word;
  int latches;
};
DelayModule delay_module(int receiver, int module);

// ---- Waveforms -------------------------------------------------------------------
// A recording of every signal the boards model (outputs, pulse generators,
// event codes, DBus bits, interrupt lines, sequence RAMs, MXC counters, the
// AC input, inputs) over board time, as a Value Change Dump (IEEE 1364) that
// waveform viewers read; sim/README.md lists the signals.
namespace vcd {

// Records the current system's signals in `path` from now on (a recording
// that runs ends first). Throws std::runtime_error when the file cannot be
// made. On a shared system the recording is the system's: it runs until
// stop() or until the system stops, whichever process started it.
void start(const std::string &path);
// Writes everything up to now and closes the file.
void stop();

}  // namespace vcd

// ---- Shared systems ------------------------------------------------------------
// A shared system runs in a server process of its own and outlives the
// processes that use it; every process of the user can attach to it by
// name (ZELT_SIM_SYSTEM chooses at a process's first open). Failures throw
// std::runtime_error with the reason.
namespace shared {

struct Options {
  int receivers = 1;
  bool manual_time = false;  // board time moves only with advance()
  std::string trace;         // a file for every process's accesses, each line with its pid
  std::string vcd;           // a waveform file of every signal (vcd::start)
  std::string web;           // "[ADDRESS:]PORT": serve a live, read-only web view there
  bool web_public = false;   // let web name an address outside loopback
  // A link to other hosts (docs/network.md): serve the generator's link at
  // ADDR:PORT; take the receivers' link from the system served at HOST:PORT,
  // each event arriving link_delay ticks after the generator sent it.
  std::string link_serve{}, link_from{};
  std::uint64_t link_delay = TICKS_PER_SECOND / 1000;
};

// What is wrong with a system's name, "" for none: a name is 1 to 64
// letters, digits, '.', '_' or '-', not starting with '.', and not
// "private". Every command and call that takes a name checks it so.
std::string check_name(const std::string &name);

// Starts system `name` in the background; returns once it accepts clients.
void start(const std::string &name, const Options &options = {});
// Runs it in this process until it is stopped, SIGINT or SIGTERM.
void run(const std::string &name, const Options &options = {});
bool running(const std::string &name);
// Its boards, clients, board time and event counts.
std::string status(const std::string &name);
// Board time of a system with manual time, moved forward; returns the ticks
// it moved. It takes what happens meanwhile, and other programs use the
// boards between its steps. Once *interrupted (if given) is set, by a
// signal handler say, the advance is called off at the tick it reached: it
// returns fewer ticks, and the system is whole there. A system stopped
// meanwhile throws, saying how far it got.
std::uint64_t advance(const std::string &name, std::uint64_t ticks,
                      const volatile std::sig_atomic_t *interrupted = nullptr);
void stop(const std::string &name);
// From now on this process's boards are those of system `name` (instead
// of what ZELT_SIM_SYSTEM chooses at the first open). Boards still open
// must be closed first, as for reset().
void attach(const std::string &name);

}  // namespace shared

}  // namespace zelt::sim

#endif
