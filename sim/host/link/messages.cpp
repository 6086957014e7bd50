/*
 * Writes link messages as little-endian bytes and reads them back. encode appends the fields one
 * by one with put, and decode takes them in the same order from a Reader, which checks the bytes
 * left before each read, so the layout must change in both together. The bytes of data buffers lie
 * end to end in Message::bytes, apart from the items that refer to them.
 */
#include "host/link/messages.h"

#include <cstring>

namespace zelt::sim::link {

namespace {

template <typename T>
void put(std::string &out, T v) {
  for (std::size_t i = 0; i < sizeof v; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

class Reader {
 public:
  Reader(const void *data, std::size_t size)
      : p_(static_cast<const std::uint8_t *>(data)), left_(size) {}
  template <typename T>
  bool get(T &v) {
    if (left_ < sizeof v) return false;
    v = 0;
    // Widened to T before the shift, since shifting a plain int by 32 or more is undefined; the
    // outer cast undoes the promotion of narrow types.
    for (std::size_t i = 0; i < sizeof v; ++i) v |= static_cast<T>(T{p_[i]} << (8 * i));
    p_ += sizeof v;
    left_ -= sizeof v;
    return true;
  }
  bool bytes(std::vector<std::uint8_t> &out, std::size_t n) {
    if (left_ < n) return false;
    out.insert(out.end(), p_, p_ + n);
    p_ += n;
    left_ -= n;
    return true;
  }
  bool done() const { return left_ == 0; }

 private:
  const std::uint8_t *p_;
  std::size_t left_;
};

bool down_kind(std::uint8_t k) { return k == EVENT || k == DBUS || k == DBUF; }
bool up_kind(std::uint8_t k) { return k == BACK_EVENT || k == BACK_DBUS; }

}  // namespace

std::uint64_t Message::events() const {
  std::uint64_t n = 0;
  for (const Item &i : items) n += i.kind == EVENT;
  return n;
}

std::string encode(const Message &m) {
  std::string out;
  put(out, MAGIC);
  put(out, VERSION);
  put(out, static_cast<std::uint16_t>(m.type));
  put(out, m.epoch);
  if (m.type == BYE) return out;
  if (m.type == DOWN) {
    put(out, m.seq);
    put(out, m.total);
    put(out, m.time);
  }
  put(out, m.ack);
  put(out, static_cast<std::uint32_t>(m.wall));
  put(out, static_cast<std::uint32_t>(m.items.size()));
  for (const Item &i : m.items) {
    put(out, i.tick);
    put(out, i.kind);
    put(out, i.code);
    // Other kinds send 0, which decode insists on; within a system a BACK_DBUS item keeps its
    // previous bits in size (Port::back_dbus_due).
    put(out, i.kind == DBUF ? i.size : std::uint16_t{0});
    if (i.kind == DBUF) out.append(reinterpret_cast<const char *>(m.bytes.data()) + i.slot, i.size);
  }
  return out;
}

bool decode(const void *data, std::size_t size, Message &m, std::string &why) {
  Reader r(data, size);
  std::uint32_t magic = 0, flags = 0, count = 0;
  std::uint16_t version = 0, type = 0;
  m = Message{};
  if (!r.get(magic) || magic != MAGIC || !r.get(version) || !r.get(type)) {
    why = "not a link message";
    return false;
  }
  if (version != VERSION) {
    why = "link version " + std::to_string(version) + " (this build speaks " +
          std::to_string(VERSION) + ")";
    return false;
  }
  // Set once for every false return below; after a true return why still holds this text and means
  // nothing.
  why = "a malformed message";
  if (type != DOWN && type != UP && type != BYE) return false;
  m.type = static_cast<Type>(type);
  if (!r.get(m.epoch)) return false;
  if (m.type == BYE) return r.done();
  if (m.type == DOWN && !(r.get(m.seq) && r.get(m.total) && r.get(m.time))) return false;
  // count is checked before the reserve below, so a wrong one cannot ask for a huge allocation.
  if (!r.get(m.ack) || !r.get(flags) || flags > 1 || !r.get(count) || count > MAX_ITEMS)
    return false;
  m.wall = flags != 0;
  m.items.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n) {
    Item i{};
    if (!r.get(i.tick) || !r.get(i.kind) || !r.get(i.code) || !r.get(i.size)) return false;
    if (!(m.type == DOWN ? down_kind(i.kind) : up_kind(i.kind))) return false;
    if (i.kind != DBUF && i.size != 0) return false;
    if (i.kind == DBUF) {
      // The offset before the bytes are appended: buffers of 10 and 20 bytes get slots 0 and 10.
      i.slot = static_cast<std::uint32_t>(m.bytes.size());
      if (i.size > DBUF_BYTES || !r.bytes(m.bytes, i.size)) return false;
    }
    m.items.push_back(i);
  }
  return r.done();
}

}  // namespace zelt::sim::link
