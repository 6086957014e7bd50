// The link's messages: what a peer sends is taken only when it is exactly a
// message of this version; anything else is refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "host/link/endpoint.h"
#include "host/link/messages.h"

namespace {

using namespace zelt::sim::link;

// A valid message with one item of each kind that goes down. The DBUF item's size of 3 matches the
// three entries in bytes, so a test can break one property at a time.
Message down() {
  Message m;
  m.type = DOWN;
  m.epoch = 7;
  m.seq = 3;
  m.total = 41;
  m.time = 125000123;
  m.ack = 2;
  m.wall = true;
  m.bytes = {1, 2, 3};
  m.items = {{100, EVENT, 0x7D, 0, 0}, {101, DBUS, 0x05, 0, 0}, {102, DBUF, 0, 3, 0}};
  return m;
}

TEST(LinkMessages, WhatIsEncodedDecodesToTheSame) {
  const Message m = down();
  Message back;
  std::string why;
  const std::string bytes = encode(m);
  ASSERT_TRUE(decode(bytes.data(), bytes.size(), back, why)) << why;
  EXPECT_EQ(back.epoch, 7u);
  EXPECT_EQ(back.seq, 3u);
  EXPECT_EQ(back.total, 41u);
  EXPECT_EQ(back.time, 125000123u);
  EXPECT_EQ(back.ack, 2u);
  EXPECT_TRUE(back.wall);
  ASSERT_EQ(back.items.size(), 3u);
  EXPECT_EQ(back.items[0].code, 0x7D);
  EXPECT_EQ(back.items[2].size, 3);
  EXPECT_EQ(back.bytes, m.bytes);
  // Only the EVENT item counts as an event, not the DBus change or the data buffer.
  EXPECT_EQ(back.events(), 1u);
}

TEST(LinkMessages, AnythingButAWholeMessageOfThisVersionIsRefused) {
  const std::string good = encode(down());
  std::string version = good, kind = good, longer = good + "x", count = good, up_item = good;
  // Header 8 bytes, epoch, seq, total, time, ack (8 each), flags, count (4 each), items.
  constexpr std::size_t COUNT = 8 + 5 * 8 + 4, FIRST_KIND = COUNT + 4 + 8;
  // Byte 4 of the header is the version. It gets a reason of its own that names both versions,
  // unlike damage further on.
  version[4] = 9;
  kind[FIRST_KIND] = 9;
  // COUNT is 8 + 40 + 4 = 52. The first item follows the 4-byte count and begins with an 8-byte
  // time, so its kind is at 64. The altered count promises more items than the message carries.
  count[COUNT] = 4;
  Message u;
  u.type = UP;
  u.items = {{5, EVENT, 1, 0, 0}};  // an event only goes down
  const struct {
    const char *what;
    std::string bytes;
    const char *why;
  } cases[] = {
      {"empty", "", "not a link message"},
      {"text", "hello there, server", "not a link message"},
      {"another version", version, "link version 9 (this build speaks 1)"},
      {"cut short", good.substr(0, good.size() - 1), "a malformed message"},
      {"a byte too many", longer, "a malformed message"},
      {"an unknown item", kind, "a malformed message"},
      {"a count past its items", count, "a malformed message"},
      {"an item of the other direction", encode(u), "a malformed message"},
  };
  for (const auto &c : cases) {
    Message m;
    std::string why;
    EXPECT_FALSE(decode(c.bytes.data(), c.bytes.size(), m, why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

TEST(LinkMessages, AnAddressIsTcpToOneAddressAndPortAlone) {
  const struct {
    const char *text;
    // Port 0 is accepted only when this is set, and then becomes the * with which ZeroMQ picks a
    // free port.
    bool any_port;
    const char *zmq;  // "" when refused
  } cases[] = {
      {"127.0.0.1:7700", false, "tcp://127.0.0.1:7700"},
      {"gen.example:7700", false, "tcp://gen.example:7700"},
      {"[::1]:7700", false, "tcp://[::1]:7700"},
      {"127.0.0.1:0", true, "tcp://127.0.0.1:*"},
      {"127.0.0.1:0", false, ""},
      {"127.0.0.1:65536", false, ""},
      {"127.0.0.1", false, ""},
      {":7700", false, ""},
      {"ipc://x:1", false, ""},
      {"a;b:1", false, ""},
      {"[::1:7700", false, ""},
  };
  for (const auto &c : cases) {
    Endpoint e;
    std::string why;
    // One comparison covers both outcomes: an expected text means the address must be accepted, an
    // empty one that it must be refused.
    EXPECT_EQ(parse_endpoint(c.text, c.any_port, e, why), *c.zmq != '\0') << c.text;
    // After a refusal the endpoint's content is left unchecked, so callers should rely on the
    // result first.
    if (*c.zmq) {
      EXPECT_EQ(e.zmq, c.zmq) << c.text;
    }
  }
}

}  // namespace
