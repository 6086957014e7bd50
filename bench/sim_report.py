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
stays 0 (instruction counts, in the operation benchmarks, are what gates);
a row that failed (events lost, a process that did not report) prints its
error and makes the status 1. Repetitions in which a row failed are left
out of its medians.
"""
import json
import statistics
import sys

FLOOR = "FaultRoundTripFloor"
TARGETS = {"TrappedRead": 100.0, "TrappedWrite": 10.0, "EventsToFifo": 15.0}
# name: (counterpart, least share of its items per second)
# (a waveform may slow the events by a fifth at most: 1 / 1.2 of their rate;
# the rows of 8 processes count the items of all of them; an advance on a
# shared system may take 10 times as long as on boards of this process; a
# read with the wall clock costs at most twice one in manual time)
SHARES = {"SharedTrappedRead": ("TrappedRead", 0.5), "SharedWallClockRead": ("SharedTrappedRead", 0.5),
          "SharedEventsToFifo": ("EventsToFifo", 0.5),
          "EventsToFifoVcd": ("EventsToFifo", 1 / 1.2),
          "SharedScaling8": ("PrivateScaling8", 0.5), "SharedSameBoard8": ("SameBoard1", 2.0),
          "SharedEvents8": ("PrivateEvents8", 0.3), "SharedAdvance": ("PrivateAdvance", 0.1)}


def rates_by_row(data):
    """{row: [items per second, one per repetition, in order; None where it failed]}."""
    rates = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        if b.get("error_occurred"):
            print(f"{b['name']}: {b.get('error_message', 'failed')}", file=sys.stderr)
            rate = None
        elif "items_per_second" in b:
            rate = b["items_per_second"]
        else:
            continue
        rates.setdefault(b["name"].split("/")[0], []).append(rate)
    return rates


def median(values):
    """The median of what did not fail, None when everything did."""
    kept = [v for v in values if v is not None]
    return statistics.median(kept) if kept else None


def median_ratio(a, b):
    """The median of a / b within each repetition (of those where neither failed)."""
    return median([x / y if x is not None and y is not None else None for x, y in zip(a, b)])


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
    failed = [name for name, rate in rates.items() if median(rate) is None]
    faulty = [name for name, rate in rates.items() if None in rate]
    for name, rate in rates.items():
        if name in failed:
            print(f"| `{name}` | failed | | | |")
            continue
        ratio = median_ratio(rate, floor)
        shown, met = "", None
        if name in TARGETS:
            shown, met = f">= {TARGETS[name]:g} x floor", ratio >= TARGETS[name]
        elif name in SHARES and SHARES[name][0] in rates:
            other, share = SHARES[name]
            got = median_ratio(rate, rates[other])
            if got is not None:
                shown, met = f">= {share:g} x {other} ({got:.3g})", got >= share
        verdict = "" if met is None else ("ok" if met else "MISSED")
        if verdict == "MISSED":
            missed.append(name)
        shown_ratio = "" if ratio is None else f"{ratio:.2f}"
        print(f"| `{name}` | {median(rate):,.0f} | {shown_ratio} | {shown} | {verdict} |")
    print()
    if faulty:
        print(f"Rows that failed (their errors above): {', '.join(faulty)}")
    if missed:
        print(f"Time targets missed in this run (they inform, they do not gate): {', '.join(missed)}")
    elif not faulty:
        print("All simulator time targets met in this run.")
    return 1 if faulty else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
