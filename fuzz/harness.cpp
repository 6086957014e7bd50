// The fuzzing entry points: each input runs on a fresh simulated system.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "session.h"

namespace {

void report() {
  std::fprintf(stderr, "zelt-fuzz: %llu calls in %llu inputs\n", zfuzz::calls_made,
               zfuzz::inputs_run);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The dumps print; their text goes nowhere, the fuzzer's own to stderr.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  // A board armed by an earlier call may still interrupt after its handler
  // was replaced; SIGIO's default action would end the run.
  signal(SIGIO, SIG_IGN);
  std::atexit(report);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  zfuzz::Input in(data, size);
  {
    zfuzz::Session s;
    s.run(in);
  }
  ++zfuzz::inputs_run;
  return 0;
}
