// What every simulated board has: its name, its register window, the system
// it belongs to, and the levels of the inputs the simulation API drives.
#ifndef ZELT_SIM_BOARD_H
#define ZELT_SIM_BOARD_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boards/regfile.h"
#include "boards/register_map.h"

namespace zelt::sim {

class System;

// Input levels in the system's memory: bit n of a group's word for input n
// of the FP ('F'), universal ('U') and TB ('T') groups.
struct BoardInputs {
  static constexpr int GROUPS = 3;
  static constexpr int PER_GROUP = 64;
  std::uint64_t levels[GROUPS];
};

class Board {
 public:
  // id: 0 for the generator, n + 1 for receiver n (the trace numbering);
  // map: every register of the window, declared before any part adds
  // behaviour.
  Board(System &sys, int id, std::uint8_t *window, std::size_t size, BoardInputs &inputs,
        RegisterMap map);
  virtual ~Board() = default;
  Board(const Board &) = delete;
  Board &operator=(const Board &) = delete;

  int id() const { return id_; }
  const std::string &name() const { return name_; }
  std::size_t window() const { return regs.size(); }

  // Every register and part at its power-on state; once, when the system is
  // made (a process that attaches to a running system finds it as it is).
  virtual void power_on() { regs.power_on(); }

  // The board sets flags in its IrqFlag, as hardware does.
  virtual void raise_flags(std::uint32_t bits) = 0;
  // The board asks for an interrupt (only receivers deliver them).
  virtual bool interrupt_request() const { return false; }

  // Inputs: a level per (group, n), driven from outside; parts that react
  // to an input register a hook for its group.
  using InputHook = std::function<void(int n, bool level)>;
  static bool input_exists(char group, int n);
  void on_input(char group, InputHook hook);
  void set_input(char group, int n, bool level);  // an input that exists
  bool input(char group, int n) const;

  System &sys;
  RegisterFile regs;

 private:
  int id_;
  std::string name_;
  BoardInputs &inputs_;
  std::array<std::vector<InputHook>, BoardInputs::GROUPS> input_hooks_;  // by group index
};

}  // namespace zelt::sim

#endif
