/**
 * @file open_problem.h
 * @brief Why a device node did not open as a board, in words for the person who gave it.
 *
 * After EvgOpen() or EvrOpen() failed, zelt_open_problem() tells a simulated node without the
 * simulator, a simulated system that does not run, a file too small to be a register image, the
 * other board's node, a bare board name that the simulator serves under /dev/zelt-sim/, or the
 * system's own reason. The tools, the examples and zelt.hpp explain a failed open with it.
 *
 * Header only (static inline), for C99 and C++. It looks the simulator up in the process with
 * dlopen() and dlsym(), so a program links with -ldl on C libraries older than 2.34; in C it needs
 * _GNU_SOURCE defined before the first `#include` (RTLD_NOLOAD, RTLD_DEFAULT, dlinfo). It opens the
 * node again, as the other kind of board, to tell which board it is.
 */
#ifndef ZELT_OPEN_PROBLEM_H
#define ZELT_OPEN_PROBLEM_H

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "egapi.h"
#include "erapi.h"

#ifndef RTLD_NOLOAD
#error "open_problem.h: in C, define _GNU_SOURCE before the first #include"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The kind of board that a failed Open was asked for. */
enum zelt_board_kind {
  ZELT_BOARD_GENERATOR, /**< EvgOpen() */
  ZELT_BOARD_RECEIVER   /**< EvrOpen() */
};

/** The folder of the nodes that the simulator, loaded in the process, serves. */
#define ZELT_SIM_NODES "/dev/zelt-sim/"
/** The simulator's library, by the name it is preloaded and looked for by. */
#define ZELT_SIM_SONAME "libzelt-sim.so"

/** @cond internal */
static inline int zelt_op_simulator_loaded(void) {
  void *sim = dlopen(ZELT_SIM_SONAME, RTLD_LAZY | RTLD_NOLOAD);
  if (!sim) return 0;
  dlclose(sim);
  return 1;
}

/* Which simulated system the process is on (its name in `system`). The
 * simulator's calls are looked up, so that programs need not link it. */
enum zelt_op_system { ZELT_OP_UNKNOWN, ZELT_OP_PRIVATE, ZELT_OP_RUNS, ZELT_OP_DOES_NOT_RUN };

static inline enum zelt_op_system zelt_op_which_system(char *system, size_t size) {
  int (*name)(char *, size_t);
  int (*runs)(const char *);
  /* POSIX: a function's address from dlsym is copied out of its object
   * pointer (a cast between the two is not valid C). */
  void *found = dlsym(RTLD_DEFAULT, "zelt_sim_system");
  memcpy(&name, &found, sizeof name);
  found = dlsym(RTLD_DEFAULT, "zelt_sim_shared_running");
  memcpy(&runs, &found, sizeof runs);
  if (!name || !runs || name(system, size) < 0) return ZELT_OP_UNKNOWN;
  if (strcmp(system, "private") == 0) return ZELT_OP_PRIVATE;
  return runs(system) == 1 ? ZELT_OP_RUNS : ZELT_OP_DOES_NOT_RUN;
}

/* Whether node opens as a board of this kind. */
static inline int zelt_op_opens_as(enum zelt_board_kind kind, const char *node) {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  int fd;
  if (kind == ZELT_BOARD_GENERATOR) {
    fd = EvgOpen(&eg, node);
    if (fd >= 0) EvgClose(fd);
  } else {
    fd = EvrOpen(&er, node);
    if (fd >= 0) EvrClose(fd);
  }
  return fd >= 0;
}

/* A simulated node that does not open: which system the process is on. */
static inline void zelt_op_no_simulated_board(char *buf, size_t size, int err) {
  char system[80];
  switch (zelt_op_which_system(system, sizeof system)) {
    case ZELT_OP_PRIVATE:
      snprintf(buf, size, "%s; no such board among the simulated boards of this process",
               strerror(err));
      break;
    case ZELT_OP_RUNS:
      snprintf(buf, size, "%s; no such board on the simulated system '%s'%s", strerror(err), system,
               err == ENODEV ? ", which was stopped" : "");
      break;
    case ZELT_OP_DOES_NOT_RUN:
      snprintf(buf, size, "%s; the simulated system '%s' does not run (zelt-sim start --name %s)",
               strerror(err), system, system);
      break;
    default:
      snprintf(buf, size, "%s; the simulated system has no such board, or does not run",
               strerror(err));
  }
}

/* A bare name ("evr0") that the loaded simulator serves as a node of this
 * kind: its path in `path`. */
static inline int zelt_op_served_as(enum zelt_board_kind kind, const char *node, char *path,
                                    size_t size) {
  if (strchr(node, '/') || !*node || !zelt_op_simulator_loaded()) return 0;
  if ((size_t)snprintf(path, size, "%s%s", ZELT_SIM_NODES, node) >= size) return 0;
  return zelt_op_opens_as(kind, path);
}
/** @endcond */

