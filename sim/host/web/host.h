// Between the shared system's server and the HTTP side of its web view.
// The HTTP side lives in a library of its own (libzelt-sim-web.so), loaded
// by the server only when a view is asked for, so that the programs that
// preload the simulator never load an HTTP stack. The server hands it a
// Source of the system's state, as JSON; the HTTP side only serves it.
#ifndef ZELT_SIM_WEB_HOST_H
#define ZELT_SIM_WEB_HOST_H

#include <cstdint>
#include <string>

namespace zelt::sim::web {

class Source {
 public:
  virtual ~Source() = default;
  // The overview of every board (GET /api/status).
  virtual std::string status() = 0;
  // One board's page; "" when there is no such board.
  virtual std::string board(const std::string &name) = 0;
  // The edges kept since cursor and every line's level now; moves cursor
  // on. A cursor of FROM_NOW starts a stream: no edges, the levels.
  static constexpr std::uint64_t FROM_NOW = ~std::uint64_t{0};
  virtual std::string edges(std::uint64_t &cursor) = 0;
  // A page starts or stops watching the waveform strip.
  virtual void watch(bool on) = 0;
};

class Server {
 public:
  virtual ~Server() = default;  // stops serving; returns once no request runs
};

// The HTTP side's one entry: serves source on address:port (numeric) until
// the Server is deleted; null with why when it cannot bind.
using ServeFn = Server *(Source &source, const std::string &address, int port, std::string &why);
constexpr const char *SERVE_SYMBOL = "zelt_sim_web_serve";
constexpr const char *LIBRARY = "zelt/libzelt-sim-web.so";  // beside libzelt-sim.so

}  // namespace zelt::sim::web

#endif
