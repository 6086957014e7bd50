/*
 * Gives each signal its two labels in the waveform file: a readable name, found from per-board
 * tables of groups, and a short identifier from a table computed at compile time.
 */
#include "host/vcd/signals.h"

namespace zelt::sim::vcd {

namespace {

// Signals first.. of a board: "prefix", or "prefix<n>suffix" when numbered.
struct Group {
  int first;
  const char *prefix;
  bool numbered;
  const char *suffix;
};

constexpr Group kEvg[] = {
    {evg_signal::EVENT, "event", false, ""},   {evg_signal::SEQ_RUN, "seq", true, "_run"},
    {evg_signal::MXC, "mxc", true, ""},        {evg_signal::DBUS, "dbus", true, ""},
    {evg_signal::AC_IN, "ac_in", false, ""},   {evg_signal::AC_OUT, "ac_out", false, ""},
    {evg_signal::UNIV_IN, "univ_in", true, ""}};
constexpr Group kEvr[] = {
    {evr_signal::EVENT, "event", false, ""},  {evr_signal::PULSE, "pulse", true, ""},
    {evr_signal::FP_OUT, "fp_out", true, ""}, {evr_signal::UNIV_OUT, "univ_out", true, ""},
    {evr_signal::TB_OUT, "tb_out", true, ""}, {evr_signal::FP_IN, "fp_in", true, ""},
    {evr_signal::IRQ, "irq", false, ""}};

// Picks the last group that starts at or before k, so the tables must stay in ascending order of
// first. For the generator, k = SEQ_RUN + 1 gives "seq1_run".
template <std::size_t N>
std::string named(const Group (&groups)[N], int k) {
  const Group *g = groups;
  for (const Group &h : groups)
    if (h.first <= k) g = &h;
  if (!g->numbered) return g->prefix;
  return g->prefix + std::to_string(k - g->first) + g->suffix;
}

}  // namespace

std::string name(int board, int k) { return board == 0 ? named(kEvg, k) : named(kEvr, k); }

// Digits '!' to '~', least significant first; worked out when built.
constinit const std::array<Id, MAX_SIGNALS> IDS = [] {
  constexpr unsigned kFirst = '!', kDigits = '~' - '!' + 1;
  std::array<Id, MAX_SIGNALS> ids{};
  for (std::uint32_t s = 0; s < MAX_SIGNALS; ++s) {
    Id &i = ids[s];
    std::uint32_t rest = s;
    // Runs at least once, so signal 0 still gets a digit, "!". Signal 93 is "~"; signal 94 leaves
    // remainder 0 and quotient 1, giving "!" and then the second digit character.
    do {
      i.text[i.size++] = static_cast<char>(kFirst + rest % kDigits);
      rest /= kDigits;
    } while (rest > 0);
    i.line[0] = ' ';
    for (std::uint8_t k = 0; k < i.size; ++k) i.line[1 + k] = i.text[k];
    i.line[1 + i.size] = '\n';
    i.line_size = static_cast<std::uint8_t>(i.size + 2);
  }
  return ids;
}();
// Three digits are all that Id::text can hold.
static_assert(MAX_SIGNALS <= 94 * 94 * 94);

}  // namespace zelt::sim::vcd
