// A user's C++ program on the installed zelt.hpp, on the simulated boards:
// both boards open, 0x7D sent arrives as a value, a missing node throws
// std::system_error, code 300 throws std::invalid_argument, and a moved
// receiver still works.
#include <zelt/zelt.hpp>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

static int failed(const char *what) {
  std::fprintf(stderr, "app.cpp: %s\n", what);
  return 1;
}

int main() {
  zelt::Generator g("/dev/zelt-sim/evg0");
  zelt::Receiver r("/dev/zelt-sim/evr0");
  r.enable(true);
  r.set_fifo_event(0, 0x7D, true);
  r.map_ram_enable(0, true);
  r.enable_fifo(true);
  g.enable(true);
  g.sw_event_enable(true);
  g.send_sw_event(0x7D);
  std::optional<zelt::Event> e = r.next_event(std::chrono::seconds(1));
  if (!e || e->code != 0x7D) return failed("0x7D did not arrive");

  try {
    zelt::Receiver missing("/dev/zelt-sim/evr9");
    return failed("a missing node opened");
  } catch (const std::system_error &x) {
    std::printf("%s\n", x.what());
  }
  try {
    r.set_fifo_event(0, 300, true);
    return failed("code 300 was taken");
  } catch (const std::invalid_argument &x) {
    std::printf("%s\n", x.what());
  }

  zelt::Receiver moved(std::move(r));
  g.send_sw_event(0x7D);
  e = moved.next_event(std::chrono::seconds(1));
  if (!e || e->code != 0x7D) return failed("the moved receiver lost the event");
  std::printf("0x%X\n", e->code);
  return 0;
}
