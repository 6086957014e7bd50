/**
 * @file zelt_sim.h
 * @brief The simulated timing system from C++: create it, drive it, and see what the boards saw.
 *
 * The simulated timing system: one generator and N receivers that stand in for the boards and
 * their driver. Linked into a program, this API creates the system and drives it; under
 * LD_PRELOAD the system is created on the first open of a device path and runs with the wall
 * clock. Part of the simulator, libzelt-sim.so: link with zelt::sim in CMake or
 * `pkg-config zelt-sim`. zelt_sim_c.h has the same calls for C.
 */
#ifndef ZELT_SIM_H
#define ZELT_SIM_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** The simulated timing system: the boards that stand in for the hardware and their driver. */
namespace zelt::sim {

/** Board time is counted in event-clock ticks: this many per second (125 MHz). */
constexpr std::uint64_t TICKS_PER_SECOND = 125000000;  // 125 MHz

// ---- The system ------------------------------------------------------------

/**
 * @brief Creates a fresh system of one generator ("evg0") and `receivers` receivers ("evr0" ...).
 *
 * Every register at its power-on value, time 0, trace empty. Time then moves only through
 * advance(). Boards still open from an earlier system must be closed first.
 *
 * @param receivers how many receivers the system has.
 */
void reset(int receivers = 1);

/**
 * @brief The system this process's boards belong to.
 * @return "private" for boards of its own, or a shared system's name; before the first open of a
 *         node, the one ZELT_SIM_SYSTEM chooses (unset: "default", or "private" when it does not
 *         run).
 */
std::string system_name();

/** @brief Device path of the generator. @return "/dev/zelt-sim/evg0". */
std::string evg_path();
/** @brief Device path of a receiver. @param n the receiver. @return "/dev/zelt-sim/evr<n>". */
std::string evr_path(int n = 0);

/** @brief Current board time. @return the ticks since the system was created. */
std::uint64_t now();
/**
 * @brief Runs the boards forward by `ticks`.
 *
 * Sequence RAMs play, counters fire, pulses rise and fall, transfers complete, interrupts are
 * raised, all at their tick.
 *
 * @param ticks how far, in event-clock ticks.
 */
void advance(std::uint64_t ticks);

// ---- What the boards saw -----------------------------------------------------

/** The direction of a board access. */
enum class Dir : char {
  Read = 'R',  ///< the program read the register
  Write = 'W'  ///< the program wrote the register
};

/** One register access that a board saw. */
struct Access {
  std::string board;     ///< "evg0", "evr0", ...
  std::uint32_t offset;  ///< byte offset in the window
  unsigned width;        ///< 8, 16 or 32
  Dir dir;               ///< read or write
  std::uint32_t
      value;  ///< register value (converted from the board's byte order; 16-bit zero-extended)
};

/** The accesses the boards saw, in order. */
namespace trace {
/** @brief Empties the trace. */
void clear();
/** @brief The trace. @return every access since the last clear, in order. */
std::vector<Access> list();
/**
 * @brief Accesses to one offset.
 * @param offset the byte offset in the window.
 * @param board the board, or any board when board is empty.
 * @return the accesses to that offset, in order.
 */
std::vector<Access> at(std::uint32_t offset, const std::string &board = "");
/** @brief The trace's length. @return how many accesses since the last clear. */
std::size_t count();
}  // namespace trace

// ---- Reaching the boards from outside ----------------------------------------

/**
 * @brief Register contents as the board holds them (host order), without a trace entry and
 * without the side effects of a bus access.
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @return the 32-bit register.
 */
std::uint32_t peek32(const std::string &board, std::uint32_t offset);
/**
 * @brief A 16-bit register as the board holds it, as peek32().
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @return the 16-bit register.
 */
std::uint16_t peek16(const std::string &board, std::uint32_t offset);
/**
 * @brief Stores register contents (host order), without a trace entry and without the side
 * effects of a bus access.
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @param value what the 32-bit register holds from now on.
 */
void poke32(const std::string &board, std::uint32_t offset, std::uint32_t value);
/**
 * @brief Stores a 16-bit register, as poke32().
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @param value what the 16-bit register holds from now on.
 */
void poke16(const std::string &board, std::uint32_t offset, std::uint16_t value);

/**
 * @brief An event code arriving at every receiver now, as if the generator sent it.
 * @param code the event code.
 */
void inject_event(std::uint8_t code);

/**
 * @brief The board sets flags in its IrqFlag (for example VIO), as hardware would.
 * @param board "evg0", "evr0", ...
 * @param bits the flags to set.
 */
void set_irq_flag(const std::string &board, std::uint32_t bits);

// ---- More of the boards ------------------------------------------------------

/** Depth of the receiver's event FIFO. */
constexpr std::size_t FIFO_DEPTH = 511;
/** Depth of the generator's Evan queue. */
constexpr std::size_t EVAN_DEPTH = 1024;
/**
 * @brief How many records a receiver's event FIFO dropped because it was full.
 * @param receiver the receiver.
 * @return the records dropped.
 */
std::uint64_t fifo_dropped(int receiver);
/** @brief How many records the generator's Evan queue dropped because it was full. @return the
 * records dropped. */
std::uint64_t evan_dropped();

/**
 * @brief Level of an output of a receiver.
 * @param receiver the receiver.
 * @param group FP ('F', 0..31), universal ('U', 0..31) or TB ('T', 0..63).
 * @param n the output.
 * @return 1 or 0; -1 when there is no such output.
 */
int output_level(int receiver, char group, int n);

/**
 * @brief Data buffers that a receiver completes from now on carry RXERR (on) or arrive intact
 * (off).
 * @param receiver the receiver.
 * @param on whether they carry RXERR.
 */
void set_rx_error(int receiver, bool on);

/**
 * @brief The last data buffer a receiver sent from its own TxDatabuf.
 * @param receiver the receiver.
 * @return its bytes.
 */
std::vector<std::uint8_t> tx_buffer(int receiver);
/**
 * @brief How many data buffers a receiver has sent since the system was created.
 * @param receiver the receiver.
 * @return the buffers sent.
 */
int tx_count(int receiver);

/**
 * @brief EVR_IRQ_HANDLED requests the driver has received on board descriptor fd since it was
 * opened.
 * @param fd a board descriptor.
 * @return the requests; -1 when fd is not an open board descriptor.
 */
int irq_acks(int fd);

/**
 * @brief Drives input n (0..63) of group 'F', 'U' or 'T' of a board to a level (0 or 1).
 *
 * The board acts on it where its model gives that input a meaning.
 *
 * @param board "evg0", "evr0", ...
 * @param group 'F', 'U' or 'T'.
 * @param n the input, 0..63.
 * @param level 0 or 1.
 */
void set_input(const std::string &board, char group, int n, int level);

namespace trace {
/**
 * @brief Keeping accesses in memory can be switched off (and on) for long runs; the trace file,
 * if any, is written either way.
 * @param on whether accesses are kept.
 */
void enable(bool on);
/**
 * @brief An access as the trace file shows it.
 * @param a the access.
 * @return its line, such as "evr0 W 32 0x0004 0x80000000".
 */
std::string line(const Access &a);
}  // namespace trace

// ---- Inputs, the AC input, the DBus and the delay modules -------------------

/**
 * @brief Drives input n high and at once low again: one rising edge at this tick.
 *
 * Inputs with a meaning: the generator's universal inputs ('U', 0..15) and a receiver's FP
 * inputs ('F', 0..15); both act on the rising edge.
 *
 * @param board "evg0", "evr0", ...
 * @param group 'F', 'U' or 'T'.
 * @param n the input.
 */
void pulse_input(const std::string &board, char group, int n);

/** The mains frequency the generator's AC input follows at power-on, in Hz. */
constexpr double AC_DEFAULT_HZ = 50.0;
/** One step of the AC input's delay field, in ticks (0.1 ms). */
constexpr std::uint64_t AC_DELAY_TICKS = 12500;
/**
 * @brief The generator's AC input follows a mains of this frequency; one step of its delay field
 * is AC_DELAY_TICKS ticks (0.1 ms).
 * @param hz the mains frequency (0: no mains).
 */
void set_ac_frequency(double hz);

/**
 * @brief Level of a bit of the generator's DBus.
 * @param bit the bit, 0..7.
 * @return 1 or 0; -1 for no such bit.
 */
int dbus_level(int bit);

/** What universal delay module m (0 or 1) of a receiver holds. */
struct DelayModule {
  unsigned dly0;       ///< its first delay
  unsigned dly1;       ///< its second delay
  bool enabled;        ///< whether its enable line is active (low)
  std::uint32_t word;  ///< the last 24-bit word it latched
  int latches;         ///< how many words it has latched
};
/**
 * @brief What universal delay module m (0 or 1) of a receiver holds: its two delays, whether its
 * enable line is active (low), the last 24-bit word it latched and how many words it has latched.
 * @param receiver the receiver.
 * @param module the module, 0 or 1.
 * @return its state.
 */
DelayModule delay_module(int receiver, int module);

// ---- Waveforms -------------------------------------------------------------------

/**
 * A recording of every signal the boards model (outputs, pulse generators, event codes, DBus
 * bits, interrupt lines, sequence RAMs, MXC counters, the AC input, inputs) over board time, as
 * a Value Change Dump (IEEE 1364) that waveform viewers read; sim/README.md lists the signals.
 */
namespace vcd {

/**
 * @brief Records the current system's signals in `path` from now on (a recording that runs ends
 * first).
 *
 * Throws std::runtime_error when the file cannot be made. On a shared system the recording is
 * the system's: it runs until stop() or until the system stops, whichever process started it.
 *
 * @param path the file.
 */
void start(const std::string &path);
/** @brief Writes everything up to now and closes the file. */
void stop();

}  // namespace vcd

// ---- Shared systems ------------------------------------------------------------

/**
 * A shared system runs in a server process of its own and outlives the processes that use it;
 * every process of the user can attach to it by name (ZELT_SIM_SYSTEM chooses at a process's
 * first open). Failures throw std::runtime_error with the reason.
 */
namespace shared {

/** How a shared system runs. */
struct Options {
  int receivers = 1;         ///< how many receivers it has
  bool manual_time = false;  ///< board time moves only with advance()
  std::string trace;         ///< a file for every process's accesses, each line with its pid
  std::string vcd;           ///< a waveform file of every signal (vcd::start)
  std::string web;           ///< "[ADDRESS:]PORT": serve a live, read-only web view there
  bool web_public = false;   ///< let web name an address outside loopback
  /// A link to other hosts (docs/network.md): serve the generator's link at ADDR:PORT.
  std::string link_serve{};
  /// Take the receivers' link from the system served at HOST:PORT.
  std::string link_from{};
  /// Each event arriving at the receivers link_delay ticks after the generator sent it.
  std::uint64_t link_delay = TICKS_PER_SECOND / 1000;
};

/**
 * @brief What is wrong with a system's name.
 *
 * A name is 1 to 64 letters, digits, '.', '_' or '-', not starting with '.', and not "private".
 * Every command and call that takes a name checks it so.
 *
 * @param name the name.
 * @return what is wrong, "" for none.
 */
std::string check_name(const std::string &name);

/**
 * @brief Starts system `name` in the background; returns once it accepts clients.
 * @param name the system.
 * @param options how it runs.
 */
void start(const std::string &name, const Options &options = {});
/**
 * @brief Runs it in this process until it is stopped, SIGINT or SIGTERM.
 * @param name the system.
 * @param options how it runs.
 */
void run(const std::string &name, const Options &options = {});
/** @brief Whether a system runs. @param name the system. @return true when it runs. */
bool running(const std::string &name);
/** @brief The systems running for this user. @return their names, sorted. */
std::vector<std::string> systems();
/**
 * @brief Its boards, clients, board time and event counts.
 * @param name the system.
 * @return the text.
 */
std::string status(const std::string &name);
/**
 * @brief Board time of a system with manual time, moved forward.
 *
 * It takes what happens meanwhile, and other programs use the boards between its steps. Once
 * *interrupted (if given) is set, by a signal handler say, the advance is called off at the tick
 * it reached: it returns fewer ticks, and the system is whole there. A system stopped meanwhile
 * throws, saying how far it got.
 *
 * @param name the system.
 * @param ticks how far.
 * @param interrupted set to call the advance off, or nullptr.
 * @return the ticks it moved.
 */
std::uint64_t advance(const std::string &name, std::uint64_t ticks,
                      const volatile std::sig_atomic_t *interrupted = nullptr);
/** @brief Stops a system. @param name the system. */
void stop(const std::string &name);
/**
 * @brief From now on this process's boards are those of system `name` (instead of what
 * ZELT_SIM_SYSTEM chooses at the first open).
 *
 * Boards still open must be closed first, as for reset().
 *
 * @param name the system.
 */
void attach(const std::string &name);

}  // namespace shared

}  // namespace zelt::sim

#endif
