/*
 * The two boards of the examples: one event generator and one event
 * receiver, opened by their device nodes. Without arguments the examples use
 * the nodes of the simulated boards, which exist when the program runs with
 * the simulator preloaded (LD_PRELOAD=.../libzelt-sim.so).
 */
#ifndef ZELT_EXAMPLES_BOARDS_H
#define ZELT_EXAMPLES_BOARDS_H

#include "egapi.h"
#include "erapi.h"

#define BOARDS_EVG_NODE "/dev/zelt-sim/evg0"
#define BOARDS_EVR_NODE "/dev/zelt-sim/evr0"

/* The simulator to preload, as the programs name it (the build gives the
 * path of its own). */
#ifndef ZELT_SIM_LIBRARY
#define ZELT_SIM_LIBRARY "libzelt-sim.so"
#endif

/* Event clock of the simulated boards: sequence RAM timestamps, pulse
 * delays and widths, and the receiver's timestamp counter (divider 0) count
 * its ticks. */
#define EVENT_CLOCK_HZ 125000000UL

struct boards {
  const char *program;
  const char *evg_node, *evr_node;
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  int evg_fd, evr_fd;
};

/* Reads the command line [EVG_NODE EVR_NODE]: 0 when it is usable, 1 when
 * -h or --help asks for help, -1 when it is wrong. */
int boards_args(struct boards *b, int argc, char **argv);

/* Opens the generator, then the receiver (a board whose node is NULL is
 * not opened): 0, or -1 with the reason printed to standard error and
 * nothing left open. The library's debug lines are switched off. */
int boards_open(struct boards *b);

void boards_close(struct boards *b);

#endif
