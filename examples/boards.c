/*
 * Turns a command line into a struct boards, opens the boards it names and closes them again.
 * boards_args must come first: it sets both descriptors to -1, the mark of a closed board that
 * boards_close goes by.
 */
#define _GNU_SOURCE /* open_problem.h looks the simulator up with RTLD_NOLOAD */
#include "boards.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "open_problem.h"

int boards_args(struct boards *b, int argc, char **argv) {
  b->program = argc > 0 ? argv[0] : "zelt example";
  b->evg_node = BOARDS_EVG_NODE;
  b->evr_node = BOARDS_EVR_NODE;
  b->evg_fd = b->evr_fd = -1;
  if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) return 1;
  /* A single node is refused, and so is a pair in which either begins with a dash. */
  if (argc == 2 || argc > 3 || (argc == 3 && (argv[1][0] == '-' || argv[2][0] == '-'))) return -1;
  if (argc == 3) {
    b->evg_node = argv[1];
    b->evr_node = argv[2];
  }
  return 0;
}

static void cannot_open(const struct boards *b, enum zelt_board_kind kind, const char *node) {
  char reason[512];
  /* Copied before later calls can overwrite errno. */
  const int err = errno;
  fprintf(stderr, "%s: cannot open %s: %s\n", b->program, node,
          zelt_open_problem(reason, sizeof reason, kind, node, err, ZELT_SIM_LIBRARY));
}

int boards_open(struct boards *b) {
  /* No read-back line from EvrSetPulseParams. */
  erapiDebug = 0;
  if (b->evg_node && (b->evg_fd = EvgOpen(&b->eg, b->evg_node)) < 0) {
    cannot_open(b, ZELT_BOARD_GENERATOR, b->evg_node);
    return -1;
  }
  if (b->evr_node && (b->evr_fd = EvrOpen(&b->er, b->evr_node)) < 0) {
    cannot_open(b, ZELT_BOARD_RECEIVER, b->evr_node);
    /* Closes just the generator, if open: evr_fd is negative here. */
    boards_close(b);
    return -1;
  }
  return 0;
}

void boards_close(struct boards *b) {
  if (b->evr_fd >= 0) EvrClose(b->evr_fd);
  if (b->evg_fd >= 0) EvgClose(b->evg_fd);
  /* A repeated call then closes nothing twice. */
  b->evg_fd = b->evr_fd = -1;
}
