// Sequence files: one "timestamp code" pair a line, # starts a comment.
#ifndef ZELT_TOOLS_SEQ_FILE_H
#define ZELT_TOOLS_SEQ_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelt::tools {

struct SeqEntry {
  std::uint32_t timestamp;  // event-clock ticks from the trigger
  int code;                 // 1..255: code 0 ends a sequence on the board
};

// The most a sequence file may hold: a RAM's entries, with room to spare
// for comments.
constexpr std::size_t SEQ_FILE_BYTES = 1 << 20;

// Reads and checks every line of FILE (- for standard input). On bad input
// throws UsageError with one line per problem, "FILE:LINE: ...", before
// anything is written.
std::vector<SeqEntry> read_seq_file(const std::string &who, const std::string &file);

}  // namespace zelt::tools

#endif
