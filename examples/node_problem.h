/*
 * Why a device node did not open as a board, in words for the person who
 * gave it: a simulated node without the simulator, a file too small to be a
 * register image, the other board's node, or the system's own reason.
 */
#ifndef ZELT_EXAMPLES_NODE_PROBLEM_H
#define ZELT_EXAMPLES_NODE_PROBLEM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum board_kind { BOARD_GENERATOR, BOARD_RECEIVER };

/* After EvgOpen or EvrOpen of node failed with errno err: writes the reason
 * to buf (one line, no line end) and returns buf. sim_library names the
 * simulator to preload when the simulated boards are asked for without it. */
const char *node_problem(char *buf, size_t size, enum board_kind kind, const char *node, int err,
                         const char *sim_library);

#ifdef __cplusplus
}
#endif

#endif
