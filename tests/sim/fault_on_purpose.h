// A fault a test makes on purpose: a store to a page without access rights,
// caught by a handler that counts it and jumps back to where it was made.
#ifndef ZELT_TESTS_SIM_FAULT_ON_PURPOSE_H
#define ZELT_TESTS_SIM_FAULT_ON_PURPOSE_H

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

namespace fault_on_purpose {

inline sigjmp_buf back;
inline volatile sig_atomic_t caught = 0;

// The handler to install for SIGSEGV (with SA_NODEFER).
inline void handler(int) {
  caught = caught + 1;
  siglongjmp(back, 1);
}

// Makes the fault; returns once the handler has caught it.
inline void make() {
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (sigsetjmp(back, 1) == 0) *static_cast<volatile int *>(page) = 1;
  munmap(page, 4096);
}

}  // namespace fault_on_purpose

#endif
