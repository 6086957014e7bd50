/*
 * Builds JSON text from the boards' registers, queues and counters, and keeps a short history of
 * counts to work out rates from. One summary per board serves the overview, and the single-board
 * pages start from the same summary and add register detail. The public calls open a ModelSession
 * to read or change the shared memory; status() and edges() do part of their formatting after it
 * closes. Boards are ordered generator first, receiver n at n + 1, and the counts, the board list
 * and the edges depend on that order. Construction turns counting on, while the edges grow only
 * between watch(true) and watch(false).
 */
#include "host/web/source.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "boards/evg/evg_model.h"
#include "boards/evr/evr_model.h"
#include "boards/layout.h"
#include "host/driver.h"
#include "host/hosted_system.h"
#include "host/lock.h"
#include "host/session.h"
#include "host/shared/client.h"
#include "host/trace.h"
#include "host/wallclock.h"
#include "host/web/bits.h"

namespace zelt::sim::web {

using nlohmann::json;

namespace {

namespace r = layout::evr;
namespace g = layout::evg;

// The raw word goes out beside the names, so a set bit that the table doesn't name still shows in
// the number.
template <std::size_t N>
json word(std::uint32_t v, const BitName (&table)[N]) {
  return {{"word", v}, {"bits", set_names(v, table)}};
}

// Codes that were counted, by code.
json per_code(const std::array<std::uint64_t, CODES> &codes) {
  // Starts as an object so that a board with no events yet gives {} and not null. Code 0 is left
  // out here and in the rates.
  json out = json::object();
  for (int c = 1; c < CODES; ++c)
    if (codes[c]) out[std::to_string(c)] = codes[c];
  return out;
}

// Events per second of board time: 30 events over half of TICKS_PER_SECOND give 60. With no ticks
// between the two counts, as when the board clock stands still, the rate is 0 and nothing is
// divided by zero.
double rate(std::uint64_t now, std::uint64_t then, std::uint64_t ticks) {
  return ticks ? static_cast<double>(now - then) * TICKS_PER_SECOND / static_cast<double>(ticks)
               : 0.0;
}

// The processes attached, as the server counts them in its status.
std::vector<long> attached(const std::string &name) {
  std::string reply;
  std::vector<long> pids;
  // A failed request gives an empty list, so the overview still comes out, only without clients.
  if (!shared::request(name, "status", reply)) return pids;
  std::istringstream in(reply);
  bool clients = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("clients:", 0) == 0) {
      // Only the unbroken run of "  pid " lines after "clients:" counts; any other line ends it,
      // so a similar line in another section is not taken for a process.
      clients = true;
    } else if (clients && line.rfind("  pid ", 0) == 0) {
      // The prefix "  pid " is 6 characters long, and strtol stops at the first non-digit, so "
      // pid 4711 ..." gives 4711.
      pids.push_back(std::strtol(line.c_str() + 6, nullptr, 10));
    } else {
      clients = false;
    }
  }
  return pids;
}

json descriptors(HostedSystem &sys) {
  json out = json::array();
  const DescriptorTable &t = sys.header().descriptors;
  // The table lies in shared memory, so the loop is bounded by its real size as well as by its own
  // count. Entries with pid 0 are skipped, since they belong to no process.
  for (std::uint32_t i = 0; i < t.used && i < MAX_DESCRIPTORS; ++i) {
    const DescriptorEntry &d = t.entries[i];
    if (d.pid == 0) continue;
    out.push_back({{"pid", d.pid},
                   {"fd", d.fd},
                   {"board", tracing::board_name(d.board)},
                   {"async", (d.flags & O_ASYNC) != 0},
                   {"owner", d.owner},
                   {"armed", d.armed != 0},
                   {"acks", d.acks}});
  }
  return out;
}

// Registers are read with peek, and the event queue only through its fill and drop counters, so
// nothing is consumed. Each register is read once, so that a flag such as "enabled" and the
// decoded word beside it agree.
json evg_summary(Evg &evg) {
  const std::uint32_t control = evg.regs.peek(g::Control, 32);
  const std::uint32_t flags = evg.regs.peek(g::IrqFlag, 32);
  return {
      {"name", evg.name()},
      {"kind", "generator"},
      {"node", std::string(driver::NODE_DIR) + evg.name()},
      {"enabled", (control & EVG_CONTROL_MASTEREN) != 0},
      {"violation", (flags & EVG_IRQFLAG_VIOFLAG) != 0},
      {"events_sent", evg.state.sent},
      {"control", word(control, EVG_CONTROL_NAMES)},
      {"irq_flags", word(flags, EVG_IRQFLAG_NAMES)},
      {"evan",
       {{"fill", evg.evan.size()}, {"depth", EvgEvan::DEPTH}, {"dropped", evg.evan.dropped()}}}};
}

