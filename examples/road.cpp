// The road of a request in C++ (zelt.hpp): 0x7D sent from software pulses
// FP output 0 through pulse generator 0, latches the time, and reaches the
// program as a zelt::Event, woken by the receiver's interrupt.
//
//   LD_PRELOAD=build/sim/libzelt-sim.so build/examples/road-cpp [EVG_NODE EVR_NODE]
#include <zelt/zelt.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr int kCode = 0x7D;
constexpr int kEvents = 3;

int road(const std::string &evg_node, const std::string &evr_node) {
  using zelt::bits::EvrIrqEnable;
  erapiDebug = 0;  // no read-back line from set_pulse_params
  zelt::Generator g(evg_node);
  zelt::Receiver r(evr_node);

  g.enable(true);
  g.sw_event_enable(true);
  r.enable(true);
  r.map_ram_enable(0, true);
  r.clear_fifo();
  r.enable_fifo(true);
  // Pulse generator 0: 100 ticks after the event, 200 ticks wide, on FP output 0.
  r.set_pulse_params(0, 1, 100, 200);
  r.set_pulse_properties(0, false, false, false, true, true);
  r.set_pulse_map(0, kCode, 0);
  r.set_fp_out_map(0, 0);
  r.set_fifo_event(0, kCode, true);
  r.set_latch_event(0, kCode, true);
  // The interrupt wakes next_event() as each event is saved.
  r.irq_enable(EvrIrqEnable::IRQEN | EvrIrqEnable::EVENT);
  r.irq_assign_handler();

  int seen = 0;
  for (int i = 0; i < kEvents; ++i) {
    g.send_sw_event(kCode);
    if (auto e = r.next_event(std::chrono::seconds(1))) {
      std::printf("event 0x%02X  seconds %u  timestamp %u\n", e->code, e->seconds, e->timestamp);
      seen += e->code == kCode;
    }
  }
  std::printf("latched: seconds %u  timestamp %u\n", r.get_seconds_latch(),
              r.get_timestamp_latch());
  std::printf("%d of %d events arrived\n", seen, kEvents);
  return seen == kEvents ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf(
        "Usage: %s [EVG_NODE EVR_NODE]\nSends 0x7D %d times and shows each event as the "
        "receiver saved it.\n",
        argv[0], kEvents);
    return 0;
  }
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "Usage: %s [EVG_NODE EVR_NODE]\n", argv[0]);
    return 2;
  }
  try {
    return road(argc == 3 ? argv[1] : "/dev/zelt-sim/evg0",
                argc == 3 ? argv[2] : "/dev/zelt-sim/evr0");
  } catch (const std::exception &e) {  // zelt::OpenError says why a node did not open
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
