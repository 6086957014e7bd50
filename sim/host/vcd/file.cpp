#include "host/vcd/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/real.h"
#include "host/trace.h"
#include "host/wallclock.h"
#include "host/write_all.h"
#include "zelt_sim.h"

namespace zelt::sim::vcd::file {

namespace {

// This process's way into the file of recording fd_id, and the text not
// yet written: whole lines, the time step being written starting at step.
int fd = -1;
std::uint64_t fd_id = 0;
char buf[1 << 16];
std::size_t used = 0, step = 0;
constexpr std::size_t kLongestLine = 32;
// The longest text of one queue entry: a time, a pulse generator and its outputs.
constexpr std::size_t kLongestStep = 2 * kLongestLine + evr_signal::OUTPUTS * 5;

void close_file() {
  if (fd >= 0) real::close(fd);
  fd = -1;
  used = step = 0;
}

// A waveform that is lost is said, not hidden; the boards go on without it.
void fail(State &s, int err) {
  warn_unwritable("waveform", s.path, err);
  s.on = 0;
  s.written = s.queued;
  close_file();
}

bool open_for(State &s) {
  if (fd >= 0 && fd_id == s.id) return true;
  close_file();
  fd = real::open(s.path, O_WRONLY | O_APPEND | O_CLOEXEC, 0);
  fd_id = s.id;
  if (fd < 0) fail(s, errno);
  return fd >= 0;
}

std::size_t format_time(char *out, std::uint64_t tick) {
  out[0] = '#';
  char *p = std::to_chars(out + 1, out + kLongestLine, tick).ptr;
  *p++ = '\n';
  return static_cast<std::size_t>(p - out);
}

// "1!" for a bit, "b1111101 !" for an event code; up to 8 bytes of what
// follows are overwritten.
inline char *format_level(char *p, std::uint32_t signal, std::uint16_t level, bool code) {
  const Id &i = id(signal);
  if (!code) {
    std::memcpy(p, i.line, sizeof i.line);
    *p = level == X ? 'x' : static_cast<char>('0' + level);
    return p + i.line_size;
  }
  *p++ = 'b';
  int top = 7;
  while (top > 0 && !(level >> top & 1)) --top;
  for (int b = top; b >= 0; --b) *p++ = static_cast<char>('0' + (level >> b & 1));
  std::memcpy(p, i.line, sizeof i.line);
  return p + i.line_size;
}

// The change, and the outputs that follow a pulse generator's.
std::size_t format_change(char *out, const Change &c, const Entry &next) {
  char *p = format_level(out, c.signal, c.level, c.kind == CODE);
  if (c.kind == PULSE_AND_OUTPUTS) {
    const std::uint32_t first =
        c.signal - (c.signal - evg_signal::COUNT) % evr_signal::COUNT + evr_signal::FP_OUT;
    for (int w = 0; w < 2; ++w)
      for (std::uint64_t bits = next.outputs.bits[w]; bits; bits &= bits - 1)
        p = format_level(p, first + 64 * w + static_cast<std::uint32_t>(std::countr_zero(bits)),
                         c.level, false);
  }
  return static_cast<std::size_t>(p - out);
}

// Writes the buffer out up to the time step being written (all of it with
// `all`, or when that step fills the buffer alone).
bool spill(State &s, bool all) {
  const std::size_t n = all || step == 0 ? used : step;
  if (!write_all(fd, buf, n)) {
    fail(s, errno);
    return false;
  }
  std::memmove(buf, buf + n, used - n);
  used -= n;
  step = 0;
  return true;
}

// Declares signals first.. of a board.
void declare(std::string &h, int board, int first, int count) {
  for (int k = first; k < first + count; ++k) {
    h += k == 0 ? "$var wire 8 " : "$var wire 1 ";
    const Id &i = id(signal(board, k));
    h.append(i.text, i.size);
    h += ' ' + name(board, k) + " $end\n";
  }
}

std::string header(const State &s, int receivers) {
  std::string h = "$version zelt-sim $end\n";
  h += "$comment board time in ticks of the event clock, " + std::to_string(TICKS_PER_SECOND) +
       " a second $end\n";
  h += "$timescale " + std::to_string(wallclock::NS_PER_TICK) + " ns $end\n";
  for (int board = 0; board <= receivers; ++board) {
    h += "$scope module " + tracing::board_name(board) + " $end\n";
    declare(h, board, 0, board == 0 ? evg_signal::COUNT : evr_signal::COUNT);
    // The receivers see the generator's DBus bits as they are sent.
    if (board > 0) declare(h, 0, evg_signal::DBUS, EVG_DBUS_BITS);
    h += "$upscope $end\n";
  }
  h += "$enddefinitions $end\n";
  char line[kLongestLine];
  h.append(line, format_time(line, s.time));
  h += "$dumpvars\n";
  for (std::uint32_t sig = 0; sig < signal(receivers + 1, 0); ++sig)
    h.append(line, format_level(line, sig, s.level[sig], wide(sig)));
  h += "$end\n";
  return h;
}

}  // namespace

bool create(State &s, int receivers, std::string &why) {
  const int f = real::open(s.path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (f < 0) {
    why = std::string(s.path) + ": " + std::strerror(errno);
    return false;
  }
  const std::string h = header(s, receivers);
  if (!write_all(f, h.data(), h.size())) {
    why = std::string(s.path) + ": " + std::strerror(errno);
    real::close(f);
    return false;
  }
  close_file();
  fd = f;
  fd_id = s.id;
  return true;
}

void drain(State &s, std::uint64_t limit, bool forced) {
  if (s.written == s.queued) return;
  if (forced && s.queue[s.written % QUEUE].change.tick >= limit) limit = NEVER;
  if (s.queue[s.written % QUEUE].change.tick >= limit || !open_for(s)) return;
  // Kept apart from the text while it is made: a char written may be anything.
  std::uint64_t written = s.written, time = s.time;
  const std::uint64_t queued = s.queued;
  std::size_t u = used;
  for (; written < queued; ++written) {
    const Change &c = s.queue[written % QUEUE].change;
    if (c.tick >= limit) break;
    if (u + kLongestStep > sizeof buf) {
      s.written = written;
      s.time = time;
      used = u;
      if (!spill(s, false)) return;
      u = used;
    }
    if (c.tick != time) {
      step = u;
      u += format_time(buf + u, c.tick);
      time = c.tick;
    }
    u += format_change(buf + u, c, s.queue[(written + 1) % QUEUE]);
    if (c.kind == PULSE_AND_OUTPUTS) ++written;
  }
  s.written = written;
  s.time = time;
  used = u;
  spill(s, true);
}

void finish(State &s, std::uint64_t end) {
  drain(s, NEVER);
  if (!s.on) return;
  if (end > s.time && open_for(s)) {
    char line[kLongestLine];
    if (!write_all(fd, line, format_time(line, end))) fail(s, errno);
    s.time = end;
  }
  close_file();
  s.on = 0;
}

}  // namespace zelt::sim::vcd::file
