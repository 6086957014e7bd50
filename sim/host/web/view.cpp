/*
 * Starts the web view on request and takes it down again. The address is checked first, then the
 * HTTP library is loaded, and its entry is handed a source of the system's state.
 */
#include "host/web/view.h"

#include <dlfcn.h>

#include "host/web/address.h"
#include "host/web/host.h"
#include "host/web/source.h"

namespace zelt::sim::web {

namespace {

// The HTTP side, from the folder this library was loaded from.
std::string library_path() {
  // Looks up this function's own address, so /a/libzelt-sim.so leads to
  // /a/zelt/libzelt-sim-web.so.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&library_path), &info) == 0 || !info.dli_fname) return "";
  const std::string self = info.dli_fname;
  const std::size_t slash = self.rfind('/');
  return (slash == std::string::npos ? "" : self.substr(0, slash + 1)) + LIBRARY;
}

}  // namespace

View::View() = default;

View::~View() { stop(); }

bool View::start(System &sys, const std::string &name, const shared::Options &o, std::string &why) {
  // No view asked for counts as success.
  if (o.web.empty()) return true;
  Address where;
  if (!parse_address(o.web, o.web_public, where, why)) return false;
  const std::string path = library_path();
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ServeFn *serve = library_ ? reinterpret_cast<ServeFn *>(dlsym(library_, SERVE_SYMBOL)) : nullptr;
  if (!serve) {
    const char *error = dlerror();
    why = "the web view: " + std::string(error ? error : path + " has no " + SERVE_SYMBOL);
    return false;
  }
  source_ = std::make_unique<SystemSource>(sys, name);
  // The server keeps a reference to the source, so the source must exist before it and outlive it.
  server_.reset(serve(*source_, where.host, where.port, why));
  if (server_) return true;
  source_.reset();
  return false;
}

void View::stop() {
  // Deleting the server first ends its requests, which still use the source.
  server_.reset();
  source_.reset();
  // The library stays loaded: threads it started may still be leaving it.
}

}  // namespace zelt::sim::web
