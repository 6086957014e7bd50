/*
 * Predicts from a board's control word what a data-buffer call must do, makes the call, then holds
 * its result and the recorded register accesses against the prediction. Both checks take a size
 * from the fuzzing input, build a buffer for it and peek at the control word before the call,
 * since the call itself may change that word. A refused call is checked for its single read, an
 * accepted one access by access: control word, window words in order and, for a send, two closing
 * writes.
 */
#include "checks.h"

#include <algorithm>

#include "dbuf.h"
#include "erbits.h"

namespace zfuzz {

namespace {

namespace tx = zelt::databuf::tx;

// A buffer of exactly n bytes (0 for a negative size), at most kMaxBuffer.
std::unique_ptr<char[]> buffer(int size, std::size_t &n) {
  // The clamp to 0..8192 applies to the allocation only. Callers still pass the original size on,
  // so -1 goes out with a buffer of no bytes.
  n = static_cast<std::size_t>(std::clamp(size, 0, kMaxBuffer));
  return std::unique_ptr<char[]>(new char[n]);
}

// The four bytes of a window word as the trace shows it (board order).
void word_bytes(std::uint32_t v, unsigned char out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

bool only_read_of(Call &c, std::uint32_t off) {
  const std::vector<sim::Access> &a = c.accesses();
  return a.size() == 1 && a[0].dir == sim::Dir::Read && a[0].offset == off && a[0].width == 32;
}

}  // namespace

void send_checked(Call &c, std::uint32_t ctrl, std::uint32_t window, SendFn send) {
  const int size = c.arg();
  const std::uint8_t seed = c.byte();
  std::size_t n;
  const std::unique_ptr<char[]> buf = buffer(size, n);
  // Since 31 is odd, 256 bytes in a row all differ, so swapped bytes or a shifted word show in the
  // comparison. Seed 0 gives 0, 31, 62, 93.
  for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<char>(seed + 31 * i);
  const std::uint32_t status = sim::peek32(c.board().name, ctrl);
  // With both status bits set, size 8 must be accepted, while 0, 6 and -4 must be refused.
  const bool accepted = (status & tx::TXMODE) && (status & tx::TXREADY) && size >= 4 &&
                        size <= zelt::databuf::DBUF_BYTES && size % 4 == 0;

  const int r = send(c.board().regs, buf.get(), size);
  if (!accepted) {
    c.expect(r == -1, "a refused send returns -1");
    c.expect(only_read_of(c, ctrl), "a refused send reads the control word and nothing else");
    return;
  }
  c.expect(r == size, "an accepted send returns its size");
  const std::vector<sim::Access> &a = c.accesses();
  const std::size_t words = static_cast<std::size_t>(size) / 4;
  // Size 8 makes 2 words and 5 accesses: a[0] the status, a[1] and a[2] the payload, a[3] and a[4]
  // the control word.
  c.expect(a.size() == words + 3, "an accepted send: a read, the words, two writes");
  c.expect(a[0].offset == ctrl && a[0].dir == sim::Dir::Read, "the send reads its status first");
  for (std::size_t k = 0; k < words; ++k) {
    const sim::Access &w = a[1 + k];
    c.expect(w.dir == sim::Dir::Write && w.offset == window + 4 * k,
             "the payload fills the window in order");
    unsigned char got[4];
    word_bytes(w.value, got);
    c.expect(std::memcmp(got, buf.get() + 4 * k, 4) == 0, "payload byte k lands in window byte k");
  }
  const sim::Access &first = a[words + 1], &second = a[words + 2];
  c.expect(first.offset == ctrl && second.offset == ctrl && first.dir == sim::Dir::Write &&
               second.dir == sim::Dir::Write,
           "the send ends with two writes of the control word");
  c.expect((first.value & tx::TXSIZE) == static_cast<std::uint32_t>(size) &&
               (first.value & tx::TXENA) && !(first.value & tx::TXTRIG) &&
               second.value == (first.value | tx::TXTRIG),
           "the control words carry the size, then the trigger");
}

void get_dbuf_checked(Call &c) {
  const int size = c.arg();
  std::size_t n;
  const std::unique_ptr<char[]> buf = buffer(size, n);
  std::memset(buf.get(), 0xEE, n);
  constexpr std::uint32_t ctrl = offsetof(ZeltErRegs, DataBufControl);
  constexpr std::uint32_t window = offsetof(ZeltErRegs, Databuf);
  const std::uint32_t status = sim::peek32(c.board().name, ctrl);
  const int received = static_cast<int>(status & EVR_DATABUFCONTROL_RXSIZE);
  const bool accepted = (status & EVR_DATABUFCONTROL_RXMODE) &&
                        (status & EVR_DATABUFCONTROL_RXSTOP) &&
                        received <= zelt::databuf::DBUF_BYTES && received <= size;

  const int r = EvrGetDBuf(c.er(), buf.get(), size);
  if (!accepted) {
    c.expect(r == -1, "a refused copy returns -1");
    c.expect(only_read_of(c, ctrl), "a refused copy reads the control word and nothing else");
    c.expect(std::all_of(buf.get(), buf.get() + n, [](char b) { return b == '\xEE'; }),
             "a refused copy leaves the caller's buffer untouched");
    return;
  }
  // RXERR does not excuse the copy: the call returns -1, yet the checks below still require the
  // received bytes to arrive.
  c.expect(r == ((status & EVR_DATABUFCONTROL_RXERR) ? -1 : received),
           "the result is the size received, or -1 on RXERR");
  const std::vector<sim::Access> &a = c.accesses();
  const std::size_t words = (static_cast<std::size_t>(received) + 3) / 4;
  c.expect(a.size() == words + 1, "the copy reads the status and each received word once");
  for (std::size_t k = 0; k < words; ++k) {
    const sim::Access &w = a[1 + k];
    c.expect(w.dir == sim::Dir::Read && w.offset == window + 4 * k, "the window is read in order");
    unsigned char got[4];
    word_bytes(w.value, got);
    // With 5 bytes received there are 2 words, and the second counts for only 5 - 4 = 1 byte.
    const std::size_t bytes = std::min<std::size_t>(4, static_cast<std::size_t>(received) - 4 * k);
    c.expect(std::memcmp(got, buf.get() + 4 * k, bytes) == 0, "window byte k lands in byte k");
  }
  c.expect(std::all_of(buf.get() + received, buf.get() + n, [](char b) { return b == '\xEE'; }),
           "nothing is written past the bytes received");
}

}  // namespace zfuzz
