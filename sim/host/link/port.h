// The boards' end of a link to other hosts, over the link's state in the
// system's memory. On a serving system it observes what the generator puts
// on its link (events, data buffers) and queues it for the link's thread;
// on a receiving system it holds what arrived until its tick (one timer
// delivers each item at its due tick), bounds how far board time may run
// (the generator's time heard plus the delay: no event can still arrive
// for a tick before that), and sends the receivers' back events upstream.
#ifndef ZELT_SIM_LINK_PORT_H
#define ZELT_SIM_LINK_PORT_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "boards/clock.h"
#include "boards/observer.h"
#include "boards/remote_link.h"
#include "host/link/state.h"

namespace zelt::sim {
class HostedSystem;
}

namespace zelt::sim::link {

class Port : public RemoteLink {
 public:
  static constexpr int TIMERS = 1;
  static constexpr std::uint64_t UNBOUNDED = ~std::uint64_t{0};

  Port(HostedSystem &sys, State &state);

  // The generator sent an event or a data buffer at this tick.
  void sent(std::uint8_t code) override;
  void sent_dbuf(const std::uint8_t *data, std::size_t size) override;

  // The generator is another host's: evg0 does not open, back events go upstream.
  bool remote() const override { return state.remote != 0; }
  void back_event(std::uint8_t code) override;
  // Says on standard error that the generator is remote, and where it is.
  void say_remote() const;
  // The back DBus bits the remote systems drive (a serving system).
  std::uint8_t back_dbus() const override { return state.back_dbus; }
  // A serving system: the generator's DBus levels on the link now, when
  // they differ from those it last put there.
  void put_dbus();
  // What of the boards' changes the link follows, as an observer beside the
  // recorder and the view: what may change the DBus levels (a map, an
  // input, an MXC counter, whose own toggles the link's thread samples)
  // puts them on the link at the tick it happened.
  class Watch final : public Observer {
   public:
    explicit Watch(Port &p) : port_(p) {}
    void dbus() override { port_.put_dbus(); }
    void input(const Board &, char, int, bool) override { port_.put_dbus(); }
    void mxc(int) override { port_.put_dbus(); }

   private:
    Port &port_;
  };
  Watch watch{*this};
  // The last tick board time may reach.
  std::uint64_t bound() const;

  // For the link's thread, with the model lock held. An item that arrived,
  // due at item.tick (data: a data buffer's bytes); false when there is no
  // room for it.
  bool arrive(Item item, const std::uint8_t *data = nullptr);
  // A serving system: a remote system's back DBus bits, `was` until now,
  // are `bits` from tick `due` on (from now, when it has passed).
  void back_dbus_due(std::uint8_t was, std::uint8_t bits, std::uint64_t due);
  // Up to `max` items waiting to go out, oldest first, each with its
  // buffer's bytes (null but for DBUF); taken out.
  std::size_t take(std::size_t max,
                   const std::function<void(const Item &, const std::uint8_t *)> &f);
  bool waiting() const { return state.out.head != state.out.tail; }

  // After a process died holding the model lock: the queues within their
  // bounds, a buffer slot held only by a buffer on its way.
  void repair();

  State &state;

 private:
  bool push_out(Item item, const std::uint8_t *data);
  void deliver();  // every item due now
  void back_dbus_changed(std::uint8_t was, std::uint8_t bits);
  HostedSystem &sys_;
  Timer timer_;
};

}  // namespace zelt::sim::link

#endif
