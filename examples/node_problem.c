#define _POSIX_C_SOURCE 200809L
#include "node_problem.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "egapi.h"
#include "erapi.h"

/* The simulator serves the nodes in this folder to open; without it they
 * do not exist. Its generator is always there. */
#define SIM_NODES "/dev/zelt-sim/"
#define SIM_GENERATOR SIM_NODES "evg0"

static const char *const names[] = {"generator", "receiver"};

static int simulator_present(void) {
  int fd = open(SIM_GENERATOR, O_RDWR);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

/* Whether node opens as a board of this kind. */
static int opens_as(enum board_kind kind, const char *node) {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  int fd;
  if (kind == BOARD_GENERATOR) {
    fd = EvgOpen(&eg, node);
    if (fd >= 0) EvgClose(fd);
  } else {
    fd = EvrOpen(&er, node);
    if (fd >= 0) EvrClose(fd);
  }
  return fd >= 0;
}

const char *node_problem(char *buf, size_t size, enum board_kind kind, const char *node, int err,
                         const char *sim_library) {
  const unsigned long window = kind == BOARD_GENERATOR ? EVG_WINDOW_SIZE : EVR_WINDOW_SIZE;
  const enum board_kind other = kind == BOARD_GENERATOR ? BOARD_RECEIVER : BOARD_GENERATOR;
  const int simulated = strncmp(node, SIM_NODES, strlen(SIM_NODES)) == 0;
  struct stat st;

  if (err == ENOENT && simulated && !simulator_present())
    snprintf(buf, size, "%s; the simulated boards need the simulator preloaded: LD_PRELOAD=%s",
             strerror(err), sim_library);
  else if (err == ENOENT && simulated)
    snprintf(buf, size,
             "%s; the simulated system has evg0 and evr0 to evrN-1 (N receivers: "
             "ZELT_SIM_RECEIVERS, default 1)",
             strerror(err));
  else if (stat(node, &st) == 0 && S_ISREG(st.st_mode) && (unsigned long)st.st_size < window)
    snprintf(buf, size,
             "a file of %lu bytes, smaller than an event %s's register window (%lu bytes)",
             (unsigned long)st.st_size, names[kind], window);
  else if (err != ENOENT && opens_as(other, node))
    snprintf(buf, size, "not a %s: it opens as an event %s", names[kind], names[other]);
  else if (err == ENODEV)
    snprintf(buf, size, "%s: not a board's device node", strerror(err));
  else
    snprintf(buf, size, "%s", strerror(err));
  return buf;
}
