/**
 * @file zelt_sim_c.h
 * @brief The simulated timing system from C: the calls of zelt_sim.h with plain types.
 *
 * The simulated timing system from C (and from anything that calls C, such as ctypes): the calls
 * of zelt_sim.h with plain types. A call that fails returns -1 and sets errno (EINVAL: no such
 * board, receiver or number; ERANGE: an offset outside the window; ENOMEM; EIO: a shared system
 * that failed); zelt_sim_error() then says what failed. No C++ exception leaves these calls.
 * Part of the simulator, libzelt-sim.so: link with zelt::sim in CMake or `pkg-config zelt-sim`.
 */
#ifndef ZELT_SIM_C_H
#define ZELT_SIM_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Event-clock ticks per board second. */
#define ZELT_SIM_TICKS_PER_SECOND 125000000
/** Depth of the receiver's event FIFO. */
#define ZELT_SIM_FIFO_DEPTH 511
/** Depth of the generator's Evan queue. */
#define ZELT_SIM_EVAN_DEPTH 1024
/** The mains behind the generator's AC input at power-on, in Hz. */
#define ZELT_SIM_AC_DEFAULT_HZ 50.0
/** One step of the AC input's delay field in ticks. */
#define ZELT_SIM_AC_DELAY_TICKS 12500

/** @brief What the last failed call of this thread said. @return the text ("" when none
 * failed). */
const char *zelt_sim_error(void);

/**
 * @brief A fresh system of one generator and `receivers` receivers at power-on, time 0, empty
 * trace; time then moves only with zelt_sim_advance.
 * @param receivers how many receivers.
 * @return 0, or -1.
 */
int zelt_sim_reset(int receivers);

/**
 * @brief The name of the system this process's boards belong to ("private" for boards of its
 * own; before the first open, the one ZELT_SIM_SYSTEM chooses), as snprintf writes it.
 * @param buf where the name goes.
 * @param size the size of buf.
 * @return the length of the name (as snprintf), or -1.
 */
int zelt_sim_system(char *buf, size_t size);

/**
 * @brief Device path of the generator, written into buf.
 * @param buf where the path goes.
 * @param size the size of buf.
 * @return the length of the path (as snprintf).
 */
int zelt_sim_evg_path(char *buf, size_t size);
/**
 * @brief Device path of a receiver, written into buf.
 * @param receiver the receiver.
 * @param buf where the path goes.
 * @param size the size of buf.
 * @return the length of the path (as snprintf), or -1.
 */
int zelt_sim_evr_path(int receiver, char *buf, size_t size);

/** @brief Board time in ticks. @return the ticks since the system was created. */
uint64_t zelt_sim_now(void);
/** @brief Running the boards forward. @param ticks how far. @return 0, or -1. */
int zelt_sim_advance(uint64_t ticks);

/** One board access, as zelt::sim::Access. */
typedef struct zelt_sim_access {
  char board[16];  /**< "evg0", "evr0", ... */
  uint32_t offset; /**< byte offset in the window */
  uint32_t width;  /**< 8, 16 or 32 */
  char dir;        /**< 'R' or 'W' */
  uint32_t value;  /**< register value, in host order */
} zelt_sim_access;

/** @brief The accesses since the last clear: how many. @return the count. */
size_t zelt_sim_trace_count(void);
/**
 * @brief Up to max of the accesses since the last clear, from the first-th on.
 * @param first the first access copied.
 * @param out where they go.
 * @param max how many out holds.
 * @return the number copied.
 */
size_t zelt_sim_trace_read(size_t first, zelt_sim_access *out, size_t max);
/** @brief Empties the trace. @return 0. */
int zelt_sim_trace_clear(void);
/** @brief Keeping accesses in memory switched on or off. @param on flag. @return 0. */
int zelt_sim_trace_enable(int on);
/**
 * @brief An access as the trace file shows it.
 * @param access the access.
 * @param buf where the line goes.
 * @param size the size of buf.
 * @return the length, as snprintf, or -1.
 */
int zelt_sim_trace_line(const zelt_sim_access *access, char *buf, size_t size);

/**
 * @brief Register contents without a trace entry or side effect.
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @param value where the 32-bit register goes.
 * @return 0, or -1.
 */
int zelt_sim_peek32(const char *board, uint32_t offset, uint32_t *value);
/**
 * @brief A 16-bit register without a trace entry or side effect.
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @param value where the 16-bit register goes.
 * @return 0, or -1.
 */
int zelt_sim_peek16(const char *board, uint32_t offset, uint16_t *value);
/**
 * @brief Stores of held contents, without a trace entry or side effect.
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @param value what the 32-bit register holds.
 * @return 0, or -1.
 */
int zelt_sim_poke32(const char *board, uint32_t offset, uint32_t value);
/**
 * @brief Stores of a 16-bit register's held contents, without a trace entry or side effect.
 * @param board "evg0", "evr0", ...
 * @param offset the byte offset in the window.
 * @param value what the 16-bit register holds.
 * @return 0, or -1.
 */
int zelt_sim_poke16(const char *board, uint32_t offset, uint16_t value);

/** @brief An event code arriving at every receiver now. @param code 0..255. @return 0, or -1. */
int zelt_sim_inject_event(int code);
/**
 * @brief The board sets IrqFlag bits, as hardware would.
 * @param board "evg0", "evr0", ...
 * @param bits the flags.
 * @return 0, or -1.
 */
int zelt_sim_set_irq_flag(const char *board, uint32_t bits);

/**
 * @brief Level of output n of a group of a receiver.
 * @param receiver the receiver.
 * @param group 'F', 'U' or 'T'.
 * @param n the output.
 * @return 1 or 0, or -1.
 */
