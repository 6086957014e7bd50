// The web view's reading of a shared system: the overview, the boards'
// pages and the waveform strip's edges, as JSON, read from the system's
// memory under the model lock without any board's side effects (the FIFO's
// fill from its queue, never by reading FIFOEvent), so that the view
// changes no board. Rates are events per second of board time over the
// last second or more of wall time.
#ifndef ZELT_SIM_WEB_SOURCE_H
#define ZELT_SIM_WEB_SOURCE_H

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/web/edges.h"
#include "host/web/host.h"

namespace zelt::sim {

class System;

namespace web {

class SystemSource : public Source {
 public:
  // name: the system, whose server answers status requests (for the
  // processes attached).
  SystemSource(System &sys, const std::string &name);
  ~SystemSource() override;

  std::string status() override;
  std::string board(const std::string &name) override;
  std::string edges(std::uint64_t &cursor) override;
  void watch(bool on) override;

 private:
  // Event counts at one moment: per board (generator first), in all and
  // per code.
  struct Counts {
    std::uint64_t wall_ns = 0, tick = 0;
    std::vector<std::uint64_t> total;
    std::vector<std::array<std::uint64_t, CODES>> codes;
  };
  Counts count() const;  // with the model lock held
  // The counts of about a second ago, kept from earlier calls.
  Counts earlier(const Counts &now);

  System &sys_;
  std::string name_;
  std::mutex mutex_;  // the history, between the HTTP side's threads
  std::deque<Counts> history_;
};

}  // namespace web
}  // namespace zelt::sim

#endif
