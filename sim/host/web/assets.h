// The page's files, built into the HTTP side (the CMake step writes
// assets.cpp from web/ and the charting library's files): the view needs
// no install folder and no network.
#ifndef ZELT_SIM_WEB_ASSETS_H
#define ZELT_SIM_WEB_ASSETS_H

#include <cstddef>

namespace zelt::sim::web {

struct Asset {
  const char *path;  // as requested: "/", "/app.js", ...
  const char *type;  // its Content-Type
  const unsigned char *data;
  std::size_t size;
};

extern const Asset ASSETS[];
extern const std::size_t ASSET_COUNT;

}  // namespace zelt::sim::web

#endif
