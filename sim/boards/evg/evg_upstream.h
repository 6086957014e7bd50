// What the generator receives from its receivers (their FP inputs' back
// events and back DBus bits). With RXDIS clear, a back event is sent on
// like any other event of the generator (so only while MASTEREN is set):
// Evan records it and every receiver, the sender included, receives it.
// The back DBus bits of all receivers are ORed and drive the DBus bits
// whose source is FWD (evg_dbus.h). With RXDIS set nothing is received.
#ifndef ZELT_SIM_EVG_UPSTREAM_H
#define ZELT_SIM_EVG_UPSTREAM_H

#include <cstdint>

namespace zelt::sim {

class Evg;

class EvgUpstream {
 public:
  explicit EvgUpstream(Evg &evg);

  void event(std::uint8_t code);
  std::uint32_t dbus() const;  // bit b for bus bit b

 private:
  bool receiving() const;
  Evg &evg_;
};

}  // namespace zelt::sim

#endif
