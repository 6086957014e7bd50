#!/usr/bin/env python3
"""Pairs each operation's library and baseline figures and checks the targets.

usage: report.py TIMES.json CALLGRIND.out CALLS.txt

TIMES.json     Google Benchmark JSON of one run: every operation's library and
               baseline loops, once per repetition, as adjacent pairs
CALLGRIND.out  callgrind profile of zelt-count-ops
CALLS.txt      what zelt-count-ops printed: "<operation> <calls>" per line

Prints one table row per operation: time per call through the library and
the baseline (each the median of its side of the pairs), their ratio, and
instructions per call of both from callgrind. The instruction counts are
exact and gate: exits 1 when an operation's count misses its target. The
time ratio is as steady as the machine and informs: a miss is shown, not
failed.
"""
import json
import re
import statistics
import sys

TIME_LIMIT = 1.10  # library/baseline, medians of one run
INSTR_LIMIT = 1.10  # library instructions per call over the baseline's
BASELINE_PREFIX = "baseline_"
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(path):
    """{(operation, 'library'|'baseline'): (median ns per run, calls per run)}."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        op, side = b["name"].split("/")
        runs.setdefault((op, side), []).append(
            (b["cpu_time"] * NS_PER_UNIT[b["time_unit"]], b["calls"]))
    out = {key: (statistics.median(ns for ns, _ in r), r[0][1]) for key, r in runs.items()}
    return data["context"], {len(r) for r in runs.values()}, out


def inclusive_costs(path):
    """{function name: (calls, inclusive Ir)} summed over every call site."""
    names, calls, cost = {}, {}, {}
    callee, pending = None, None
    with open(path) as f:
        for line in f:
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                if line.startswith("cfn="):
                    callee = names[m.group(1)]
                continue
            if line.startswith("calls="):
                pending = int(line.split()[0][len("calls="):])
                continue
            if pending is not None:
                ir = int(line.split()[1])
                calls[callee] = calls.get(callee, 0) + pending
                cost[callee] = cost.get(callee, 0) + ir
                pending = None
    return {fn: (calls[fn], cost[fn]) for fn in calls}


def main(times_path, callgrind_path, calls_path):
    context, reps, times = medians(times_path)
    costs = inclusive_costs(callgrind_path)
    with open(calls_path) as f:
        expected_calls = {op: int(n) for op, n in (l.split() for l in f if l.strip())}

    rows, failures = [], []
    for op, made in expected_calls.items():
        lib_ns, per_run = times[(op, "library")]
        base_ns, _ = times[(op, "baseline")]
        ratio = lib_ns / base_ns
        instr = []
        for fn in (op, BASELINE_PREFIX + op):
            n, ir = costs[fn]
            if n != made:
                sys.exit(f"{fn}: callgrind saw {n} calls, the driver made {made}")
            instr.append(ir / n)
        iratio = instr[0] / instr[1]
        if iratio > INSTR_LIMIT:
            failures.append(op)
            verdict = "MISSED"
        else:
            verdict = "ok" if ratio <= TIME_LIMIT else "ok (slow this run)"
        rows.append((op, lib_ns / per_run, base_ns / per_run, ratio, instr[0], instr[1], iratio,
                     verdict))

    print(f"{context.get('date', '')}, {context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz, run on one; times are medians of "
          f"{'/'.join(map(str, sorted(reps)))} library-baseline pairs in this run.")
    print()
    head = ("Operation", "Library ns/call", "Baseline ns/call", "Ratio", "Library instr/call",
            "Baseline instr/call", "Instr ratio", "Target")
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join(["---"] + ["---:"] * 6 + [":---:"]) + "|")
    for op, lt, bt, r, li, bi, ir, verdict in rows:
        print(f"| `{op}` | {lt:.2f} | {bt:.2f} | {r:.3f} | {li:.1f} | {bi:.1f} | {ir:.3f} | {verdict} |")
    print()
    slow = [r[0] for r in rows if r[3] > TIME_LIMIT]
    if slow:
        print(f"Time ratio above {TIME_LIMIT} in this run (informs, does not gate): "
              f"{', '.join(slow)}")
    if failures:
        print(f"Instruction targets missed (<= {INSTR_LIMIT} x baseline): {', '.join(failures)}")
        return 1
    print(f"All {len(rows)} operations within the instruction target (<= {INSTR_LIMIT} x "
          f"baseline).")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
