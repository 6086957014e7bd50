// Every board access in order: board, offset, width, direction, value.
// Kept in memory for the simulation API (in chunks mapped as needed, so that
// recording from the trap handler never allocates) and, when ZELT_SIM_TRACE
// names a file, written there one line per access through a buffer. A
// shared system started with a trace file also queues every access of
// every process (host/system_trace.h), written out with the process's pid.
#ifndef ZELT_SIM_TRACE_H
#define ZELT_SIM_TRACE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boards/board.h"
#include "host/system_trace.h"
#include "host/trace_records.h"
#include "zelt_sim.h"

namespace zelt::sim::tracing {

using zelt::sim::board_name;  // the boards' numbering, which the trace shows

// These run with the model lock held (claim, kept_in_memory_only and the
// inlined claims of trace_records.h need none).
void record(int board, std::uint32_t offset, unsigned width, Dir dir, std::uint32_t value);
void clear();
std::size_t count();
std::vector<Access> list();
void set_memory(bool on);  // keep accesses in memory (on by default)

// Accesses recorded without the model lock (host/trace_records.h), only
// while accesses are kept in memory alone (no trace file, no system-wide
// trace): a record claimed, its chunk mapped if need be, until end_claim().
bool begin_claim(std::size_t &at);
bool kept_in_memory_only();

// The trace file: opened once, lines buffered, flushed by flush(). A file
// that cannot be written is said once on standard error.
void open_file(const char *path);
// The one ZELT_SIM_TRACE names, if it names one.
void open_file_from_env();
void flush();

// The system-wide trace of a shared system: written out to its file.
void drain(SystemTrace &t);

// "evr0 W 32 0x0004 0x80000000"
std::string line(const Access &a);

}  // namespace zelt::sim::tracing

#endif
