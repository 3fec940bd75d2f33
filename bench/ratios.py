#!/usr/bin/env python3
"""Runs karvellon-bench with repetitions and prints each benchmark's median as a ratio to the
best of BM_MemsetScreen's repetitions in the same run: per pass, per pixel for the drawing
benchmarks, and for BM_RunToOverflowStop against as many fills as the run has tour steps.

usage: bench/ratios.py [BENCH_BINARY] [--repetitions N] [BENCHMARK OPTIONS...] [-- MORE...]

The plain fill is the quickest thing the machine does with the screen, so its best repetition
is the steadiest yardstick on a shared machine; a benchmark's median says what it usually
takes. Options of this script may stand before or after the binary; every other option (such
as --benchmark_filter=Flood) goes to the benchmark.
"""
import argparse
import json
import subprocess
import sys

# Tour steps of the run to the overflow stop: the counter passes 2,147,483,647 at this one.
OVERFLOW_STEPS = 2_147_484
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
REFERENCE = "BM_MemsetScreen"


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/release/bin/karvellon-bench")
    parser.add_argument("--repetitions", type=int, default=5)
    if "--" in argv:
        cut = argv.index("--")
        argv, after = argv[:cut], argv[cut + 1:]
    else:
        after = []
    args, extra = parser.parse_known_args(argv)
    if args.repetitions < 1:
        parser.error("--repetitions must be at least 1")
    return args, extra + after


def main():
    args, extra = parse(sys.argv[1:])
    command = [args.binary, f"--benchmark_repetitions={args.repetitions}",
               "--benchmark_format=json", *extra]
    run = subprocess.run(command, stdout=subprocess.PIPE, check=True, text=True)
    report = json.loads(run.stdout)

    medians = {}
    fills = []
    for entry in report["benchmarks"]:
        name = entry["run_name"].split("/")[0]
        seconds = entry["real_time"] * UNIT_SECONDS[entry["time_unit"]]
        if entry.get("run_type") == "iteration" and name == REFERENCE:
            fills.append((seconds, entry.get("items_per_second")))
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") == "median":
            medians[name] = (seconds, entry.get("items_per_second"))
        if args.repetitions == 1 and entry.get("run_type") == "iteration":
            medians[name] = (seconds, entry.get("items_per_second"))
    if not fills:
        sys.exit(f"ratios.py: {REFERENCE} did not run; it is the reference")
    fill, fill_rate = min(fills)

    print(f"{'benchmark':<28}{'median':>14}{'x fill':>12}{'x fill/pixel':>14}")
    for name, (seconds, rate) in medians.items():
        per_pass = seconds / fill
        if name == "BM_RunToOverflowStop":
            per_pass = seconds / (OVERFLOW_STEPS * fill)
        per_pixel = ""
        if rate and (name.startswith("BM_FloodPaint") or name.startswith("BM_FillBox")
                     or name.startswith("BM_DrawLine") or name == REFERENCE):
            per_pixel = f"{fill_rate / rate:.2f}"
        print(f"{name:<28}{seconds * 1e6:>12.2f}us{per_pass:>12.3f}{per_pixel:>14}")
    print(f"(against the best of {len(fills)} fills: {fill * 1e6:.2f}us)")
    if "BM_RunToOverflowStop" in medians:
        print(f"(BM_RunToOverflowStop's 'x fill' is against {OVERFLOW_STEPS:,} fills)")


if __name__ == "__main__":
    main()
