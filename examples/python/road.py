#!/usr/bin/env python3
"""road: the road of a request, from Python. The receiver pulses FP output 0
and latches the time whenever event code 0x7D arrives; the generator sends
0x7D from software a few times; the receiver's interrupt wakes the program,
which prints each event with the pulse output's state and the latched time.

    LD_PRELOAD=/usr/lib/libzelt-sim.so python3 road.py    (simulated boards)
    python3 road.py EVG_NODE EVR_NODE                      (real boards)
"""

import argparse
import sys

import zelt
from zelt.bits import EvrIrqEnable

CODE = 0x7D
EVENTS = 5
PULSE = 0  # pulse generator 0 drives FP output 0
WIDTH = 12_500_000  # 100 ms of the 125 MHz event clock


def setup(g: zelt.Generator, r: zelt.Receiver) -> None:
    g.enable(True)
    g.sw_event_enable(True)

    r.enable(True)
    r.map_ram_enable(0, True)
    r.clear_fifo()
    r.enable_fifo(True)
    r.set_fifo_event(0, CODE, True)
    r.set_latch_event(0, CODE, True)
    r.set_pulse_params(PULSE, 1, 0, WIDTH)
    r.set_pulse_properties(PULSE, polarity=False, map_trigger_ena=True, enable=True)
    r.set_pulse_map(0, CODE, trig=PULSE)
    r.set_fp_out_map(0, PULSE)

    # The FIFO's EVENT interrupt, armed: events() now sleeps until SIGIO.
    r.irq_enable(EvrIrqEnable.IRQEN | EvrIrqEnable.EVENT)
    r.irq_assign_handler()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("evg", nargs="?", default="/dev/zelt-sim/evg0")
    parser.add_argument("evr", nargs="?", default="/dev/zelt-sim/evr0")
    args = parser.parse_args()
    zelt.erapi_debug.value = 0

    received = 0
    with zelt.Generator(args.evg) as g, zelt.Receiver(args.evr) as r:
        setup(g, r)
        events = r.events(timeout=1.0)
        for _ in range(EVENTS):
            g.send_sw_event(CODE)
            event = next(events, None)
            if event is None:
                print(f"road: event {received + 1} did not arrive", file=sys.stderr)
                break
            received += 1
            print(f"Event 0x{event.code:02x}  seconds {event.seconds}  "
                  f"timestamp {event.timestamp}")
            r.dump_pulses(1)  # the pulse is still high: Output 1
            print(f"Latch  seconds {r.get_seconds_latch()}  "
                  f"timestamp {r.get_timestamp_latch()}")
    print(f"{received} of {EVENTS} events received")
    return 0 if received == EVENTS else 1


if __name__ == "__main__":
    sys.exit(main())