json evr_summary(Evr &evr) {
  const std::uint32_t control = evr.regs.peek(r::Control, 32);
  const std::uint32_t flags = evr.regs.peek(r::IrqFlag, 32);
  return {{"name", evr.name()},
          {"kind", "receiver"},
          {"node", std::string(driver::NODE_DIR) + evr.name()},
          {"enabled", (control & EVR_CONTROL_MSEN) != 0},
          {"violation", (flags & EVR_IRQFLAG_VIO) != 0},
          {"events_received", evr.state.received},
          {"fifo",
           {{"fill", evr.fifo.size()},
            {"depth", EvrFifo::DEPTH},
            {"dropped", evr.fifo.dropped()},
            {"running", evr.fifo.running()}}},
          {"irq_flags", word(flags, names::EVR_IRQFLAG)},
          {"irq_enable", word(evr.regs.peek(r::IrqEnable, 32), EVR_IRQENABLE_NAMES)},
          {"irq_request", evr.interrupt_request()}};
}

// Extends the summary, so a field added there appears here too. The caller holds the model lock
// for the whole page, which keeps registers, pulse levels and outputs from one moment.
json evr_page(Evr &evr) {
  json page = evr_summary(evr);
  RegisterFile &regs = evr.regs;
  const std::uint32_t control = regs.peek(r::Control, 32);
  page["status"] = word(regs.peek(r::Status, 32), names::EVR_STATUS);
  page["control"] = word(control, names::EVR_CONTROL);
  page["data_buf_control"] = regs.peek(r::DataBufControl, 32);
  page["pulse_irq_map"] = regs.peek(r::PulseIrqMap, 32);
  page["time"] = {{"seconds", regs.peek(r::SecondsCounter, 32)},
                  {"timestamp", regs.peek(r::TimestampEventCounter, 32)},
                  {"divider", regs.peek(r::EvCntPresc, 32)},
                  {"seconds_latch", regs.peek(r::SecondsLatch, 32)},
                  {"timestamp_latch", regs.peek(r::TimestampLatch, 32)}};
  json rams = json::array();
  for (int ram = 0; ram < EVR_MAPRAM_COUNT; ++ram) {
    json entries = json::array();
    for (int code = 0; code < EVR_MAPRAM_CODES; ++code) {
      const std::uint32_t at = r::MapEntry(ram, code);
      const std::uint32_t ev = regs.peek(at + r::MapIntEvent, 32),
                          trig = regs.peek(at + r::MapPulseTrigger, 32),
                          set = regs.peek(at + r::MapPulseSet, 32),
                          clear = regs.peek(at + r::MapPulseClear, 32);
      // A code whose four words are all zero does nothing in this RAM and is left out, which keeps
      // the page short.
      if (ev | trig | set | clear)
        entries.push_back({{"code", code},
                           {"int_event", word(ev, names::EVR_INTEVENT)},
                           {"trigger", trig},
                           {"set", set},
                           {"clear", clear}});
    }
    // MAPSEL clear selects RAM 0, set selects RAM 1. With MAPSEL set, RAM 0 compares true with
    // false and is not selected, RAM 1 compares true with true and is. The selected RAM counts as
    // in use only if MAPENA is set too.
    const bool selected = ((control & EVR_CONTROL_MAPSEL) != 0) == (ram == 1);
    rams.push_back({{"ram", ram},
                    {"in_use", selected && (control & EVR_CONTROL_MAPENA) != 0},
                    {"entries", entries}});
  }
  page["mapping_rams"] = rams;
  json pulses = json::array();
  for (int n = 0; n < EVR_PULSE_COUNT; ++n)
    pulses.push_back(
        {{"n", n},
         {"control", word(regs.peek(r::PulseControl(n), 32), names::EVR_PULSE_CONTROL)},
         {"prescaler", regs.peek(r::PulsePrescaler(n), 32)},
         {"delay", regs.peek(r::PulseDelay(n), 32)},
         {"width", regs.peek(r::PulseWidth(n), 32)},
         {"level", evr.pulses.level(n)}});
  page["pulses"] = pulses;
  json outputs = json::object();
  // The group letter is what the pulse model is asked with, the name is the key in the JSON.
  const struct {
    char group;
    const char *name;
    std::uint32_t base;
    int count;
  } groups[] = {{'F', "fp", r::FPOutMap, EVR_FPOUT_COUNT},
                {'U', "univ", r::UnivOutMap, EVR_UNIVOUT_COUNT},
                {'T', "tb", r::TBOutMap, EVR_TBOUT_COUNT}};
  for (const auto &grp : groups) {
    json list = json::array();
    for (int n = 0; n < grp.count; ++n) {
      const int carried = evr.pulses.carried(grp.group, n);
      // The map registers are 16 bits wide and two bytes apart, so output 3 is read at base + 6. A
      // negative carried value becomes null, which keeps "no pulse generator" distinct from
      // generator 0.
      list.push_back({{"n", n},
                      {"map", regs.peek(grp.base + 2 * static_cast<std::uint32_t>(n), 16)},
                      {"pulse", carried >= 0 ? json(carried) : json(nullptr)},
                      {"level", evr.pulses.output_level(grp.group, n)}});
    }
    outputs[grp.name] = list;
  }
  page["outputs"] = outputs;
  return page;
}

