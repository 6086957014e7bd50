// A file named on the command line, or - for standard input, read up to the
// most the command can use, so that no file makes a tool read on and on.
#ifndef ZELT_TOOLS_INPUT_FILE_H
#define ZELT_TOOLS_INPUT_FILE_H

#include <cstddef>
#include <string>

namespace zelt::tools {

struct Input {
  std::string name;   // for messages: the file's name, or "standard input"
  std::string bytes;  // at most the limit
  bool more = false;  // the file holds more than the limit
};

// Reads FILE (- for standard input) up to `limit` bytes. A file that cannot
// be opened or read, or a directory, is bad input: throws UsageError
// "WHO: FILE: reason".
Input read_input(const std::string &who, const std::string &file, std::size_t limit);

}  // namespace zelt::tools

#endif
