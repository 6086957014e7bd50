/* An ordinary application of the library, built against libzelt.so alone;
 * run under LD_PRELOAD=libzelt-sim.so it meets the simulated boards.
 *   preload_demo             the status round trip on evg0 and evr0
 *   preload_demo open PATH   tells whether PATH opens as a receiver
 *   preload_demo time        tells whether the receiver's time moves
 *   preload_demo exit        reads the receiver's status and exits, boards open */
#include <stdio.h>
#include <string.h>

#include "egapi.h"
#include "erapi.h"

static int probe(const char *path) {
  volatile ZeltErRegs *er;
  int fd = EvrOpen(&er, path);
  printf("open %s: %s\n", path, fd < 0 ? "failed" : "ok");
  if (fd >= 0) EvrClose(fd);
  return 0;
}

static int time_moves(void) {
  volatile ZeltErRegs *er;
  int fd = EvrOpen(&er, "/dev/zelt-sim/evr0");
  unsigned int first, second;
  if (fd < 0) return 1;
  first = (unsigned int)EvrGetTimestampCounter(er);
  second = (unsigned int)EvrGetTimestampCounter(er);
  printf("time %s\n", second > first ? "moves" : "stands");
  EvrClose(fd);
  return 0;
}

int main(int argc, char **argv) {
  volatile ZeltEgRegs *eg;
  volatile ZeltErRegs *er;
  int g, r, a, b;
  if (argc == 3 && strcmp(argv[1], "open") == 0) return probe(argv[2]);
  if (argc == 2 && strcmp(argv[1], "time") == 0) return time_moves();
  if (argc == 2 && strcmp(argv[1], "exit") == 0) {
    if (EvrOpen(&er, "/dev/zelt-sim/evr0") < 0) return 1;
    printf("status %08x\n", (unsigned int)EvrGetEnable(er));
    return 0;
  }

  g = EvgOpen(&eg, "/dev/zelt-sim/evg0");
  r = EvrOpen(&er, "/dev/zelt-sim/evr0");
  if (g < 0 || r < 0) {
    printf("open failed\n");
    return 1;
  }
  a = EvgEnable(eg, 1) != 0;
  b = EvrEnable(er, 1) != 0;
  printf("enabled %d %d\n", a, b);
  printf("software events %d\n", EvgSWEventEnable(eg, 1) != 0);
  printf("sent %08x\n", (unsigned int)EvgSendSWEvent(eg, 0x7D));
  a = EvgGetViolation(eg, 1); /* both boards start with the violation flag set */
  b = EvrGetViolation(er, 1);
  printf("violation %d %d\n", a, b);
  a = EvgGetViolation(eg, 0);
  b = EvrGetViolation(er, 0);
  printf("violation %d %d\n", a, b);
  EvrDumpStatus(er);
  EvrClose(r);
  EvgClose(g);
  return 0;
}
