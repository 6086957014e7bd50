/*
 * Turns sequence text into entries ready to load, or into a single UsageError that carries the
 * problems found. read_seq_file() takes in the whole input and passes it line by line to
 * parse_line(), together with the entries accepted so far; the checks for rising timestamps and
 * for a full RAM work from these. The entries are returned only if there was no problem at all.
 */
#include "seq_file.h"

#include <egbits.h>

#include <sstream>

#include "cli.h"
#include "input_file.h"

namespace zelt::tools {

namespace {

constexpr std::size_t MAX_REPORTED = 20;

// One line of the file: blank (or only a comment), an entry, or a problem.
struct Line {
  bool blank = false;
  SeqEntry entry{};
  std::string problem;
};

// `before` holds the entries of the lines before it.
Line parse_line(const std::string &text, const std::vector<SeqEntry> &before) {
  Line l;
  // A NUL is looked for before the comment is cut off, so one inside a comment is an error too.
  if (std::size_t nul = text.find('\0'); nul != std::string::npos) {
    l.problem = "NUL byte at column " + std::to_string(nul + 1);
    return l;
  }
  std::istringstream fields(text.substr(0, text.find('#')));
  std::string ts, code, extra;
  std::uint32_t t = 0, c = 0;
  // The order matters: t and c are filled in by the tests above those that use them, and the first
  // failing test gives the line its one problem.
  if (!(fields >> ts))
    l.blank = true;
  else if (!(fields >> code) || (fields >> extra))
    l.problem = "expected TIMESTAMP CODE, got '" + shown(text) + "'";
  else if (!parse_number(ts, t))
    l.problem = out_of_range("timestamp", 0, 0xFFFFFFFF, ts);
  else if (!parse_number(code, c) || c < 1 || c > EVG_CODE_LAST)
    l.problem = out_of_range("code", 1, EVG_CODE_LAST, code);
  else if (!before.empty() && t <= before.back().timestamp)
    l.problem = "timestamps must rise from line to line, got " + ts + " after " +
                std::to_string(before.back().timestamp);
  else if (before.size() == EVG_SEQRAM_ENTRIES)
    l.problem = "a sequence RAM holds " + std::to_string(EVG_SEQRAM_ENTRIES) + " entries";
  else
    l.entry = {t, static_cast<int>(c)};
  return l;
}

}  // namespace

std::vector<SeqEntry> read_seq_file(const std::string &who, const std::string &file) {
  const Input in = read_input(who, file, SEQ_FILE_BYTES);
  if (in.more)
    throw UsageError(who + ": " + in.name + ": more than " + std::to_string(SEQ_FILE_BYTES) +
                     " bytes, the most a sequence file may hold");

  std::vector<SeqEntry> entries;
  std::vector<std::string> problems;
  std::size_t bad_lines = 0;
  std::istringstream lines(in.bytes);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const Line l = parse_line(line, entries);
    if (l.blank) continue;
    // A bad line adds no entry, so the next one is compared with the last good one: after 10, both
    // 5 and 7 are refused.
    if (l.problem.empty())
      entries.push_back(l.entry);
    else if (++bad_lines <= MAX_REPORTED)
      problems.push_back(who + ": " + in.name + ":" + std::to_string(number) + ": " + l.problem);
  }
  // A file with nothing but bad lines gets their messages without this one.
  if (bad_lines == 0 && entries.empty()) problems.push_back(who + ": " + in.name + ": no entries");
  // 25 bad lines give 20 messages and "5 more bad lines".
  if (bad_lines > MAX_REPORTED)
    problems.push_back(who + ": " + in.name + ": " + std::to_string(bad_lines - MAX_REPORTED) +
                       " more bad lines");
  if (problems.empty()) return entries;

  std::string message = problems[0];
  for (std::size_t i = 1; i < problems.size(); ++i) message += "\n" + problems[i];
  throw UsageError(message);
}

}  // namespace zelt::tools
