#define _GNU_SOURCE /* RTLD_NOLOAD */
#include "node_problem.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "egapi.h"
#include "erapi.h"

/* The simulator, loaded in the process, serves the nodes in this folder;
 * without it they do not exist. */
#define SIM_NODES "/dev/zelt-sim/"
#define SIM_SONAME "libzelt-sim.so"

static const char *const names[] = {"generator", "receiver"};

static int simulator_loaded(void) {
  void *sim = dlopen(SIM_SONAME, RTLD_LAZY | RTLD_NOLOAD);
  if (!sim) return 0;
  dlclose(sim);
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

  if (err == ENOENT && simulated && !simulator_loaded())
    snprintf(buf, size, "%s; the simulated boards need the simulator preloaded: LD_PRELOAD=%s",
             strerror(err), sim_library);
  else if (err == ENOENT && simulated)
    snprintf(buf, size, "%s; the simulated system has no such board, or does not run",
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