/**
 * @brief Writes the path of the simulator that belongs with the libzelt.so.1 of the process.
 *
 * Installed, the two libraries lie in one folder; in a build tree the simulator is in sim/ beside
 * lib/. So a program names the simulator of the prefix that it runs with, for LD_PRELOAD.
 *
 * @param[out] buf receives the path, or ZELT_SIM_SONAME when no simulator lies there (or
 *             libzelt.so.1 is not loaded); cut to @p size bytes with its terminating 0.
 * @param size the room in @p buf; PATH_MAX always suffices.
 * @return @p buf.
 */
static inline const char *zelt_simulator_library(char *buf, size_t size) {
  static const char *const folders[] = {"", "../sim/"};
  void *lib = dlopen("libzelt.so.1", RTLD_LAZY | RTLD_NOLOAD);
  struct link_map *map = NULL;
  const char *slash;
  size_t i;
  snprintf(buf, size, "%s", ZELT_SIM_SONAME);
  if (lib && dlinfo(lib, RTLD_DI_LINKMAP, &map) == 0 && (slash = strrchr(map->l_name, '/'))) {
    for (i = 0; i < sizeof folders / sizeof folders[0]; i++) {
      char dir[PATH_MAX], real[PATH_MAX], path[PATH_MAX];
      snprintf(dir, sizeof dir, "%.*s/%s", (int)(slash - map->l_name), map->l_name, folders[i]);
      if (!realpath(dir, real)) continue;
      if ((size_t)snprintf(path, sizeof path, "%s/%s", real, ZELT_SIM_SONAME) >= sizeof path)
        continue;
      if (access(path, F_OK) == 0) {
        snprintf(buf, size, "%s", path);
        break;
      }
    }
  }
  if (lib) dlclose(lib);
  return buf;
}

/**
 * @brief Writes why @p node did not open as a board of @p kind.
 *
 * Call it right after EvgOpen() or EvrOpen() of @p node failed, with the errno that the Open
 * left. The reason is one line with no line end, for example `No such file or directory; the
 * simulated boards need the simulator preloaded: LD_PRELOAD=/usr/lib/libzelt-sim.so` or `not a
 * receiver: it opens as an event generator`. To tell which board a node is, the node is opened
 * once more as the other kind (and closed again).
 *
 * @param[out] buf receives the reason, cut to @p size bytes with its terminating 0.
 * @param size the room in @p buf; 256 bytes hold every reason with a short path.
 * @param kind the board that was asked for.
 * @param node the path that was given to the Open.
 * @param err the errno that the Open left.
 * @param sim_library the simulator to name when the simulated boards are asked for without it
 *        (a path, or NULL for ZELT_SIM_SONAME).
 * @return @p buf.
 */
static inline const char *zelt_open_problem(char *buf, size_t size, enum zelt_board_kind kind,
                                            const char *node, int err, const char *sim_library) {
  static const char *const names[] = {"generator", "receiver"};
  const unsigned long window = kind == ZELT_BOARD_GENERATOR ? EVG_WINDOW_SIZE : EVR_WINDOW_SIZE;
  const enum zelt_board_kind other =
      kind == ZELT_BOARD_GENERATOR ? ZELT_BOARD_RECEIVER : ZELT_BOARD_GENERATOR;
  const int simulated = strncmp(node, ZELT_SIM_NODES, strlen(ZELT_SIM_NODES)) == 0;
  char served[256];
  struct stat st;

  if (err == ENOENT && simulated && !zelt_op_simulator_loaded())
    snprintf(buf, size, "%s; the simulated boards need the simulator preloaded: LD_PRELOAD=%s",
             strerror(err), sim_library ? sim_library : ZELT_SIM_SONAME);
  else if ((err == ENOENT || err == ENODEV) && simulated)
    zelt_op_no_simulated_board(buf, size, err);
  else if (err == ENOENT && zelt_op_served_as(kind, node, served, sizeof served))
    snprintf(buf, size, "%s; did you mean %s?", strerror(err), served);
  else if (stat(node, &st) == 0 && S_ISREG(st.st_mode) && (unsigned long)st.st_size < window)
    snprintf(buf, size,
             "a file of %lu bytes, smaller than an event %s's register window (%lu bytes)",
             (unsigned long)st.st_size, names[kind], window);
  else if (err != ENOENT && zelt_op_opens_as(other, node))
    snprintf(buf, size, "not a %s: it opens as an event %s", names[kind], names[other]);
  else if (err == ENODEV)
    snprintf(buf, size, "%s: not a board's device node", strerror(err));
  else
    snprintf(buf, size, "%s", strerror(err));
  return buf;
}

#ifdef __cplusplus
}
#endif

#endif /* ZELT_OPEN_PROBLEM_H */
