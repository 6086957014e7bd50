// What the monitor needs of a receiver, and only that: the receiver on, a
// mapping RAM in use, SAVE on the codes watched, the FIFO running and its
// event interrupt enabled. Each change is remembered so that it can be
// taken back, and said with --verbose.
#ifndef ZELT_TOOLS_MONITOR_SETUP_H
#define ZELT_TOOLS_MONITOR_SETUP_H

#include <erapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelt::tools {

// With --verbose, one line on standard error: "zelt-evr: monitor: WHAT".
void say(bool verbose, const std::string &what);

// "event codes 0x10 0x7d", "every event code": codes 1..255 for messages.
std::string named_codes(const std::vector<int> &codes);

class MonitorSetup {
 public:
  MonitorSetup(volatile ZeltErRegs *er, std::vector<int> codes, bool verbose)
      : er_(er), codes_(std::move(codes)), verbose_(verbose) {}

  // Takes out the records already waiting in the FIFO (they arrived before
  // the monitor), then sets up what is missing.
  void apply();
  // Takes back every change apply() made, the last first.
  void undo();

 private:
  void say(const std::string &what) const { tools::say(verbose_, what); }

  volatile ZeltErRegs *er_;
  std::vector<int> codes_;  // 1..255
  bool verbose_;
  bool enabled_ = false;          // switched the receiver on
  int mapping_ = -1;              // switched mapping on, RAM 0; the RAM selected before
  std::vector<int> saving_;       // codes given SAVE
  int ram_ = 0;                   // the RAM in use
  bool fifo_ = false;             // started the FIFO
  bool irq_ = false;              // changed IrqEnable
  std::uint32_t irq_enable_ = 0;  // IrqEnable before
};

}  // namespace zelt::tools

#endif