int zelt_sim_output_level(int receiver, char group, int n);
/**
 * @brief Receptions completed from now on carry RXERR (on) or arrive intact.
 * @param receiver the receiver.
 * @param on flag.
 * @return 0, or -1.
 */
int zelt_sim_set_rx_error(int receiver, int on);
/**
 * @brief The last data buffer the receiver sent: up to size of its bytes into buf.
 * @param receiver the receiver.
 * @param buf where the bytes go.
 * @param size the size of buf.
 * @return its length, or -1.
 */
int zelt_sim_tx_buffer(int receiver, uint8_t *buf, size_t size);
/** @brief Data buffers the receiver has sent. @param receiver the receiver. @return how many, or
 * -1. */
int zelt_sim_tx_count(int receiver);
/** @brief EVR_IRQ_HANDLED requests received on board descriptor fd. @param fd the descriptor.
 * @return how many, or -1. */
int zelt_sim_irq_acks(int fd);

/**
 * @brief Drives input n of a group of a board to a level.
 * @param board "evg0", "evr0", ...
 * @param group 'F', 'U' or 'T'.
 * @param n the input.
 * @param level 0 or 1.
 * @return 0, or -1.
 */
int zelt_sim_set_input(const char *board, char group, int n, int level);
/**
 * @brief Drives input n of a group of a board through one rising edge.
 * @param board "evg0", "evr0", ...
 * @param group 'F', 'U' or 'T'.
 * @param n the input.
 * @return 0, or -1.
 */
int zelt_sim_pulse_input(const char *board, char group, int n);

/** @brief The mains behind the generator's AC input. @param hz its frequency (0: none).
 * @return 0, or -1. */
int zelt_sim_set_ac_frequency(double hz);
/** @brief Level of the generator's DBus bit 0..7. @param bit the bit. @return 1 or 0, or -1. */
int zelt_sim_dbus_level(int bit);

/** What universal delay module m (0, 1) of a receiver holds. */
typedef struct zelt_sim_delay_state {
  unsigned int dly0; /**< its first delay */
  unsigned int dly1; /**< its second delay */
  int enabled;       /**< 1 when its enable line is active (low) */
  uint32_t word;     /**< the last 24-bit word it latched */
  int latches;       /**< how many words it has latched */
} zelt_sim_delay_state;
/**
 * @brief What universal delay module m (0, 1) of a receiver holds.
 * @param receiver the receiver.
 * @param module the module, 0 or 1.
 * @param out where its state goes.
 * @return 0, or -1.
 */
int zelt_sim_delay_module(int receiver, int module, zelt_sim_delay_state *out);

/**
 * @brief Records that the receiver's FIFO dropped because it was full.
 * @param receiver the receiver.
 * @return how many; -1 for no such receiver.
 */
int64_t zelt_sim_fifo_dropped(int receiver);
/** @brief Records that the generator's Evan unit dropped because it was full. @return how
 * many, or -1. */
int64_t zelt_sim_evan_dropped(void);

/**
 * @brief A waveform of every signal the boards model (VCD) in the file at path, from now on.
 * @param path the file.
 * @return 0, or -1.
 */
int zelt_sim_vcd_start(const char *path);
/** @brief Writes everything of the waveform up to now and closes it. @return 0, or -1. */
int zelt_sim_vcd_stop(void);

/**
 * @brief Shared systems: a system in a server process of its own that every process of the user
 * attaches to by name. Start it in the background.
 *
 * With `receivers` receivers, its time moved only by zelt_sim_shared_advance when manual_time is
 * non-zero, every process's accesses written to trace and every signal to the waveform vcd
 * unless they are NULL.
 *
 * @param name the system.
 * @param receivers how many receivers.
 * @param manual_time flag: time moves only by zelt_sim_shared_advance.
 * @param trace a file for every process's accesses, or NULL.
 * @param vcd a waveform file of every signal, or NULL.
 * @return 0, or -1.
 */
int zelt_sim_shared_start(const char *name, int receivers, int manual_time, const char *trace,
                          const char *vcd);
/**
 * @brief Runs a shared system in this process until it is stopped, as zelt_sim_shared_start().
 * @param name the system.
 * @param receivers how many receivers.
 * @param manual_time flag: time moves only by zelt_sim_shared_advance.
 * @param trace a file for every process's accesses, or NULL.
 * @param vcd a waveform file of every signal, or NULL.
 * @return 0, or -1.
 */
int zelt_sim_shared_run(const char *name, int receivers, int manual_time, const char *trace,
                        const char *vcd);
/** @brief Whether system `name` runs. @param name the system. @return 1 when it runs, else 0
 * (-1 when the call fails). */
int zelt_sim_shared_running(const char *name);
/**
 * @brief Its boards, clients, board time and event counts, written into buf.
 * @param name the system.
 * @param buf where the text goes.
 * @param size the size of buf.
 * @return the length of the text (as snprintf), or -1.
 */
int zelt_sim_shared_status(const char *name, char *buf, size_t size);
/**
 * @brief The systems running for this user, their names one per line, sorted, into buf.
 * @param buf where the text goes.
 * @param size the size of buf.
 * @return the length of the text (as snprintf), or -1.
 */
int zelt_sim_shared_systems(char *buf, size_t size);
/**
 * @brief Board time of a system with manual time, moved forward.
 * @param name the system.
 * @param ticks how far.
 * @return 0, or -1.
 */
int zelt_sim_shared_advance(const char *name, uint64_t ticks);
/** @brief Stops a shared system. @param name the system. @return 0, or -1. */
int zelt_sim_shared_stop(const char *name);
/** @brief From now on this process's boards are those of system `name`. @param name the system.
 * @return 0, or -1. */
int zelt_sim_shared_attach(const char *name);

#ifdef __cplusplus
}
#endif

#endif /* ZELT_SIM_C_H */
