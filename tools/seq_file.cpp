#include "seq_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli.h"

namespace zelt::tools {

namespace {
constexpr std::size_t MAX_REPORTED = 20;
}

std::vector<SeqEntry> read_seq_file(const std::string &who, const std::string &file) {
  std::ifstream in(file);
  if (!in) throw UsageError(who + ": " + file + ": " + std::strerror(errno));

  std::vector<SeqEntry> entries;
  std::vector<std::string> problems;
  std::size_t bad_lines = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = who + ": " + file + ":" + std::to_string(number) + ": ";
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string ts, code, extra;
    if (!(fields >> ts)) continue;
    std::string problem;
    std::uint32_t t = 0, c = 0;
    if (!(fields >> code) || (fields >> extra))
      problem = "expected TIMESTAMP CODE, got '" + line + "'";
    else if (!parse_number(ts, t))
      problem = out_of_range("timestamp", 0, 0xFFFFFFFF, ts);
    else if (!parse_number(code, c) || c < 1 || c > 255)
      problem = out_of_range("code", 1, 255, code);
    else if (!entries.empty() && t <= entries.back().timestamp)
      problem = "timestamps must rise from line to line, got " + ts + " after " +
                std::to_string(entries.back().timestamp);
    else if (entries.size() == SEQ_RAM_ENTRIES)
      problem = "a sequence RAM holds " + std::to_string(SEQ_RAM_ENTRIES) + " entries";
    if (problem.empty()) {
      entries.push_back({t, static_cast<int>(c)});
      continue;
    }
    if (++bad_lines <= MAX_REPORTED) problems.push_back(where + problem);
  }
  if (bad_lines == 0 && entries.empty()) problems.push_back(who + ": " + file + ": no entries");
  if (bad_lines > MAX_REPORTED)
    problems.push_back(who + ": " + file + ": " + std::to_string(bad_lines - MAX_REPORTED) +
                       " more bad lines");
  if (problems.empty()) return entries;

  std::string message = problems[0];
  for (std::size_t i = 1; i < problems.size(); ++i) message += "\n" + problems[i];
  throw UsageError(message);
}

}  // namespace zelt::tools
