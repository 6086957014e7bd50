// The generator's eight DBus bits. The 4-bit field of bus bit b in DBusMap
// selects its source: OFF keeps it low, EXT is high while a universal input
// mapped onto bit b is high, MXC follows the state of MXC counter b, FWD
// the back DBus bit b from the receivers; the values 4..15 keep it low.
// The levels are worked out when asked for (simulation API).
#ifndef ZELT_SIM_EVG_DBUS_H
#define ZELT_SIM_EVG_DBUS_H

#include <cstdint>

#include "egbits.h"

namespace zelt::sim {

class Evg;

class EvgDbus {
 public:
  static constexpr int BITS = EVG_DBUS_BITS;

  explicit EvgDbus(Evg &evg);

  std::uint32_t source(int b) const;  // EVG_DBUSSOURCE_...
  bool level(int b) const;

 private:
  Evg &evg_;
};

}  // namespace zelt::sim

#endif
