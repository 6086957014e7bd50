// A shared system's web view, as its server starts and stops it: the
// system's state (SystemSource) served over HTTP by libzelt-sim-web.so,
// which is loaded from the folder zelt/ beside this library only when a
// view is asked for.
#ifndef ZELT_SIM_WEB_VIEW_H
#define ZELT_SIM_WEB_VIEW_H

#include <memory>
#include <string>

#include "zelt_sim.h"

namespace zelt::sim {

class System;

namespace web {

class Server;
class SystemSource;

class View {
 public:
  View();
  ~View();
  View(const View &) = delete;
  View &operator=(const View &) = delete;

  // Starts serving system `name` where o.web says (nothing when it is
  // empty); false with why when the address is refused or cannot be bound.
  bool start(System &sys, const std::string &name, const shared::Options &o, std::string &why);
  // Stops serving; returns once no request runs.
  void stop();

 private:
  std::unique_ptr<SystemSource> source_;
  std::unique_ptr<Server> server_;
  void *library_ = nullptr;
};

}  // namespace web
}  // namespace zelt::sim

#endif
