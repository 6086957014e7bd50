// Checks shared by operations of both boards. Data-buffer calls get buffers
// of exactly the size the fuzzer asks for (up to kMaxBuffer bytes), and
// records are objects of their own on the heap, so that a copy past the
// caller's memory is an AddressSanitizer report.
#ifndef ZELT_FUZZ_CHECKS_H
#define ZELT_FUZZ_CHECKS_H

#include <cstdint>
#include <cstring>
#include <memory>

#include "session.h"

namespace zfuzz {

constexpr int kMaxBuffer = 8192;

using SendFn = int (*)(void *regs, const char *dbuf, int size);

// A send on the transmit control word at ctrl and the window at window: a
// refusal reads the control word and nothing else; an accepted send copies
// the caller's bytes unchanged and then writes the control word twice.
void send_checked(Call &c, std::uint32_t ctrl, std::uint32_t window, SendFn send);

// EvrGetDBuf: a refusal reads the control word only and leaves the caller's
// buffer as it was; otherwise exactly the received bytes arrive.
void get_dbuf_checked(Call &c);

// A record taken out while a flag shows one: with the flag clear, the flag
// is read once and the record left untouched; otherwise the code, high and
// low registers follow, read once each in that order, into the record.
struct RecordRead {
  std::uint32_t flag_off, flag_bit;
  std::uint32_t code_off, high_off, low_off;
};

// Both records hold TimestampHigh, TimestampLow and EventCode, in order.
template <class Record, class Get>
void record_checked(Call &c, const RecordRead &how, Get get) {
  const auto rec = std::make_unique<Record>();
  std::memset(rec.get(), 0xEE, sizeof(Record));
  Record before;
  std::memcpy(&before, rec.get(), sizeof before);
  const int r = get(rec.get());
  c.only({{how.flag_off, how.flag_off + 4},
          {how.code_off, how.code_off + 4},
          {how.high_off, how.high_off + 4},
          {how.low_off, how.low_off + 4}});
  const std::vector<sim::Access> &a = c.accesses();
  c.expect(!a.empty() && a[0].offset == how.flag_off && a[0].dir == sim::Dir::Read,
           "the flag is read first");
  if (!(a[0].value & how.flag_bit)) {
    c.expect(r == -1 && a.size() == 1, "no record: -1 after the one flag read");
    c.expect(std::memcmp(&before, rec.get(), sizeof before) == 0,
             "no record: the record is untouched");
    return;
  }
  c.expect(r == 0 && a.size() == 4, "a record: 0 after four reads");
  c.expect(a[1].offset == how.code_off && a[2].offset == how.high_off && a[3].offset == how.low_off,
           "code, high and low are read in this order");
  for (int i = 1; i < 4; ++i) c.expect(a[i].dir == sim::Dir::Read, "a record is only read");
  c.expect(rec->EventCode == a[1].value && rec->TimestampHigh == a[2].value &&
               rec->TimestampLow == a[3].value,
           "the record holds the words read");
}

}  // namespace zfuzz

#endif
