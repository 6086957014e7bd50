/*
 * Makes the one block of memory that a system lives in, or maps one that a server handed over, and
 * unmaps it at the end. A new region gets its identity written into the header; an attaching
 * process compares that identity with its own before any Region exists. From then on the Region
 * owns the mapping and its descriptors, and its destructor releases them.
 */
#include "host/region.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "boards/part_lock.h"
#include "boards/state_layout.h"
#include "host/real.h"

namespace zelt::sim {

// Follows the memory's layout, so that processes of another build refuse to
// attach rather than misread it: the header's members and the boards' state.
constexpr std::uint32_t REGION_LAYOUT = layout_hash({
    BOARDS_LAYOUT,
    sizeof(RegionHeader),
    ZELT_LAYOUT_MEMBER(RegionHeader, magic),
    ZELT_LAYOUT_MEMBER(RegionHeader, layout),
    ZELT_LAYOUT_MEMBER(RegionHeader, receivers),
    ZELT_LAYOUT_MEMBER(RegionHeader, size),
    ZELT_LAYOUT_MEMBER(RegionHeader, boards),
    ZELT_LAYOUT_MEMBER(RegionHeader, lock),
    ZELT_LAYOUT_MEMBER(RegionHeader, wall_start_ns),
    ZELT_LAYOUT_MEMBER(RegionHeader, stopped),
    ZELT_LAYOUT_MEMBER(RegionHeader, shared),
    ZELT_LAYOUT_MEMBER(RegionHeader, descriptors),
    ZELT_LAYOUT_MEMBER(RegionHeader, trace),
    ZELT_LAYOUT_MEMBER(RegionHeader, vcd),
    ZELT_LAYOUT_MEMBER(RegionHeader, web),
    ZELT_LAYOUT_MEMBER(RegionHeader, link),
    ZELT_LAYOUT_MEMBER(RegionHeader, advances),
    ZELT_LAYOUT_MEMBER(RegionHeader, advance_turn),
    ZELT_LAYOUT_MEMBER(RegionHeader, name),
});

namespace {

constexpr char kMagic[8] = "zeltsim";

// Without a descriptor the pages are private to the process, zero at first and copied by a fork;
// with one, every process that maps the file sees the same bytes.
void *map(std::size_t size, int fd) {
  return fd < 0 ? real::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                : real::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

}  // namespace

Region *Region::create(std::size_t boards, std::uint32_t receivers, const char *name, bool shared) {
  const std::size_t size = kBoards + boards;
  int fd = -1;
  if (shared) {
    fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // A new memory file has length 0. Growing it gives zero bytes, which the header fields not set
    // below rely on.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      real::close(fd);
      return nullptr;
    }
  }
  void *m = map(size, fd);
  if (m == MAP_FAILED) {
    if (fd >= 0) real::close(fd);
    return nullptr;
  }
  auto *h = static_cast<RegionHeader *>(m);
  std::memcpy(h->magic, kMagic, sizeof kMagic);
  h->layout = REGION_LAYOUT;
  h->receivers = receivers;
  h->size = size;
  h->boards = boards;
  h->shared = shared;
  // At most 64 bytes are copied into a field of 65, so the last byte stays zero and ends even the
  // longest name.
  std::strncpy(h->name, name, SYSTEM_NAME_MAX);
  if (shared) make_part_lock(h->lock, true);
  return new Region(h, size, fd, -1);
}

Region *Region::attach(int fd, int link, const char **why) {
  struct stat st;
  void *m = MAP_FAILED;
  std::size_t size = 0;
  *why = "the system's memory cannot be mapped";
  // A file shorter than the rounded header is not mapped at all, since reading the header past its
  // end would fault.
  if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= kBoards) {
    size = static_cast<std::size_t>(st.st_size);
    m = map(size, fd);
  }
  auto *h = static_cast<RegionHeader *>(m);
  // The header must agree with the length of the file itself, not only with this build's layout:
  // boards() and the destructor's munmap count on these sizes.
  if (m != MAP_FAILED &&
      (std::memcmp(h->magic, kMagic, sizeof kMagic) != 0 || h->layout != REGION_LAYOUT ||
       h->size != size || h->boards + kBoards != size)) {
    *why = ANOTHER_BUILD;
    real::munmap(m, size);
    m = MAP_FAILED;
  }
  if (m == MAP_FAILED) {
    real::close(fd);
    real::close(link);
    return nullptr;
  }
  return new Region(h, size, fd, link);
}

Region::~Region() {
  real::munmap(header_, size_);
  if (fd_ >= 0) real::close(fd_);
  if (link_ >= 0) real::close(link_);
}

}  // namespace zelt::sim
