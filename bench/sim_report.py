#!/usr/bin/env python3
"""The simulated boards' speed as ratios to the machine's fault round trip.

usage: sim_report.py BENCH_SIM.json

BENCH_SIM.json  what bench_sim --benchmark_format=json printed (one run, every
                row once per repetition, the rows in turn)

Prints each benchmark's items per second (the median of its repetitions) and
its ratio to FaultRoundTripFloor: the median over the repetitions of the
ratio within each repetition, so that a machine that is busier for a while
moves both sides of a ratio alike. Beside them the targets of the patched
rows and of the rows compared with a counterpart (a share of its items per
second). Time ratios inform: a missed target is shown, and the exit status
stays 0 (instruction counts, in the operation benchmarks, are what gates).
"""
import json
import statistics
import sys

FLOOR = "FaultRoundTripFloor"
TARGETS = {"TrappedRead": 10.0, "TrappedWrite": 10.0, "EventsToFifo": 1.0}
# name: (counterpart, least share of its items per second)
# (a waveform may slow the events by a fifth at most: 1 / 1.2 of their rate)
SHARES = {"SharedTrappedRead": ("TrappedRead", 0.5), "SharedEventsToFifo": ("EventsToFifo", 0.5),
          "EventsToFifoVcd": ("EventsToFifo", 1 / 1.2)}


def rates_by_row(data):
    """{row: [items per second, one per repetition, in order]}."""
    rates = {}
    for b in data["benchmarks"]:
        if "items_per_second" in b and b.get("run_type", "iteration") == "iteration":
            rates.setdefault(b["name"].split("/")[0], []).append(b["items_per_second"])
    return rates


def median_ratio(a, b):
    return statistics.median(x / y for x, y in zip(a, b))


def main(path):
    with open(path) as f:
        rates = rates_by_row(json.load(f))
    floor = rates[FLOOR]
    reps = min(len(r) for r in rates.values())
    print(f"Medians of {reps} repetitions, the rows measured in turn in each.")
    print()
    print("| Benchmark | Items/s | x floor | Target | |")
    print("|---|---:|---:|---:|:---:|")
    missed = []
    for name, rate in rates.items():
        ratio = median_ratio(rate, floor)
        shown, met = "", None
        if name in TARGETS:
            shown, met = f">= {TARGETS[name]:g} x floor", ratio >= TARGETS[name]
        elif name in SHARES:
            other, share = SHARES[name]
            got = median_ratio(rate, rates[other])
            shown, met = f">= {share:g} x {other} ({got:.2f})", got >= share
        verdict = "" if met is None else ("ok" if met else "MISSED")
        if verdict == "MISSED":
            missed.append(name)
        print(f"| `{name}` | {statistics.median(rate):,.0f} | {ratio:.2f} | {shown} | {verdict} |")
    print()
    if missed:
        print(f"Time targets missed in this run (they inform, they do not gate): {', '.join(missed)}")
    else:
        print("All simulator time targets met in this run.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
