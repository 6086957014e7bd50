/*
 * Brings a receiver to the state in which the watched events reach the FIFO and interrupt, and
 * puts it back afterwards. apply() looks at each switch first and changes only what is missing,
 * noting the change in a member. undo() goes by those members alone, so settings that were already
 * in place stay as they were. It belongs after apply() on the same object.
 */
#include "monitor_setup.h"

#include <endian.h>
#include <erbits.h>

#include <cstdio>

#include "cli.h"
#include "fifo_record.h"

namespace zelt::tools {

namespace {

// The library has no getter for these words; the register block is public
// and a direct read is one access, converted from the board's byte order.
std::uint32_t read(const volatile unsigned int &reg) { return be32toh(reg); }

// Both bits are needed together, so apply() compares the masked word with the whole mask; a
// nonzero test would pass with only one of them set.
constexpr std::uint32_t kIrqNeeded = EVR_IRQENABLE_IRQEN | EVR_IRQENABLE_EVENT;

}  // namespace

std::string named_codes(const std::vector<int> &codes) {
  constexpr std::size_t kNamed = 8;
  // The size alone decides, which relies on a list without duplicates.
  if (codes.size() == EVR_CODE_LAST) return "every event code";
  if (codes.size() > kNamed) return std::to_string(codes.size()) + " event codes";
  std::string s = codes.size() == 1 ? "event code" : "event codes";
  for (int c : codes) s += " " + hex(c, 2);
  return s;
}

void say(bool verbose, const std::string &what) {
  if (verbose) std::fprintf(stderr, "zelt-evr: monitor: %s\n", what.c_str());
}

void MonitorSetup::apply() {
  FIFOEvent fe;
  int waiting = 0;
  while (take_record(er_, fe)) ++waiting;
  if (waiting)
    say("took out " + std::to_string(waiting) + " record" + (waiting == 1 ? "" : "s") +
        " already waiting in the FIFO, not shown");
  // Overflows are counted from now on.
  if (EvrGetIrqFlags(er_) & EVR_IRQFLAG_FF) {
    EvrClearIrqFlags(er_, EVR_IRQFLAG_FF);
    say("cleared the FIFO's full flag FF, set before");
  }

  if (!EvrGetEnable(er_)) {
    EvrEnable(er_, 1);
    enabled_ = true;
    say("switched the receiver on");
  }
  const std::uint32_t control = read(er_->Control);
  ram_ = control & EVR_CONTROL_MAPSEL ? 1 : 0;
  // With mapping off and RAM 1 selected, mapping_ becomes 1 and ram_ 0, so that undo() can select
  // RAM 1 again.
  if (!(control & EVR_CONTROL_MAPENA)) {
    mapping_ = ram_;
    ram_ = 0;
    EvrMapRamEnable(er_, ram_, 1);
    say("switched mapping on, RAM 0");
  }
  for (int code : codes_)
    if (!(read(er_->MapRam[ram_][code].IntEvent) & EVR_INTEVENT_SAVE)) {
      EvrSetFIFOEvent(er_, ram_, code, 1);
      // Only codes that lacked SAVE are noted, so undo() leaves alone those that had it before.
      saving_.push_back(code);
    }
  if (!saving_.empty())
    say("mapping RAM " + std::to_string(ram_) + ": SAVE set for " + named_codes(saving_));
  if (EvrGetFIFOState(er_) != 0) {
    EvrEnableFIFO(er_, 1);
    fifo_ = true;
    say("started the FIFO");
  }
  irq_enable_ = read(er_->IrqEnable);
  if ((irq_enable_ & kIrqNeeded) != kIrqNeeded) {
    // The OR keeps interrupt sources that are already enabled.
    const std::uint32_t mask = irq_enable_ | kIrqNeeded;
    EvrIrqEnable(er_, static_cast<int>(mask));
    irq_ = true;
    say("interrupt enable " + hex(mask) + " (was " + hex(irq_enable_) +
        "): the FIFO's EVENT flag interrupts");
  }
}

void MonitorSetup::undo() {
  if (irq_) {
    EvrIrqEnable(er_, static_cast<int>(irq_enable_));
    say("restored: interrupt enable " + hex(irq_enable_));
  }
  if (fifo_) {
    EvrEnableFIFO(er_, 0);
    say("restored: stopped the FIFO");
  }
  for (int code : saving_) EvrSetFIFOEvent(er_, ram_, code, 0);
  if (!saving_.empty())
    say("restored: mapping RAM " + std::to_string(ram_) + ": SAVE cleared for " +
        named_codes(saving_));
  // 0 is a valid RAM number, so -1 marks mapping that was on already.
  if (mapping_ >= 0) {
    EvrMapRamEnable(er_, mapping_, 0);
    say("restored: mapping off, RAM " + std::to_string(mapping_) + " selected");
  }
  if (enabled_) {
    EvrEnable(er_, 0);
    say("restored: switched the receiver off");
  }
}

}  // namespace zelt::tools
