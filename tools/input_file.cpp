/*
 * Reads a file or standard input into memory, bounded by the caller's limit. Errors after the open
 * are kept in err rather than thrown at once, so that the descriptor is closed first.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli.h"

namespace zelt::tools {

Input read_input(const std::string &who, const std::string &file, std::size_t limit) {
  Input in;
  in.name = file == "-" ? "standard input" : shown(file);
  auto fail = [&](int err) -> UsageError {
    return UsageError(who + ": " + in.name + ": " + std::strerror(err));
  };
  const int fd = file == "-" ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  struct stat st;
  // A directory opens read-only without error, so it is refused here.
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  // One byte past the limit tells whether there is more.
  in.bytes.resize(limit + 1);
  std::size_t got = 0;
  // A pipe may hand over less than asked, so only 0 means the end.
  while (err == 0 && got < in.bytes.size()) {
    const ssize_t n = ::read(fd, &in.bytes[got], in.bytes.size() - got);
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (n == 0)
      break;
    else if (errno != EINTR)
      err = errno;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  if (err) throw fail(err);
  // With limit 8, a 20-byte file stops at got 9: more is set and 8 bytes are kept.
  in.more = got > limit;
  in.bytes.resize(got > limit ? limit : got);
  return in;
}

}  // namespace zelt::tools
