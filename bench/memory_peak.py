#!/usr/bin/env python3
"""Where a command's resident memory lies when it is highest: samples /proc/PID/smaps while the
command runs and prints the sample with the most resident memory, by kind of mapping.

usage: bench/memory_peak.py [--largest N] COMMAND [ARGUMENT...]
e.g.   bench/memory_peak.py build/release/bin/karvellon-capture --video /tmp/show.webm

Sampling can miss a peak that lasts less than a sample (a few milliseconds); the process's own
high-water mark (VmHWM, what GNU time reports) at the last sample is printed beside it.
"""
import argparse
import collections
import re
import subprocess
import sys

MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$")
RSS = re.compile(r"^Rss:\s+(\d+) kB")


def kind(name, program):
    if not name:
        return "anonymous mappings (large allocations)"
    if name.startswith("["):
        return {"[heap]": "heap (brk)", "[stack]": "stack"}.get(name, "kernel's pages")
    if name == program or "karvellon" in name:
        return "our program and modules"
    library = name.rsplit("/", 1)[-1]
    if re.match(r"lib(av|sw)", library):
        return "FFmpeg's libraries"
    if re.match(r"lib(vpx|x264|opus)\.", library):
        return "the encoders' libraries"
    if re.match(r"(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^.]*)\.so", library):
        return "C and C++ runtime"
    return "other libraries"


def parse(text):
    """(name, permissions, size KB, resident KB) of each mapping."""
    mappings = []
    current = None
    for line in text.splitlines():
        if m := MAPPING.match(line):
            size = (int(m.group(2), 16) - int(m.group(1), 16)) // 1024
            current = [m.group(4).strip(), m.group(3), size, 0]
            mappings.append(current)
        elif (m := RSS.match(line)) and current is not None:
            current[3] = int(m.group(1))
    return mappings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--largest", type=int, default=5, help="anonymous mappings to list")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if not args.command:
        parser.error("no command")
    process = subprocess.Popen(args.command, stdout=subprocess.DEVNULL)
    best, best_total, high_water = None, -1, 0
    while process.poll() is None:
        try:
            with open(f"/proc/{process.pid}/smaps") as smaps:
                text = smaps.read()
            with open(f"/proc/{process.pid}/status") as status:
                if m := re.search(r"VmHWM:\s+(\d+)", status.read()):
                    high_water = int(m.group(1))
        except OSError:
            break
        total = sum(int(m.group(1)) for line in text.splitlines() if (m := RSS.match(line)))
        if total > best_total:
            best, best_total = text, total
    process.wait()
    if best is None:
        print("the command ended before a sample", file=sys.stderr)
        return 1
    mappings = parse(best)
    groups = collections.Counter()
    libraries = set()
    for name, _, _, resident in mappings:
        groups[kind(name, args.command[0])] += resident
        if ".so" in name:
            libraries.add(name)
    print(f"highest sample {best_total / 1024:.1f} MB (high-water mark {high_water / 1024:.1f} MB),"
          f" {len(libraries)} shared objects mapped")
    for name, kb in groups.most_common():
        if kb:
            print(f"  {kb / 1024:7.1f} MB  {name}")
    anonymous = sorted((m for m in mappings if not m[0]), key=lambda m: -m[3])
    print("largest anonymous mappings (resident of mapped MB):")
    for _, permissions, size, resident in anonymous[:args.largest]:
        print(f"  {resident / 1024:7.1f} of {size / 1024:7.1f}  {permissions}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
