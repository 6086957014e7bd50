// The process's trace as it is kept in memory (host/trace.h): records in
// chunks mapped as needed, so that recording from a signal handler never
// allocates. A record is claimed before it is filled, so that accesses
// recorded without the model lock (host/access/plain_read.h) take their
// places in the order they happen; one claimed for an access that then
// went to the model is left empty, and shows in no list. Inlined where it
// is used: the lean read (host/access/lean_read.h) runs it with the general
// registers alone.
#ifndef ZELT_SIM_TRACE_RECORDS_H
#define ZELT_SIM_TRACE_RECORDS_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/local_count.h"
#include "zelt_sim.h"

namespace zelt::sim::tracing {

// dir is written last: 0 while the record is being filled, and in one left
// empty; epoch before it: the rewinds of the trace before it was filled (a
// record from before the last rewind is no part of the trace).
struct Record {
  std::uint32_t offset;
  std::uint32_t value;
  std::uint32_t epoch;
  std::uint8_t board;
  std::uint8_t width;
  char dir;
};

constexpr std::size_t kChunk = 1 << 16;  // records per chunk
constexpr std::size_t kChunks = 1 << 14;
constexpr std::size_t NO_RECORD = SIZE_MAX;

// Records claimed (the low bits), and, above them, the claims made without
// the model lock that are not filled yet: one word, so that such a claim
// costs one bus-locked add on the way in and one on the way out.
constexpr std::uint64_t kIndexBits = 48, kInFlightOne = std::uint64_t{1} << kIndexBits,
                        kIndexMask = kInFlightOne - 1;

struct Records {
  std::atomic<Record *> chunks[kChunks];
  std::atomic<std::uint64_t> claimed{0};  // index and claims in flight, as above
  std::atomic<std::uint64_t> first{0};    // where the trace begins since it was last cleared
  std::atomic<std::uint32_t> epoch{0};    // times the records were claimed from the start again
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

// The record at i (r, when its chunk is mapped) made empty, to be filled:
// i, else NO_RECORD (the claim given up: the record stays empty).
[[gnu::always_inline]] inline std::size_t emptied(Record *r, std::size_t i) {
  if (!r) return NO_RECORD;
  std::atomic_ref<char>(r->dir).store(0, std::memory_order_relaxed);
  return i;
}

// A claim made without the model lock: the next record, counted in flight
// until end_claim() so that a trace cleared meanwhile is not rewound under
// it; at is its index, or NO_RECORD when where(index) (the record, its
// chunk mapped or not) gives none. false: the trace is being cleared, the
// access goes to the model.
template <class Where>
[[gnu::always_inline]] inline bool begin_claim_at(std::size_t &at, Where where) {
  const std::uint64_t w = count_up(records.claimed, kInFlightOne + 1);
  if (records.clearing.load(std::memory_order_seq_cst)) {
    count_up(records.claimed, -kInFlightOne);
    return false;
  }
  at = emptied(where(w & kIndexMask), w & kIndexMask);
  return true;
}
[[gnu::always_inline]] inline void end_claim() { count_up(records.claimed, -kInFlightOne); }

[[gnu::always_inline]] inline void fill(std::size_t at, int board, std::uint32_t offset,
                                        unsigned width, Dir dir, std::uint32_t value) {
  Record &r = *mapped(at);
  r.offset = offset;
  r.value = value;
  r.board = static_cast<std::uint8_t>(board);
  r.width = static_cast<std::uint8_t>(width);
  std::atomic_ref<std::uint32_t>(r.epoch).store(records.epoch.load(std::memory_order_relaxed),
                                                std::memory_order_release);
  std::atomic_ref<char>(r.dir).store(static_cast<char>(dir), std::memory_order_release);
}

}  // namespace zelt::sim::tracing

#endif
