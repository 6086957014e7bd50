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

/* Which simulated system the process is on (its name in `system`). The
 * simulator's calls are looked up, so that programs need not link it. */
enum system_kind { SYSTEM_UNKNOWN, SYSTEM_PRIVATE, SYSTEM_RUNS, SYSTEM_DOES_NOT_RUN };

static enum system_kind which_system(char *system, size_t size) {
  int (*name)(char *, size_t);
  int (*runs)(const char *);
  /* POSIX: a function's address from dlsym goes through its object pointer. */
  *(void **)&name = dlsym(RTLD_DEFAULT, "zelt_sim_system");
  *(void **)&runs = dlsym(RTLD_DEFAULT, "zelt_sim_shared_running");
  if (!name || !runs || name(system, size) < 0) return SYSTEM_UNKNOWN;
  if (strcmp(system, "private") == 0) return SYSTEM_PRIVATE;
  return runs(system) == 1 ? SYSTEM_RUNS : SYSTEM_DOES_NOT_RUN;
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

/* A simulated node that does not open: which system the process is on. */
static void no_simulated_board(char *buf, size_t size, int err) {
  char system[80];
  switch (which_system(system, sizeof system)) {
    case SYSTEM_PRIVATE:
      snprintf(buf, size, "%s; no such board among the simulated boards of this process",
               strerror(err));
      break;
    case SYSTEM_RUNS:
      snprintf(buf, size, "%s; no such board on the simulated system '%s'%s", strerror(err), system,
               err == ENODEV ? ", which was stopped" : "");
      break;
    case SYSTEM_DOES_NOT_RUN:
      snprintf(buf, size, "%s; the simulated system '%s' does not run (zelt-sim start --name %s)",
               strerror(err), system, system);
      break;
    default:
      snprintf(buf, size, "%s; the simulated system has no such board, or does not run",
               strerror(err));
  }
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
  else if ((err == ENOENT || err == ENODEV) && simulated)
    no_simulated_board(buf, size, err);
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