// The trigger map and the event code are cut out of their registers by mask, since the same words
// can hold other bits; an event trigger's enable bit sits in the word with its code.
json evg_page(Evg &evg) {
  json page = evg_summary(evg);
  json seq = json::array();
  for (int ram = 0; ram < EVG_SEQRAM_COUNT; ++ram)
    seq.push_back(
        {{"ram", ram},
         {"control", word(evg.regs.peek(g::SeqRamControl(ram), 32), names::EVG_SEQRAM_CONTROL)}});
  page["seq_rams"] = seq;
  json mxc = json::array();
  for (int n = 0; n < EVG_MXC_COUNT; ++n)
    mxc.push_back({{"n", n},
                   {"prescaler", evg.regs.peek(g::MXCPrescaler(n), 32)},
                   {"trigger_map", evg.regs.peek(g::MXCControl(n), 32) & EVG_MXCCONTROL_TRIGMAP}});
  page["mxc"] = mxc;
  json triggers = json::array();
  for (int n = 0; n < EVG_TRIGGER_EVENTS; ++n) {
    const std::uint32_t t = evg.regs.peek(g::EventTrigger(n), 32);
    triggers.push_back({{"n", n},
                        {"code", t & EVG_EVENTTRIGGER_CODE},
                        {"enabled", (t & EVG_EVENTTRIGGER_TRIGENA) != 0}});
  }
  page["event_triggers"] = triggers;
  return page;
}

// Bit n: pulse generator n's output.
std::uint32_t pulse_levels(const Evr &evr) {
  // Generators 0 and 3 high give 9. This is the same layout as State::pulses, which watch() fills
  // from here.
  std::uint32_t levels = 0;
  for (int p = 0; p < EVR_PULSE_COUNT; ++p)
    if (evr.pulses.level(p)) levels |= std::uint32_t{1} << p;
  return levels;
}

}  // namespace

// Sets the flag the tap tests before it counts an event. The counters are not cleared, so a reader
// may rely on differences between two counts, not on a start from zero.
SystemSource::SystemSource(HostedSystem &sys, const std::string &name) : sys_(sys), name_(name) {
  ModelSession session;
  sys_.header().web.counting = 1;
}

// Clears watching as well, so that the tap stops keeping edges even if a stream has not yet
// reported its end.
SystemSource::~SystemSource() {
  ModelSession session;
  sys_.header().web.counting = 0;
  sys_.header().web.watching = 0;
}

// The totals are the boards' own, while the per-code counts grow only as long as a view has
// counting set, so the codes need not add up to the total. Entry 0 is the generator and entry n +
// 1 receiver n.
SystemSource::Counts SystemSource::count() const {
  const State &w = sys_.header().web;
  Counts c;
  c.wall_ns = wallclock::monotonic_ns();
  c.tick = sys_.now();
  c.total.push_back(sys_.evg().state.sent);
  c.codes.emplace_back();
  std::copy(std::begin(w.sent), std::end(w.sent), c.codes.back().begin());
  for (int n = 0; n < sys_.receivers(); ++n) {
    c.total.push_back(sys_.evr(n).state.received);
    c.codes.emplace_back();
    std::copy(std::begin(w.received[n]), std::end(w.received[n]), c.codes.back().begin());
  }
  return c;
}

SystemSource::Counts SystemSource::earlier(const Counts &now) {
  constexpr std::uint64_t SECOND = 1000000000;
  std::lock_guard<std::mutex> hold(mutex_);
  if (history_.empty() || now.wall_ns - history_.back().wall_ns >= SECOND / 5)
    history_.push_back(now);
  // The newest one a second old or more is kept; anything older goes.
  while (history_.size() > 1 && now.wall_ns - history_[1].wall_ns >= SECOND) history_.pop_front();
  return history_.front();
}

