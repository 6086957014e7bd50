/*
 * Reads a payload and sends it as one data buffer, prints the transmit control word, and writes
 * received bytes out. The file is read and checked while the line is parsed, and the step carries
 * its own copy of the bytes, so a bad file ends the run before the board is opened.
 */
#include "dbuf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "input_file.h"

namespace zelt::tools {

namespace {

// The payload of FILE (- for standard input): whole words, at most a buffer.
std::vector<char> read_payload(const Command *c, const std::string &file, std::size_t max) {
  const Input in = read_input("dbuf send", file, max);
  const std::size_t n = in.bytes.size();
  // The bytes are cut at max, so their count alone can't show a file that is too long: were max
  // 2048, a 2049-byte file would arrive as 2048 bytes with more set.
  if (in.more || n < 4 || n % 4 != 0)
    c->fail("FILE must hold " + range(4, static_cast<std::uint32_t>(max)) +
            " bytes, a multiple of 4, got " +
            (in.more ? "more than " + std::to_string(max) : std::to_string(n)));
  return std::vector<char>(in.bytes.begin(), in.bytes.end());
}

}  // namespace

void add_transmitter(Command *dbuf, Transmitter tx) {
  Command *send = dbuf->command(
      "send",
      "Send FILE (- for standard input) as one data buffer: " +
          range(4, static_cast<std::uint32_t>(tx.max_bytes)) +
          " bytes, a multiple of 4; switches data-buffer mode on and waits for the transmitter "
          "to be ready");
  const Value *file = send->arg("FILE", "payload file, sent byte for byte", "FILE");
  const Value *timeout =
      send->option("--timeout", "milliseconds to wait for ready, default 1000", "MS");
  send->on_parse([=]() -> Step {
    std::uint32_t ms = timeout->given() ? send->number(timeout, 0, 600000) : 1000;
    std::vector<char> bytes = read_payload(send, file->text, tx.max_bytes);
    return changing([tx, bytes, ms] {
      if (!(tx.status() & tx.mode_bit)) tx.set_mode(1);
      // The result of the wait is not checked: after a timeout the send is still tried, and its
      // negative return is what reports a transmitter that is not ready.
      wait_for(ms, [&tx] { return (tx.status() & tx.ready_bit) != 0; });
      if (tx.send(bytes.data(), static_cast<int>(bytes.size())) < 0)
        throw BoardError("dbuf send: transmitter not ready, control word " +
                         hex(static_cast<unsigned>(tx.status())));
    });
  });

  Command *status = dbuf->command("status", "Print the transmit control word");
  status->on_run([tx] { std::printf("TX 0x%08x\n", static_cast<unsigned>(tx.status())); });
}

void write_payload(const std::vector<char> &bytes, const std::string &file) {
  if (file == "-") {
    // Rows of 16: the line break comes before bytes 16, 32 and so on, so 17 bytes print as two
    // lines, and no bytes print nothing.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      std::printf("%s%02x", i % 16 == 0 ? (i ? "\n" : "") : " ",
                  static_cast<unsigned char>(bytes[i]));
    if (!bytes.empty()) std::printf("\n");
    return;
  }
  FILE *f = std::fopen(file.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the file only at the close, so a full disk can show up here after
  // fwrite succeeded.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) throw BoardError("dbuf get: " + shown(file) + ": " + std::strerror(errno));
}

}  // namespace zelt::tools
