// Data buffers, common to both boards: the payload layout of the 2048-byte
// buffer windows and the transmit protocol, which the generator and the
// receiver run identically on their own control word and window.
#ifndef ZELT_DBUF_H
#define ZELT_DBUF_H

#include <cstdint>
#include <cstring>

#include "egbits.h"
#include "erbits.h"
#include "regs.h"

namespace zelt::databuf {

// Both transmitters have the same control word. The size field is 12 bits
// wide so that a full 2048-byte buffer (0x800) is expressed, and cleared
// again by the next send.
namespace tx {
constexpr std::uint32_t TXSIZE = EVG_DATABUFCONTROL_TXSIZE;
constexpr std::uint32_t TXMODE = EVG_DATABUFCONTROL_TXMODE;
constexpr std::uint32_t TXENA = EVG_DATABUFCONTROL_TXENA;
constexpr std::uint32_t TXTRIG = EVG_DATABUFCONTROL_TXTRIG;
constexpr std::uint32_t TXREADY = EVG_DATABUFCONTROL_TXREADY;
static_assert(TXSIZE == EVR_TXDATABUFCONTROL_TXSIZE && TXMODE == EVR_TXDATABUFCONTROL_TXMODE &&
              TXENA == EVR_TXDATABUFCONTROL_TXENA && TXTRIG == EVR_TXDATABUFCONTROL_TXTRIG &&
              TXREADY == EVR_TXDATABUFCONTROL_TXREADY);
}  // namespace tx

constexpr int DBUF_BYTES = EVG_DBUF_BYTES;
static_assert(EVG_DBUF_BYTES == EVR_DBUF_BYTES && field_fits(tx::TXSIZE, DBUF_BYTES));

// Caller bytes into the window, one 32-bit store per word, byte k to byte k.
inline void copy_in(volatile unsigned int *window, const char *src, int size) {
  for (int k = 0; k < size / 4; ++k) {
    std::uint32_t w;
    std::memcpy(&w, src + 4 * k, 4);
    reg::write_raw32(window[k], w);
  }
}

// Window bytes out to the caller, one 32-bit load per word. A trailing
// partial word is loaded once and only its first bytes are kept, so nothing
// past size is written in dst.
inline void copy_out(char *dst, const volatile unsigned int *window, int size) {
  const int words = size / 4;
  for (int k = 0; k < words; ++k) {
    const std::uint32_t w = reg::read_raw32(window[k]);
    std::memcpy(dst + 4 * k, &w, 4);
  }
  if (const int tail = size % 4) {
    const std::uint32_t w = reg::read_raw32(window[words]);
    std::memcpy(dst + 4 * words, &w, tail);
  }
}

// Mode: the whole control word becomes TXMODE or 0; the result is the word
// read back.
inline int set_tx_mode(volatile unsigned int &ctrl, int enable) {
  reg::write32(ctrl, enable ? tx::TXMODE : 0);
  return static_cast<int>(reg::read32(ctrl));
}

// Send: one status read; refused (-1, nothing touched) unless the mode is on,
// the transmitter is ready and size is a multiple of 4 in 4..2048. Then the
// copy, and two writes of the control word, the second adding TXTRIG.
inline int send(volatile unsigned int &ctrl, volatile unsigned int *window, const char *dbuf,
                int size) {
  const std::uint32_t status = reg::read32(ctrl);
  if (!(status & tx::TXMODE) || !(status & tx::TXREADY)) return -1;
  if (!in_range(size, 4, DBUF_BYTES) || size % 4 != 0) return -1;
  copy_in(window, dbuf, size);
  const std::uint32_t word =
      update_bits(status, tx::TXSIZE | tx::TXTRIG, field_prep(tx::TXSIZE, size)) | tx::TXENA;
  reg::write32(ctrl, word);
  reg::write32(ctrl, word | tx::TXTRIG);
  return size;
}

}  // namespace zelt::databuf

#endif
