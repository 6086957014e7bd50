// The memory a system lives in: a header (the lock, the wall clock's
// origin, the board descriptors of every process, the system-wide trace,
// the waveform recording, what a web view reads) followed by the system's
// block (boards/system.h: the boards' state, board time, the timers). Nothing in it is a pointer,
// so every process can map it anywhere. A private system's region is memory of its process alone (a
// fork copies it); a shared system's region is a memory file that the system's server hands to each
// process that attaches.
#ifndef ZELT_SIM_REGION_H
#define ZELT_SIM_REGION_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "host/descriptors.h"
#include "host/link/state.h"
#include "host/system_trace.h"
#include "host/vcd/state.h"
#include "host/web/edges.h"

namespace zelt::sim {

// What a process of a build whose memory is laid out otherwise says when it
// is refused (region.cpp: the layout number).
constexpr const char *ANOTHER_BUILD =
    "the system runs another build of the simulator; stop it and start it again";
constexpr std::size_t SYSTEM_NAME_MAX = 64;

// An advance of manual time that an attached program runs in its own
// process (host/shared/advance.h), for status to show; pid 0: a free slot.
struct AdvanceHere {
  std::int32_t pid;
  std::uint32_t pad;
  std::uint64_t ticks;
  std::uint64_t from;
};
constexpr int ADVANCES_HERE = 16;

// Whose advance of manual time runs now: the server's (for a program that
// asked it) or an attached program's thread; advances run one after the
// other. pid 0: nobody's.
struct AdvanceTurn {
  std::int32_t pid;
  std::uint32_t pad;
  std::uint64_t thread;  // its pthread_self within the process
};

struct RegionHeader {
  char magic[8];
  std::uint32_t layout;
  std::uint32_t receivers;
  std::uint64_t size;    // bytes of the whole region
  std::uint64_t boards;  // bytes of the system's block, as the builder laid it out
  // The model lock of a shared system (robust, process-shared), on a cache
  // line of its own: every lock and unlock writes it, and every access of
  // every attached program reads the words after it.
  alignas(64) pthread_mutex_t lock;
  alignas(64) std::uint64_t wall_start_ns;  // CLOCK_MONOTONIC at board time 0; 0: manual time
  std::uint32_t stopped;                    // the system was stopped: its boards are gone
  std::uint32_t shared;
  DescriptorTable descriptors;
  SystemTrace trace;
  vcd::State vcd;
  link::State link;
  web::State web;  // what a web view of the system reads
  AdvanceHere advances[ADVANCES_HERE];
  AdvanceTurn advance_turn;
  char name[SYSTEM_NAME_MAX + 1];
};

class Region {
 public:
  // A fresh region of header and `boards` bytes, all zero but the header's
  // identity. shared: in a memory file, named for the system.
  static Region *create(std::size_t boards, std::uint32_t receivers, const char *name, bool shared);
  // The memory file of a running shared system, handed over on the
  // connection `link` to its server (kept open while attached); null with
  // *why when it is not a region this build can use. Takes both descriptors.
  static Region *attach(int fd, int link, const char **why);
  ~Region();
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  RegionHeader &header() const { return *header_; }
  // The boards' part of the region.
  std::uint8_t *boards() const { return reinterpret_cast<std::uint8_t *>(header_) + kBoards; }
  bool shared() const { return header_->shared != 0; }
  int fd() const { return fd_; }  // the memory file of a shared region, -1 otherwise

 private:
  // The header rounded up to a page, so the boards' windows stay aligned.
  static constexpr std::size_t kBoards = (sizeof(RegionHeader) + 4095) & ~std::size_t{4095};
  Region(RegionHeader *h, std::size_t size, int fd, int link)
      : header_(h), size_(size), fd_(fd), link_(link) {}
  RegionHeader *header_;
  std::size_t size_;
  int fd_;
  int link_;
};

}  // namespace zelt::sim

#endif
