// The process's trace as it is kept in memory (host/trace.h): records in
// chunks mapped as needed, so that recording from a signal handler never
// allocates. A record is claimed before it is filled, so that accesses
// recorded without the model lock (host/access/plain_read.h) take their
// places in the order they happen; one claimed for an access that then
// went to the model is left empty, and shows in no list. Inlined where it is used: the lean read
// (host/access/lean_read.h) runs it with the general registers alone.
#ifndef ZELT_SIM_TRACE_RECORDS_H
#define ZELT_SIM_TRACE_RECORDS_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/local_count.h"
#include "zelt_sim.h"

namespace zelt::sim::tracing {

// dir is written last: 0 while the record is being filled, and in one left
// empty.
struct Record {
  std::uint32_t offset;
  std::uint32_t value;
  std::uint8_t board;
  std::uint8_t width;
  char dir;
};

constexpr std::size_t kChunk = 1 << 16;  // records per chunk
constexpr std::size_t kChunks = 1 << 14;
constexpr std::size_t NO_RECORD = SIZE_MAX;

struct Records {
  std::atomic<Record *> chunks[kChunks];
  std::atomic<std::uint64_t> claimed{0};
  std::atomic<std::uint64_t> first{0};      // where the trace begins since it was last cleared
  std::atomic<std::uint64_t> in_flight{0};  // claims made without the model lock, not yet filled
  std::atomic<bool> clearing{false};
  std::atomic<bool> kept{true};        // accesses are kept in memory
  std::atomic<bool> file_open{false};  // and written to a trace file
};
extern Records records;

// Record i, when its chunk is mapped.
[[gnu::always_inline]] inline Record *mapped(std::size_t i) {
  if (i / kChunk >= kChunks) return nullptr;
  Record *chunk = records.chunks[i / kChunk].load(std::memory_order_acquire);
  return chunk ? &chunk[i % kChunk] : nullptr;
}

// Claims made without the model lock go between these two: a trace cleared
// meanwhile is not rewound under them (false: it is being cleared, the
// access goes to the model).
[[gnu::always_inline]] inline bool begin_claims() {
  count_up(records.in_flight, 1);
  if (!records.clearing.load(std::memory_order_seq_cst)) return true;
  count_up(records.in_flight, ~std::uint64_t{0});
  return false;
}
[[gnu::always_inline]] inline void end_claims() { count_up(records.in_flight, ~std::uint64_t{0}); }

// A record claimed where its chunk is mapped already, else NO_RECORD (the
// claim given up: the record stays empty).
[[gnu::always_inline]] inline std::size_t claim_mapped() {
  const std::size_t i = count_up(records.claimed, 1);
  if (Record *r = mapped(i)) {
    std::atomic_ref<char>(r->dir).store(0, std::memory_order_relaxed);
    return i;
  }
  return NO_RECORD;
}

[[gnu::always_inline]] inline void fill(std::size_t at, int board, std::uint32_t offset,
                                        unsigned width, Dir dir, std::uint32_t value) {
  Record &r = *mapped(at);
  r.offset = offset;
  r.value = value;
  r.board = static_cast<std::uint8_t>(board);
  r.width = static_cast<std::uint8_t>(width);
  std::atomic_ref<char>(r.dir).store(static_cast<char>(dir), std::memory_order_release);
}

}  // namespace zelt::sim::tracing

#endif
