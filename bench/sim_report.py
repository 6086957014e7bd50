#!/usr/bin/env python3
"""The simulated boards' speed as ratios to the machine's fault round trip.

usage: sim_report.py BENCH_SIM.json

BENCH_SIM.json  what bench_sim --benchmark_format=json printed (one run)

Prints each benchmark's items per second and its ratio to
FaultRoundTripFloor of the same run, with the targets of the patched rows
and of the shared system's rows (a share of their counterparts on boards of
one process). Exits 1 when a target is missed.
"""
import json
import sys

FLOOR = "FaultRoundTripFloor"
TARGETS = {"TrappedRead": 10.0, "TrappedWrite": 10.0, "EventsToFifo": 1.0}
# name: (counterpart, least share of its items per second)
# (a waveform may slow the events by a fifth at most: 1 / 1.2 of their rate)
SHARES = {"SharedTrappedRead": ("TrappedRead", 0.5), "SharedEventsToFifo": ("EventsToFifo", 0.5),
          "EventsToFifoVcd": ("EventsToFifo", 1 / 1.2)}


def main(path):
    with open(path) as f:
        data = json.load(f)
    rates = {b["name"].split("/")[0]: b["items_per_second"] for b in data["benchmarks"]
             if "items_per_second" in b}
    floor = rates[FLOOR]
    print("| Benchmark | Items/s | x floor | Target | |")
    print("|---|---:|---:|---:|:---:|")
    missed = []
    for name, rate in rates.items():
        ratio = rate / floor
        shown, met = "", None
        if name in TARGETS:
            shown, met = f">= {TARGETS[name]:g} x floor", ratio >= TARGETS[name]
        elif name in SHARES:
            other, share = SHARES[name]
            got = rate / rates[other]
            shown, met = f">= {share:g} x {other} ({got:.2f})", got >= share
        verdict = "" if met is None else ("ok" if met else "MISSED")
        if verdict == "MISSED":
            missed.append(name)
        print(f"| `{name}` | {rate:,.0f} | {ratio:.2f} | {shown} | {verdict} |")
    print()
    if missed:
        print(f"Targets missed: {', '.join(missed)}")
        return 1
    print("All simulator targets met.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
