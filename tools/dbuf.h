// Data buffers on the command line: the payload file, the transmitter both
// boards share, and the bytes a receiver took in.
#ifndef ZELT_TOOLS_DBUF_H
#define ZELT_TOOLS_DBUF_H

#include <functional>
#include <string>
#include <vector>

#include "cli.h"

namespace zelt::tools {

// One board's transmitter operations.
struct Transmitter {
  std::function<int()> status;                 // transmit control word
  std::function<int(int)> set_mode;            // data-buffer mode on or off
  std::function<int(const char *, int)> send;  // size, or -1 when refused
};

// "send FILE" and "status" under a board's dbuf group.
void add_transmitter(Command *dbuf, Transmitter tx);

// Writes received bytes to FILE (- for standard output as hex lines).
void write_payload(const std::vector<char> &bytes, const std::string &file);

}  // namespace zelt::tools

#endif
