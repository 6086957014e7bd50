/*
 * The simulated timing system from C (and from anything that calls C, such
 * as ctypes): the calls of zelt_sim.h with plain types. A call that fails
 * returns -1 and sets errno (EINVAL: no such board, receiver or number;
 * ERANGE: an offset outside the window; ENOMEM; EIO: a shared system that
 * failed); zelt_sim_error() then says what failed. No C++ exception leaves
 * these calls.
 */
#ifndef ZELT_SIM_C_H
#define ZELT_SIM_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Event-clock ticks per board second. */
#define ZELT_SIM_TICKS_PER_SECOND 125000000
/* Depths of the receiver's event FIFO and of the generator's Evan queue. */
#define ZELT_SIM_FIFO_DEPTH 511
#define ZELT_SIM_EVAN_DEPTH 1024
/* The mains behind the generator's AC input at power-on, and one step of
 * its delay field in ticks. */
#define ZELT_SIM_AC_DEFAULT_HZ 50.0
#define ZELT_SIM_AC_DELAY_TICKS 12500

/* What the last failed call of this thread said ("" when none failed). */
const char *zelt_sim_error(void);

/* A fresh system of one generator and `receivers` receivers at power-on,
 * time 0, empty trace; time then moves only with zelt_sim_advance. */
int zelt_sim_reset(int receivers);

/* Device paths: the length of the path (as snprintf), written into buf. */
/* The name of the system this process's boards belong to ("private" for
 * boards of its own; before the first open, the one ZELT_SIM_SYSTEM
 * chooses), as snprintf writes it. */
int zelt_sim_system(char *buf, size_t size);

int zelt_sim_evg_path(char *buf, size_t size);
int zelt_sim_evr_path(int receiver, char *buf, size_t size);

/* Board time in ticks, and running the boards forward. */
uint64_t zelt_sim_now(void);
int zelt_sim_advance(uint64_t ticks);

/* One board access, as zelt::sim::Access. */
typedef struct zelt_sim_access {
  char board[16]; /* "evg0", "evr0", ... */
  uint32_t offset;
  uint32_t width; /* 8, 16 or 32 */
  char dir;       /* 'R' or 'W' */
  uint32_t value;
} zelt_sim_access;

/* The accesses since the last clear: how many, and up to max of them from
 * the first-th on (the number copied). */
size_t zelt_sim_trace_count(void);
size_t zelt_sim_trace_read(size_t first, zelt_sim_access *out, size_t max);
int zelt_sim_trace_clear(void);
int zelt_sim_trace_enable(int on);
/* An access as the trace file shows it; the length, as snprintf. */
int zelt_sim_trace_line(const zelt_sim_access *access, char *buf, size_t size);

/* Register contents without a trace entry or side effect, and stores of
 * held contents. */
int zelt_sim_peek32(const char *board, uint32_t offset, uint32_t *value);
int zelt_sim_peek16(const char *board, uint32_t offset, uint16_t *value);
int zelt_sim_poke32(const char *board, uint32_t offset, uint32_t value);
int zelt_sim_poke16(const char *board, uint32_t offset, uint16_t value);

/* An event code (0..255) arriving at every receiver now. */
int zelt_sim_inject_event(int code);
/* The board sets IrqFlag bits, as hardware would. */
int zelt_sim_set_irq_flag(const char *board, uint32_t bits);

/* Level (1 or 0) of output n of a group ('F', 'U', 'T') of a receiver. */
int zelt_sim_output_level(int receiver, char group, int n);
/* Receptions completed from now on carry RXERR (on) or arrive intact. */
int zelt_sim_set_rx_error(int receiver, int on);
/* The last data buffer the receiver sent: its length, and up to size of
 * its bytes into buf. */
int zelt_sim_tx_buffer(int receiver, uint8_t *buf, size_t size);
int zelt_sim_tx_count(int receiver);
/* EVR_IRQ_HANDLED requests received on board descriptor fd. */
int zelt_sim_irq_acks(int fd);

/* Drives input n of a group of a board to a level, or one rising edge. */
int zelt_sim_set_input(const char *board, char group, int n, int level);
int zelt_sim_pulse_input(const char *board, char group, int n);

/* The mains behind the generator's AC input (0: none). */
int zelt_sim_set_ac_frequency(double hz);
/* Level of the generator's DBus bit 0..7. */
int zelt_sim_dbus_level(int bit);

/* What universal delay module m (0, 1) of a receiver holds. */
typedef struct zelt_sim_delay_state {
  unsigned int dly0, dly1;
  int enabled;
  uint32_t word;
  int latches;
} zelt_sim_delay_state;
int zelt_sim_delay_module(int receiver, int module, zelt_sim_delay_state *out);

/* Records that the receiver's FIFO and the generator's Evan unit dropped
 * because they were full; -1 for no such receiver. */
int64_t zelt_sim_fifo_dropped(int receiver);
int64_t zelt_sim_evan_dropped(void);

/* A waveform of every signal the boards model (VCD) in the file at path,
 * from now on; stop writes everything up to now and closes it. */
int zelt_sim_vcd_start(const char *path);
int zelt_sim_vcd_stop(void);

/* Shared systems: a system in a server process of its own that every
 * process of the user attaches to by name. Start it in the background (or
 * run it in this process until it is stopped) with `receivers` receivers,
 * its time moved only by zelt_sim_shared_advance when manual_time is
 * non-zero, every process's accesses written to trace and every signal to
 * the waveform vcd unless they are NULL. */
int zelt_sim_shared_start(const char *name, int receivers, int manual_time, const char *trace,
                          const char *vcd);
int zelt_sim_shared_run(const char *name, int receivers, int manual_time, const char *trace,
                        const char *vcd);
/* 1 when system `name` runs, else 0. */
int zelt_sim_shared_running(const char *name);
/* Its boards, clients, board time and event counts: the length of the
 * text (as snprintf), written into buf. */
int zelt_sim_shared_status(const char *name, char *buf, size_t size);
int zelt_sim_shared_advance(const char *name, uint64_t ticks);
int zelt_sim_shared_stop(const char *name);
/* From now on this process's boards are those of system `name`. */
int zelt_sim_shared_attach(const char *name);

#ifdef __cplusplus
}
#endif

#endif /* ZELT_SIM_C_H */
