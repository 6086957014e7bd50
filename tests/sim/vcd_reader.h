// A small reader of Value Change Dump files, strict enough to tell a file
// a viewer would misread: declarations, then time steps in increasing
// order, each change of a declared signal in one of the standard forms,
// every line complete.
#ifndef ZELT_TESTS_SIM_VCD_READER_H
#define ZELT_TESTS_SIM_VCD_READER_H

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace simt {

// Reads a whole waveform file at construction and answers queries about it afterwards from memory.
// Parsing runs line by line in two phases, declarations until $enddefinitions and then time steps
// with changes, and files each change under the signal's identifier with the time of the latest
// step. Queries go from "scope.name" to the identifier and then to its changes. Format errors
// don't stop the parse, so check error() before relying on the other results.
struct VcdChange {
  std::uint64_t time;
  std::int64_t value;  // -1 for x
  bool operator==(const VcdChange &) const = default;
};

class Vcd {
 public:
  // A file that can't be opened reads as empty text and shows up as the missing $enddefinitions
  // error.
  explicit Vcd(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    parse(text.str());
  }

  const std::string &error() const { return error_; }  // empty for a good file
  const std::string &timescale() const { return timescale_; }
  std::uint64_t last_time() const { return last_time_; }
  std::size_t steps() const { return steps_; }

  // Every signal declared, as "scope.name".
  std::vector<std::string> signals() const {
    std::vector<std::string> out;
    for (const auto &[name, var] : vars_) out.push_back(name);
    return out;
  }
  // "evr0.pulse0": declared, its width, its identifier.
  bool has(const std::string &signal) const { return vars_.count(signal) != 0; }
  // Throws std::out_of_range for an undeclared signal, as id() does, whereas changes() returns an
  // empty list.
  int width(const std::string &signal) const { return vars_.at(signal).width; }
  std::string id(const std::string &signal) const { return vars_.at(signal).id; }

  // Every change written, the first at the dump's start, in file order.
  std::vector<VcdChange> changes(const std::string &signal) const {
    const auto v = vars_.find(signal);
    if (v == vars_.end()) return {};
    const auto c = changes_.find(v->second.id);
    return c == changes_.end() ? std::vector<VcdChange>{} : c->second;
  }
  // The level at time t (after every change written for t).
  std::int64_t at(const std::string &signal, std::uint64_t t) const {
    // Stays -1, the same as x, if nothing was written up to t or the signal is undeclared.
    std::int64_t v = -1;
    for (const VcdChange &c : changes(signal))
      if (c.time <= t) v = c.value;
    return v;
  }
  // The times at which the level became `value` from another level.
  std::vector<std::uint64_t> edges(const std::string &signal, std::int64_t value) const {
    std::vector<std::uint64_t> out;
    // -2 marks "no change seen yet", as -1 already means x. The first value is therefore no edge:
    // 0 at 0, 1 at 30, 0 at 130 gives {30} for value 1 and {130} for value 0.
    std::int64_t before = -2;
    for (const VcdChange &c : changes(signal)) {
      if (c.value == value && before != value && before != -2) out.push_back(c.time);
      before = c.value;
    }
    return out;
  }

 private:
  struct Var {
    std::string id;
    int width;
  };

  void fail(const std::string &why, std::size_t line) {
    // Keeps the first error only, since later ones may just follow from it.
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + why;
  }

  void parse(const std::string &text) {
    if (!text.empty() && text.back() != '\n') fail("the last line is not complete", 0);
    std::istringstream in(text);
    std::vector<std::string> scopes;
    std::map<std::string, int> widths;
    bool defined = false, timed = false, dumping = false;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      if (line.empty()) continue;
      std::istringstream words(line);
      std::string w;
      words >> w;
      if (!defined) {
        if (w == "$timescale") {
          std::string a, b;
          words >> a >> b;
          timescale_ = a + " " + b;
        } else if (w == "$scope") {
          std::string kind, name;
          words >> kind >> name;
          scopes.push_back(name);
        } else if (w == "$upscope") {
          if (scopes.empty()) fail("$upscope outside a scope", n);
          if (!scopes.empty()) scopes.pop_back();
        } else if (w == "$var") {
          std::string type, id, name, end;
          int width = 0;
          words >> type >> width >> id >> name >> end;
          if (scopes.empty() || width < 1 || end != "$end") fail("bad $var", n);
          // Several names may share one identifier, and so one list of changes, provided their
          // widths agree.
          if (widths.count(id) && widths[id] != width) fail("one id, two widths", n);
          widths[id] = width;
          // Only the innermost scope goes into the key, so a signal in nested scopes is still
          // found as "evr0.pulse0".
          vars_[scopes.empty() ? name : scopes.back() + "." + name] = {id, width};
        } else if (w == "$enddefinitions") {
          defined = true;
        } else if (w != "$version" && w != "$comment" && w != "$date") {
          fail("unknown declaration " + w, n);
        }
        // Only a line's first word is examined, so each declaration must fit on one line.
        continue;
      }
      if (w[0] == '#') {
        const std::uint64_t t = std::stoull(w.substr(1));
        // The first time may be 0; after that an equal time is rejected too.
        if (timed && t <= last_time_) fail("time goes back or repeats", n);
        last_time_ = t;
        timed = true;
        ++steps_;
      } else if (w == "$dumpvars") {
        dumping = true;
      } else if (w == "$end" && dumping) {
        dumping = false;
      } else if (!timed) {
        // $dumpvars may come before the first time, but the changes inside it may not.
        fail("a change before the first time", n);
      } else if (w[0] == 'b') {
        std::string id;
        words >> id;
        add(id, w.substr(1), widths, n);
      } else {
        // A scalar has no space between value and identifier: "1!" is value 1 for "!".
        add(w.substr(1), w.substr(0, 1), widths, n);
      }
    }
    if (!defined) fail("no $enddefinitions", n);
    if (dumping) fail("$dumpvars not ended", n);
  }

  void add(const std::string &id, const std::string &bits, const std::map<std::string, int> &widths,
           std::size_t n) {
    const auto w = widths.find(id);
    if (w == widths.end()) return fail("undeclared id '" + id + "'", n);
    // Fewer digits than the width are accepted as leading zeros left out: "b101" on an 8-bit
    // signal is 5.
    if (bits.empty() || static_cast<int>(bits.size()) > w->second) return fail("bad value", n);
    std::int64_t v = 0;
    for (char c : bits) {
      // A single x makes the whole vector unknown.
      if (c == 'x') {
        v = -1;
        break;
      }
      if (c != '0' && c != '1') return fail("bad value", n);
      v = v << 1 | (c - '0');
    }
    changes_[id].push_back({last_time_, v});
  }

  std::string error_, timescale_;
  std::map<std::string, Var> vars_;
  std::map<std::string, std::vector<VcdChange>> changes_;
  std::uint64_t last_time_ = 0;
  std::size_t steps_ = 0;
};

}  // namespace simt

#endif
