#!/usr/bin/env python3
"""How the simulated boards scale with processes: shared system against boards of each process.

usage: scaling.py [BUILD_DIR [COUNTS]]

BUILD_DIR  the build directory (default build) whose bench/bench_sim runs
COUNTS     process counts separated by commas (default 1,2,4,8,16)

Runs bench_sim's rows of several processes once for every count, all rows
in turn in each repetition (ZELT_BENCH_REPETITIONS, default 3), and prints
a Markdown table: the reads and events per second of all the processes
together, on boards of each process (Private) and on one shared system
(Shared), and the median over the repetitions of shared / private.
"""
import json
import os
import subprocess
import sys

from sim_report import median, median_ratio, rates_by_row

FILTER = "^(Private|Shared)(Scaling|Events)[0-9]+/"


def shown(value, form):
    return "failed" if value is None else format(value, form)


def main(build, counts):
    env = dict(os.environ, ZELT_BENCH_PROCESSES=counts)
    env.setdefault("ZELT_BENCH_REPETITIONS", "3")
    run = subprocess.run([os.path.join(build, "bench", "bench_sim"), f"--benchmark_filter={FILTER}",
                          "--benchmark_format=json"], env=env, stdout=subprocess.PIPE, check=True)
    rates = rates_by_row(json.loads(run.stdout))
    reps = min(len(r) for r in rates.values())
    print(f"Medians of {reps} repetitions, the rows measured in turn in each.")
    print()
    print("| Processes | Private reads/s | Shared reads/s | Shared ÷ private "
          "| Private events/s | Shared events/s | Shared ÷ private |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n in counts.split(","):
        cells = []
        for work in ("Scaling", "Events"):
            private, shared = rates[f"Private{work}{n}"], rates[f"Shared{work}{n}"]
            cells += [shown(median(private), ",.0f"), shown(median(shared), ",.0f"),
                      shown(median_ratio(shared, private), ".3f")]
        print(f"| {n} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build",
                  sys.argv[2] if len(sys.argv) > 2 else "1,2,4,8,16"))
