// The board descriptors of every process of a system, in the system's
// memory: the driver's state of each open node (its status flags, its owner
// for SIGIO, whether it is armed), so that a process can deliver an
// interrupt to the owner another process set.
#ifndef ZELT_SIM_DESCRIPTORS_H
#define ZELT_SIM_DESCRIPTORS_H

#include <cstdint>

namespace zelt::sim {

struct DescriptorEntry {
  std::int32_t pid;  // the process; 0: free
  std::int32_t fd;
  std::int32_t board;  // the trace numbering: 0 generator, n + 1 receiver n
  std::int32_t flags;  // status flags as F_SETFL left them
  std::int32_t owner;  // F_SETOWN: a process, or a process group when negative
  std::int32_t armed;  // an interrupt may be signalled (until EVR_IRQ_HANDLED)
  std::int32_t acks;   // EVR_IRQ_HANDLED requests received
  std::int32_t pad;
};

constexpr int MAX_DESCRIPTORS = 1024;

struct DescriptorTable {
  DescriptorEntry entries[MAX_DESCRIPTORS];
  std::uint32_t used;  // entries at or above it have never been taken
  std::uint32_t pad;
};

}  // namespace zelt::sim

#endif
