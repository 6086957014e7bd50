// The trace of every process of a shared system in one file: each access is
// queued in the system's memory, in the order the accesses happened across
// processes, and written out with the accessing process's pid.
#ifndef ZELT_SIM_SYSTEM_TRACE_H
#define ZELT_SIM_SYSTEM_TRACE_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim {

struct SystemTraceRecord {
  std::int32_t pid;
  std::uint32_t offset;
  std::uint32_t value;
  std::uint8_t board;
  std::uint8_t width;
  char dir;
  std::uint8_t pad;
};

constexpr std::size_t SYSTEM_TRACE_RECORDS = std::size_t{1} << 16;
constexpr std::size_t SYSTEM_TRACE_PATH = 4096;

struct SystemTrace {
  std::uint32_t on;
  std::uint32_t pad;
  std::uint64_t queued;   // records queued since the start
  std::uint64_t written;  // of those, written to the file
  char path[SYSTEM_TRACE_PATH];
  SystemTraceRecord ring[SYSTEM_TRACE_RECORDS];
};

}  // namespace zelt::sim

#endif
