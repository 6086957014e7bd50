// The timing link beyond this system's boards: receivers on other hosts
// that take this generator's events, or a generator on another host whose
// events these receivers take. The host attaches it (host/link/); without
// one the boards are alone on their link.
#ifndef ZELT_SIM_REMOTE_LINK_H
#define ZELT_SIM_REMOTE_LINK_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim {

class RemoteLink {
 public:
  virtual ~RemoteLink() = default;

  // The link carried an event or a data buffer at this tick.
  virtual void sent(std::uint8_t) {}
  virtual void sent_dbuf(const std::uint8_t *, std::size_t) {}

  // The generator is another host's: back events go to it.
  virtual bool remote() const { return false; }
  virtual void back_event(std::uint8_t) {}
  // The back DBus bits that receivers on other hosts drive.
  virtual std::uint8_t back_dbus() const { return 0; }
};

}  // namespace zelt::sim

#endif
