/*
 * Changes machine code in place, either bytes no thread reaches yet or a live instruction, and
 * encodes the jumps to be put there. Both writers open the pages through a scoped guard whose
 * destructor puts the protection back on return. A live rewrite also synchronises the cores
 * between its stores, which the process must be registered for. A refusal met before the first
 * store is reported once and leaves a flag set for good.
 */
#include "host/access/code_write.h"

#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/access/code_writer.h"

namespace zelt::sim::code_write {

namespace {

constexpr std::uintptr_t kPage = 4096;

long membarrier(int cmd) { return syscall(SYS_membarrier, cmd, 0, 0); }

std::atomic<bool> told{false};

// One line on stderr, the first time the system refuses.
bool refuse(const char *what) {
  // The exchange lets exactly one of several racing threads print.
  if (!told.exchange(true)) {
    char msg[200];
    const int n =
        std::snprintf(msg, sizeof msg, "zelt-sim: board accesses keep trapping: %s refused (%s)\n",
                      what, std::strerror(errno));
    if (n > 0) (void)!::write(STDERR_FILENO, msg, static_cast<std::size_t>(n));
  }
  return false;
}

// Every thread of the process passes a serialising instruction before any
// runs code again. A forked child registers afresh.
bool sync_cores() {
  if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED_SYNC_CORE) == 0) return true;
  // EPERM means the process is not registered, so it registers and tries once more; other errors
  // fail at once.
  return errno == EPERM && prepare() && membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED_SYNC_CORE) == 0;
}

// The pages of [at, at + n), writable while a write lasts.
class Writable {
 public:
  Writable(std::uintptr_t at, std::size_t n, int prot)
      : start_(at & ~(kPage - 1)),
        len_(((at + n + kPage - 1) & ~(kPage - 1)) - start_),
        prot_(prot) {
    // Execution stays allowed because other threads may be running code on these pages. The
    // protection later put back covers whole pages too, so prot must suit everything on them.
    ok_ = mprotect(reinterpret_cast<void *>(start_), len_, prot | PROT_WRITE | PROT_EXEC) == 0;
  }
  ~Writable() {
    if (ok_) mprotect(reinterpret_cast<void *>(start_), len_, prot_);
  }
  Writable(const Writable &) = delete;
  Writable &operator=(const Writable &) = delete;
  bool ok() const { return ok_; }

 private:
  std::uintptr_t start_;
  std::size_t len_;
  int prot_;
  bool ok_;
};

}  // namespace

void encode_jump(std::uint8_t *out, std::uintptr_t at, std::uintptr_t to, bool rel8) {
  CodeWriter w(out, rel8 ? kJump8 : kJump32, at);
  w.jump(to, rel8 ? ZYDIS_BRANCH_WIDTH_8 : ZYDIS_BRANCH_WIDTH_32);
}

bool prepare() {
  return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED_SYNC_CORE) == 0 ||
         refuse("core synchronisation (membarrier)");
}

bool refused() { return told.load(); }

bool write_unreached(std::uintptr_t at, const std::uint8_t *bytes, std::size_t n, int prot) {
  Writable w(at, n, prot);
  if (!w.ok()) return refuse("writable code (mprotect)");
  std::memcpy(reinterpret_cast<void *>(at), bytes, n);
  return true;
}

bool rewrite(std::uintptr_t at, const std::uint8_t *bytes, std::size_t n, int prot) {
  // Tried before anything changes: without synchronisation the int3 must not go in at all.
  if (!sync_cores()) return refuse("core synchronisation (membarrier)");
  Writable w(at, n, prot);
  if (!w.ok()) return refuse("writable code (mprotect)");
  volatile std::uint8_t *code = reinterpret_cast<volatile std::uint8_t *>(at);
  code[0] = kInt3;
  sync_cores();
  // Only now do all cores see the int3, so none can decode a mix of old and new bytes.
  for (std::size_t i = 1; i < n; ++i) code[i] = bytes[i];
  sync_cores();
  code[0] = bytes[0];
  sync_cores();
  return true;
}

}  // namespace zelt::sim::code_write