std::string SystemSource::status() {
  // Asked before the session opens, so the model lock is not held while waiting for the server's
  // reply. The list may therefore differ slightly from the descriptors read below.
  const std::vector<long> pids = attached(name_);
  json boards = json::array(), fds;
  Counts now;
  json out;
  {
    ModelSession session;
    // The order must match count(), because the loop after the session pairs boards and counts by
    // index.
    boards.push_back(evg_summary(sys_.evg()));
    for (int n = 0; n < sys_.receivers(); ++n) boards.push_back(evr_summary(sys_.evr(n)));
    fds = descriptors(sys_);
    now = count();
    const RegionHeader &h = sys_.header();
    out["trace"] = h.trace.on ? json(h.trace.path) : json(nullptr);
    out["waveform"] = h.vcd.on ? json(h.vcd.path) : json(nullptr);
    out["time"] = {{"ticks", now.tick},
                   {"seconds", static_cast<double>(now.tick) / TICKS_PER_SECOND},
                   {"runs", sys_.wall_clock() ? "wall clock" : "manual"},
                   {"ticks_per_second", TICKS_PER_SECOND}};
  }
  // The history has its own mutex, taken only after the model lock is released, so the two are
  // never held together here.
  const Counts then = earlier(now);
  const std::uint64_t ticks = now.tick - then.tick;
  for (std::size_t b = 0; b < boards.size(); ++b) {
    boards[b]["codes"] = per_code(now.codes[b]);
    boards[b]["rate"] = rate(now.total[b], then.total[b], ticks);
    json rates = json::object();
    // Only codes that moved since the earlier sample get an entry; a missing code means a rate of
    // 0.
    for (int c = 1; c < CODES; ++c)
      if (now.codes[b][c] != then.codes[b][c])
        rates[std::to_string(c)] = rate(now.codes[b][c], then.codes[b][c], ticks);
    boards[b]["code_rates"] = rates;
  }
  json clients = json::array();
  // A process without descriptors is listed with an empty array. A descriptor whose pid is not
  // among the clients still appears in the full list.
  for (long pid : pids) {
    json mine = json::array();
    for (const json &d : fds)
      if (d["pid"] == pid) mine.push_back(d);
    clients.push_back({{"pid", pid}, {"descriptors", mine}});
  }
  out["system"] = name_;
  out["boards"] = boards;
  out["clients"] = clients;
  out["descriptors"] = fds;
  return out.dump();
}

std::string SystemSource::board(const std::string &name) {
  ModelSession session;
  Board *b = sys_.board(name);
  if (!b) return "";
  // Id 0 is the generator; receiver n has id n + 1, so the id less one is its index.
  json page = b->id() == 0 ? evg_page(sys_.evg()) : evr_page(sys_.evr(b->id() - 1));
  page["time_ticks"] = sys_.now();
  return page.dump();
}

std::string SystemSource::edges(std::uint64_t &cursor) {
  // Copied under the lock, written out after it: the boards wait for a
  // copy, not for the JSON.
  std::vector<Edge> kept;
  std::vector<std::pair<std::uint32_t, bool>> lines;
  std::uint64_t lost = 0, tick;
  {
    ModelSession session;
    const State &w = sys_.header().web;
    // The stream starts at the present count, so its first answer has the levels and no edges.
    if (cursor == FROM_NOW) cursor = w.edges;
    // A reader more than one ring behind has lost the oldest edges. With EDGES 16384, a cursor of
    // 1000 and 20000 edges kept, 2616 are lost, the cursor moves to 3616 and the 16384 still in
    // the ring are copied.
    if (w.edges - cursor > EDGES) {
      lost = w.edges - EDGES - cursor;
      cursor = w.edges - EDGES;
    }
    kept.reserve(w.edges - cursor);
    for (; cursor < w.edges; ++cursor) kept.push_back(w.ring[cursor % EDGES]);
    tick = sys_.now();
    // Levels are read in the same session as the edges, so they are the state after the last edge
    // copied.
    for (int n = 0; n < sys_.receivers(); ++n) {
      Evr &evr = sys_.evr(n);
      lines.emplace_back(pulse_levels(evr), evr.interrupt_request());
    }
  }
  json list = json::array(), levels = json::array();
  for (const Edge &e : kept) list.push_back({e.tick, e.board, e.kind, e.n, e.level});
  for (const auto &[pulses, irq] : lines) levels.push_back({{"pulses", pulses}, {"irq", irq}});
  return json{{"tick", tick}, {"edges", list}, {"lost", lost}, {"levels", levels}}.dump();
}

void SystemSource::watch(bool on) {
  ModelSession session;
  State &w = sys_.header().web;
  // The increment is part of the test, so every watcher is counted but only the first sets the
  // levels. Without that, a generator that rose while nobody watched would still be noted as low,
  // and its later fall would look like no change and be missed.
  if (on && w.watching++ == 0) {
    wait_for_part_readers(sys_);
    // The edges kept start from the levels as they are.
    for (int n = 0; n < sys_.receivers(); ++n) {
      w.pulses[n] = pulse_levels(sys_.evr(n));
      w.irq[n] = sys_.evr(n).interrupt_request();
    }
  } else if (!on && w.watching > 0) {
    // The test above keeps a late watch(false), after the destructor has cleared the count, from
    // wrapping it to a huge number and leaving edges on.
    --w.watching;
  }
}

}  // namespace zelt::sim::web
