#include "boards.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

int boards_args(struct boards *b, int argc, char **argv) {
  b->program = argc > 0 ? argv[0] : "zelt example";
  b->evg_node = BOARDS_EVG_NODE;
  b->evr_node = BOARDS_EVR_NODE;
  b->evg_fd = b->evr_fd = -1;
  if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) return 1;
  if (argc == 2 || argc > 3 || (argc == 3 && (argv[1][0] == '-' || argv[2][0] == '-'))) return -1;
  if (argc == 3) {
    b->evg_node = argv[1];
    b->evr_node = argv[2];
  }
  return 0;
}

static void cannot_open(const struct boards *b, const char *node) {
  fprintf(stderr, "%s: cannot open %s: %s\n", b->program, node, strerror(errno));
  if (strncmp(node, "/dev/zelt-sim/", 14) == 0)
    fprintf(stderr,
            "The simulated boards exist only with the simulator preloaded:\n"
            "  LD_PRELOAD=build/sim/libzelt-sim.so %s\n",
            b->program);
}

int boards_open(struct boards *b) {
  b->evg_fd = EvgOpen(&b->eg, b->evg_node);
  if (b->evg_fd < 0) {
    cannot_open(b, b->evg_node);
    return -1;
  }
  b->evr_fd = EvrOpen(&b->er, b->evr_node);
  if (b->evr_fd < 0) {
    cannot_open(b, b->evr_node);
    EvgClose(b->evg_fd);
    b->evg_fd = -1;
    return -1;
  }
  return 0;
}

void boards_close(struct boards *b) {
  if (b->evr_fd >= 0) EvrClose(b->evr_fd);
  if (b->evg_fd >= 0) EvgClose(b->evg_fd);
  b->evg_fd = b->evr_fd = -1;
}
