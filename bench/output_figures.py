#!/usr/bin/env python3
"""The recorder's pictures against what a user would run on them instead: for the shots of the
default show (board, marker:1, step:24, closing) the bytes and times of ours, `optipng -o7` and
`zopflipng`, and for the show's GIF ours against `gifsicle -O3` of it. Times are medians of
several runs, taken in turns:

- a shot's time is that of a whole recorder run with the shot less that of the same run with
  only a trace (which costs next to nothing);
- the GIF's is that of the whole run with `--gif`, beside the whole run with one shot (board);
- the optimisers' are their own runs on our file.

usage: bench/output_figures.py [--runs N] [--capture BINARY] [--keep DIR]

Needs optipng, zopflipng and gifsicle (Debian: apt-get install optipng zopfli gifsicle). The
machine's load average is printed with the times, which it moves.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SHOTS = [("board", "board"), ("marker:1", "marker-1"), ("step:24", "step-24"),
         ("closing", "closing")]
TOOLS = {"optipng": "optipng", "zopflipng": "zopfli", "gifsicle": "gifsicle"}


def seconds(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def medians(commands, runs, cwd):
    """The median wall seconds of each command, the commands run in turns."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            times[name].append(seconds(command, cwd))
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--capture", default="build/release/bin/karvellon-capture")
    parser.add_argument("--keep", help="leave the files in this folder")
    args = parser.parse_args()
    missing = [package for tool, package in TOOLS.items() if shutil.which(tool) is None]
    if missing:
        print(f"output_figures.py: needs apt-get install {' '.join(sorted(set(missing)))}",
              file=sys.stderr)
        return 2
    capture = os.path.abspath(args.capture)
    if not os.access(capture, os.X_OK):
        print(f"output_figures.py: no {capture} (make release)", file=sys.stderr)
        return 2
    work = args.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    try:
        return report(capture, work, args.runs)
    finally:
        if not args.keep:
            shutil.rmtree(work)


def report(capture, work, runs):
    base = [capture, "--trace", "t.jsonl"]
    commands = {"trace only": base}
    for when, name in SHOTS:
        commands[name] = base + ["--shot", f"{when}={name}.png"]
    commands["one shot"] = [capture, "--shot", "board=one.png"]
    commands["gif"] = [capture, "--gif", "show.gif"]
    for name in [name for _, name in SHOTS]:
        commands[f"optipng {name}"] = ["optipng", "-quiet", "-o7", "-clobber", "-out",
                                       f"{name}.optipng.png", f"{name}.png"]
        commands[f"zopflipng {name}"] = ["zopflipng", "-y", f"{name}.png",
                                         f"{name}.zopflipng.png"]
    commands["gifsicle"] = ["gifsicle", "-O3", "show.gif", "-o", "show.gifsicle.gif"]
    # One run first makes every input the optimisers read.
    for command in commands.values():
        subprocess.run(command, cwd=work, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    load = os.getloadavg()[0]
    t = medians(commands, runs, work)
    size = lambda name: os.path.getsize(os.path.join(work, name))

    print(f"medians of {runs} runs each, load average {load:.1f}")
    print()
    print("| file | ours | ms | optipng -o7 | ms | zopflipng | ms | ours / optipng |")
    print("|---|---|---|---|---|---|---|---|")
    for _, name in SHOTS:
        ours = size(f"{name}.png")
        opt = size(f"{name}.optipng.png")
        zop = size(f"{name}.zopflipng.png")
        ours_ms = (t[name] - t["trace only"]) * 1000
        print(f"| {name} shot | {ours:,} B | {ours_ms:.1f} | {opt:,} B | "
              f"{t[f'optipng {name}'] * 1000:.0f} | {zop:,} B | "
              f"{t[f'zopflipng {name}'] * 1000:.0f} | {ours / opt:.3f} |")
    print()
    ours = size("show.gif")
    sicle = size("show.gifsicle.gif")
    print("| file | ours | gifsicle -O3 of it | ms | ours / gifsicle |")
    print("|---|---|---|---|---|")
    print(f"| the show's GIF | {ours:,} B | {sicle:,} B | {t['gifsicle'] * 1000:.0f} | "
          f"{ours / sicle:.3f} |")
    print()
    print(f"whole runs: --gif {t['gif'] * 1000:.1f} ms, one shot {t['one shot'] * 1000:.1f} ms, "
          f"ratio {t['gif'] / t['one shot']:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
