// Decoded instructions by address. An entry keeps the instruction's bytes
// and is used only while the same bytes are there, so code unloaded and
// other code mapped at its address is decoded afresh.
#ifndef ZELT_SIM_DECODE_CACHE_H
#define ZELT_SIM_DECODE_CACHE_H

#include <cstdint>

#include "host/access/decode.h"

namespace zelt::sim::decode_cache {

// decode::at through the cache.
bool at(std::uintptr_t rip, Op &op, const char *&why);
// Drops every entry (code was unloaded).
void clear();

}  // namespace zelt::sim::decode_cache

#endif
