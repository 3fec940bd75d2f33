#!/usr/bin/env python3
"""Runs karvellon-bench with repetitions and prints each benchmark's median as a ratio to
BM_MemsetScreen's median in the same run: per pass, per pixel for the drawing benchmarks, and
for BM_RunToOverflowStop against as many fills as the run has tour steps.

usage: bench/ratios.py [BENCH_BINARY] [--repetitions N] [-- EXTRA BENCHMARK ARGS...]
"""
import argparse
import json
import subprocess
import sys

# Tour steps of the run to the overflow stop: the counter passes 2,147,483,647 at this one.
OVERFLOW_STEPS = 2_147_484
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/release/bin/karvellon-bench")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("extra", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    extra = [a for a in args.extra if a != "--"]
    command = [args.binary, f"--benchmark_repetitions={args.repetitions}",
               "--benchmark_report_aggregates_only=true", "--benchmark_format=json", *extra]
    run = subprocess.run(command, stdout=subprocess.PIPE, check=True, text=True)
    report = json.loads(run.stdout)

    medians = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        seconds = entry["real_time"] * UNIT_SECONDS[entry["time_unit"]]
        medians[entry["run_name"].split("/")[0]] = (seconds, entry.get("items_per_second"))
    if "BM_MemsetScreen" not in medians:
        sys.exit("ratios.py: BM_MemsetScreen did not run; it is the reference")
    fill, fill_rate = medians["BM_MemsetScreen"]

    print(f"{'benchmark':<28}{'median':>14}{'x fill':>12}{'x fill/pixel':>14}")
    for name, (seconds, rate) in medians.items():
        per_pass = seconds / fill
        if name == "BM_RunToOverflowStop":
            per_pass = seconds / (OVERFLOW_STEPS * fill)
        per_pixel = ""
        if rate and (name.startswith("BM_FloodPaint") or name.startswith("BM_FillBox")
                     or name.startswith("BM_DrawLine") or name == "BM_MemsetScreen"):
            per_pixel = f"{fill_rate / rate:.2f}"
        print(f"{name:<28}{seconds * 1e6:>12.2f}us{per_pass:>12.3f}{per_pixel:>14}")
    if "BM_RunToOverflowStop" in medians:
        print(f"(BM_RunToOverflowStop's 'x fill' is against {OVERFLOW_STEPS:,} fills)")


if __name__ == "__main__":
    main()
