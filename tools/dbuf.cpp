#include "dbuf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelt::tools {

namespace {

constexpr int TXMODE = 0x00010000;
constexpr int TXREADY = 0x00100000;
constexpr int MAX_BYTES = 2048;

// The payload of FILE (- for standard input): 4..2048 bytes, whole words.
std::vector<char> read_payload(const Command *c, const std::string &file) {
  FILE *f = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (!f) c->fail(file + ": " + std::strerror(errno));
  std::vector<char> bytes(MAX_BYTES + 1);
  std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  if (f != stdin) std::fclose(f);
  if (n < 4 || n > MAX_BYTES || n % 4 != 0)
    c->fail("FILE must hold 4..2048 bytes, a multiple of 4, got " +
            (n > MAX_BYTES ? std::string("more than 2048") : std::to_string(n)));
  bytes.resize(n);
  return bytes;
}

std::string hex_word(int word) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(word));
  return buf;
}

}  // namespace

void add_transmitter(Command *dbuf, Transmitter tx) {
  Command *send = dbuf->command(
      "send",
      "Send FILE (- for standard input) as one data buffer: 4..2048 bytes, a multiple of "
      "4; switches data-buffer mode on and waits for the transmitter to be ready");
  const Value *file = send->arg("FILE", "payload file, sent byte for byte", "FILE");
  const Value *timeout =
      send->option("--timeout", "milliseconds to wait for ready, default 1000", "MS");
  send->on_parse([=]() -> Step {
    std::uint32_t ms = timeout->given() ? send->number(timeout, 0, 600000) : 1000;
    std::vector<char> bytes = read_payload(send, file->text);
    return [tx, bytes, ms] {
      if (!(tx.status() & TXMODE)) tx.set_mode(1);
      wait_for(ms, [&tx] { return (tx.status() & TXREADY) != 0; });
      if (tx.send(bytes.data(), static_cast<int>(bytes.size())) < 0)
        throw BoardError("dbuf send: transmitter not ready, control word " + hex_word(tx.status()));
    };
  });

  Command *status = dbuf->command("status", "Print the transmit control word");
  status->on_run([tx] { std::printf("TX 0x%08x\n", static_cast<unsigned>(tx.status())); });
}

void write_payload(const std::vector<char> &bytes, const std::string &file) {
  if (file == "-") {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      std::printf("%s%02x", i % 16 == 0 ? (i ? "\n" : "") : " ",
                  static_cast<unsigned char>(bytes[i]));
    if (!bytes.empty()) std::printf("\n");
    return;
  }
  FILE *f = std::fopen(file.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) throw BoardError("dbuf receive: " + file + ": " + std::strerror(errno));
}

}  // namespace zelt::tools
