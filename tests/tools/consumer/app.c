/* A user's C program built against the installed tree: both include forms,
 * the library on a register block in memory and, given a device path, on a
 * simulated receiver. */
#include <stdio.h>
#include <zelt/erapi.h>

#include "egapi.h"

static ZeltErRegs block;

static int fail(const char *what) {
  fprintf(stderr, "app: %s\n", what);
  return 1;
}

int main(int argc, char **argv) {
  volatile ZeltErRegs *er = &block;
  volatile ZeltEgRegs *eg = NULL;
  const unsigned char *entry = (const unsigned char *)&block.FPOutMap[0];

  if (erapiDebug != 1) return fail("erapiDebug is not 1");
  if (EvrSetFPOutMap(er, 0, 0x013F) != 0 || entry[0] != 0x01 || entry[1] != 0x3F)
    return fail("FP output map not stored big-endian");
  if (EvgOpen(&eg, "/nonexistent/evg") != -1 || eg != NULL) return fail("open of a missing node");
  if (argc > 1) {
    int fd = EvrOpen(&er, argv[1]);
    if (fd < 0) return fail("cannot open the receiver");
    if (EvrEnable(er, 1) == 0) return fail("receiver not enabled");
    if (EvrClose(fd) != 0) return fail("close failed");
  }
  puts("app: ok");
  return 0;
}
