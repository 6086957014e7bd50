// Data buffers on the command line: the payload file, the transmitter both
// boards share, and the bytes a receiver took in.
#ifndef ZELT_TOOLS_DBUF_H
#define ZELT_TOOLS_DBUF_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli.h"

namespace zelt::tools {

// One board's transmitter: its operations, and the bits and size of its
// control word and buffer.
struct Transmitter {
  std::function<int()> status;                 // transmit control word
  std::function<int(int)> set_mode;            // data-buffer mode on or off
  std::function<int(const char *, int)> send;  // size, or -1 when refused
  std::uint32_t mode_bit, ready_bit;           // TXMODE and TXREADY
  std::size_t max_bytes;
};

// "send FILE" and "status" under a board's dbuf group.
void add_transmitter(Command *dbuf, Transmitter tx);

// Writes received bytes to FILE (- for standard output as hex lines).
void write_payload(const std::vector<char> &bytes, const std::string &file);

}  // namespace zelt::tools

#endif
