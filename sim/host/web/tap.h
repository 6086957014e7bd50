// The boards' side of the web view: an observer of the boards that counts
// events and keeps the last edges. Each hook costs one test while no view
// runs.
#ifndef ZELT_SIM_WEB_TAP_H
#define ZELT_SIM_WEB_TAP_H

#include <cstdint>

#include "boards/observer.h"
#include "host/web/edges.h"

namespace zelt::sim {

class System;
class Evr;

namespace web {

class Tap final : public Observer {
 public:
  Tap(System &sys, State &state) : sys_(sys), s_(state) {}
  Tap(const Tap &) = delete;
  Tap &operator=(const Tap &) = delete;

  void sent(std::uint8_t code) override {
    if (s_.counting) count_sent(code);
  }
  void arrived(const Evr &evr, std::uint8_t code) override {
    if (s_.counting) count_arrived(evr, code);
  }
  void pulse(const Evr &evr, int n) override {
    if (s_.watching) pulse_changed(evr, n);
  }
  void irq(const Evr &evr) override {
    if (s_.watching) irq_changed(evr);
  }

 private:
  void count_sent(std::uint8_t code);
  void count_arrived(const Evr &evr, std::uint8_t code);
  void pulse_changed(const Evr &evr, int n);
  void irq_changed(const Evr &evr);
  void keep(int board, EdgeKind kind, int n, int level);

  System &sys_;
  State &s_;
};

}  // namespace web
}  // namespace zelt::sim

#endif
