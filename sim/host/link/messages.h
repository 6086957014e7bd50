// The messages of a link between hosts, as bytes on the wire (ZeroMQ frames
// them). Every message starts with the magic word, the version of this
// format and its type, little-endian; a receiver takes only the version it
// speaks and only a message whose length is exactly what its counts say.
//
//   DOWN (serving system to receiving ones): the generator's run (epoch), a
//     sequence number, the generator's events sent before this message, its
//     board time (no event before it is still to come), whether it runs with
//     the wall clock, an acknowledgement asked for (0: none), and the items
//     sent since the last message, each at its tick (a data buffer's bytes
//     follow its item).
//   UP (receiving system to its server): the run followed, the last
//     acknowledgement given, and back events and back DBus bits at their
//     ticks (in the generator's time). Also sent as a heartbeat: a server
//     knows its receivers by it.
//   BYE (serving system): it stops; the link is down at once.
#ifndef ZELT_SIM_LINK_MESSAGES_H
#define ZELT_SIM_LINK_MESSAGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/link/state.h"

namespace zelt::sim::link {

constexpr std::uint32_t MAGIC = 0x6B6E6C7A;  // "zlnk"
constexpr std::uint16_t VERSION = 1;
constexpr std::uint32_t MAX_ITEMS = 4096;  // in one message
constexpr std::size_t MAX_MESSAGE = 64 + MAX_ITEMS * 12 + DBUF_SLOTS * DBUF_BYTES;

enum Type : std::uint16_t { DOWN = 1, UP = 2, BYE = 3 };

struct Message {
  Type type = DOWN;
  std::uint64_t epoch = 0;
  std::uint64_t seq = 0;    // DOWN
  std::uint64_t total = 0;  // DOWN: the generator's events before this message
  std::uint64_t time = 0;   // DOWN
  std::uint64_t ack = 0;    // DOWN: asked for; UP: given
  bool wall = false;        // DOWN
  std::vector<Item> items;  // a DBUF item's slot: the offset of its bytes in `bytes`
  std::vector<std::uint8_t> bytes;

  std::uint64_t events() const;  // EVENT items
};

std::string encode(const Message &m);
// False with why when the bytes are no message of this version.
bool decode(const void *data, std::size_t size, Message &m, std::string &why);

}  // namespace zelt::sim::link

#endif
