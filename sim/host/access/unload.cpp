// The interposed dlclose: once the loader has unloaded what it unloads, the
// simulator forgets the patched sites and decoded instructions of the code
// that is gone, so that code loaded at the same addresses later starts
// afresh.
#include "host/access/patch.h"
#include "host/real.h"

extern "C" __attribute__((visibility("default"))) int dlclose(void *handle) noexcept {
  const int r = zelt::sim::real::dlclose(handle);
  zelt::sim::patch::forget_unloaded();
  return r;
}
