// A client of the stress run that dies holding the model lock, every time:
//   lock_holder NODE    opens NODE (attaching to the system ZELT_SIM_SYSTEM
//                       names), prints "ready", waits for a line on standard
//                       input, takes the model lock, prints "holding" and
//                       keeps the lock until it is killed
#include <unistd.h>

#include <cstdio>

#include "erapi.h"
#include "host/driver.h"

namespace {

void hold(void *) {
  std::printf("holding\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char **argv) {
  volatile ZeltErRegs *er;
  char line[16];
  if (argc != 2 || EvrOpen(&er, argv[1]) < 0) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  zelt::sim::driver::with_model_lock(hold, nullptr);
  return 1;
}
