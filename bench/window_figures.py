#!/usr/bin/env python3
"""The window program's peak memory and time to its first picture, under a private Xvfb (no
graphics card): medians of several runs for each binary given.

usage: bench/window_figures.py [--runs N] [--env NAME=VALUE]... [--arg OPTION]...
                               [--probe E2E_X_PROBE]
                               [--bare BARE_WINDOW] KARVELLON [KARVELLON...]

The first picture is the first capture of the screen that differs from the empty screen (the
window with its first frame), polled with xwd on a 800 x 600 screen (the window at
scale 1), so the figure is good to about the poll's own 10 ms; the board's blue frame is timed
the same way. The peak memory is VmHWM, read four seconds in (the window, its renderer and
the board are all up by then) on a 1600 x 1200 screen (the window at scale 2).
Where strace is there, a third figure times the program itself, from its start to the first
frame buffer it shares with the X server (SDL's software path makes it for its first picture;
OpenGL shares none, so "-" there).
With the tests' X probe (e2e-x-probe, built by make dev) it also times, from the X server's
side, the window's map and its first picture that is not all black: from the program's start
to its map, from the map to that first drawn frame, and from the start to it, beside the same
for a bare SDL window (karvellon-bare-window, built beside the programs) and their ratio.
The probe reads the whole window and looks at its pixels one by one between reads, some 6 ms
a read of a black window under Xvfb, so a picture is seen up to that much after it is sent
and the figures of single runs step by about that much.
The tour's processor time is the program's user and system time over ten seconds of the
tour (from five seconds in), as a share of one core.
Needs Xvfb and xwd (scripts/setup.sh installs both).
"""
import argparse
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

# Options given to every run of the programs measured (--arg).
EXTRA_ARGS = []
BLUE = b"\xaa\x00\x00"  # the frame's colour 1, as xwd writes a 32-bit pixel: blue, green, red


def start_x(size):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = ":" + numbers.readline().strip()
    # Ready when a client gets an answer, not when the number is out.
    for _ in range(200):
        if subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            break
        time.sleep(0.05)
    return xvfb, display


def capture(display):
    """The screen's pixels as xwd writes them (32 bits each)."""
    dump = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          stdout=subprocess.PIPE, check=True).stdout
    header_size = struct.unpack(">I", dump[0:4])[0]
    colours = struct.unpack(">I", dump[76:80])[0]
    return dump[header_size + 12 * colours:]


def shows_blue(pixels):
    start = 0
    dump = pixels
    at = dump.find(BLUE, start)
    while at >= 0:
        if (at - start) % 4 == 0:
            return True
        at = dump.find(BLUE, at + 1)
    return False


def run_once(binary, display, env, measure_picture):
    environment = dict(os.environ, DISPLAY=display, **env)
    empty = capture(display) if measure_picture else None
    started = time.monotonic()
    program = subprocess.Popen([binary, "--mute", *EXTRA_ARGS], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    first_picture = None
    frame = None
    try:
        if measure_picture:
            while time.monotonic() - started < 20 and frame is None:
                if program.poll() is not None:
                    raise RuntimeError(program.stderr.read().decode(errors="replace"))
                pixels = capture(display)
                if first_picture is None and pixels != empty:
                    first_picture = time.monotonic() - started
                if shows_blue(pixels):
                    frame = time.monotonic() - started
        else:
            time.sleep(4)
        peak = None
        with open(f"/proc/{program.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peak = int(line.split()[1]) / 1024
        return (first_picture, frame), peak
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def first_frame(command, display, env, probe):
    """Seconds from the start to the window's map and to its first drawn frame."""
    environment = dict(os.environ, DISPLAY=display, **env)
    watcher = subprocess.Popen([probe, "first-frame", "KARVELLON"], env=environment,
                               stdout=subprocess.PIPE, text=True)
    time.sleep(0.3)  # the probe is listening before the program starts
    started = time.monotonic()
    program = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        out, _ = watcher.communicate(timeout=20)
        mapped, drawn = (float(v) for v in out.split())
        return mapped - started, drawn - started
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(timeout=10)


def tour_cpu(binary, display, env):
    """The share of one core the program uses over ten seconds of its tour."""
    environment = dict(os.environ, DISPLAY=display, **env)
    program = subprocess.Popen([binary, "--mute", *EXTRA_ARGS], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    ticks = os.sysconf("SC_CLK_TCK")

    def used():
        with open(f"/proc/{program.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / ticks

    try:
        time.sleep(5)
        before, wall = used(), time.monotonic()
        time.sleep(10)
        return (used() - before) / (time.monotonic() - wall)
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(timeout=10)


def first_buffer(binary, display, env):
    """Seconds from the program's start to its first shared frame buffer, or None."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".strace") as log:
        environment = dict(os.environ, DISPLAY=display, **env)
        program = subprocess.Popen(
            ["strace", "--seccomp-bpf", "-f", "-ttt", "-e", "trace=execve,shmget", "-o", log.name,
             binary, "--mute", *EXTRA_ARGS], env=environment, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        time.sleep(3)
        for line in open(f"/proc/{program.pid}/task/{program.pid}/children").read().split():
            os.kill(int(line), signal.SIGTERM)
        program.wait(timeout=10)
        start = shared = None
        for line in log:
            fields = line.split()
            if len(fields) < 3:
                continue
            if start is None and fields[2].startswith("execve(") and "= 0" in line:
                start = float(fields[1])
            if shared is None and fields[2].startswith("shmget("):
                shared = float(fields[1])
        return shared - start if start is not None and shared is not None else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    parser.add_argument("--arg", action="append", default=[],
                        help="an option for the program, say --full-screen (the picture then "
                             "fills each screen by the filling rule)")
    parser.add_argument("--probe", default="build/dev/bin/e2e-x-probe")
    parser.add_argument("--bare", help="the bare SDL window (default: beside the first binary)")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    env = dict(item.split("=", 1) for item in args.env)
    EXTRA_ARGS.extend(args.arg)
    bare = args.bare or os.path.join(os.path.dirname(args.binaries[0]), "karvellon-bare-window")

    small, small_display = start_x("800x600")
    large, large_display = start_x("1600x1200")
    try:
        traced = shutil.which("strace") is not None
        print(f"{'binary':<44}{'first picture ms':>18}{'blue frame ms':>15}{'peak MB':>10}"
              f"{'own first buffer ms':>21}")
        for binary in args.binaries:
            times = [run_once(binary, small_display, env, True)[0] for _ in range(args.runs)]
            peaks = [run_once(binary, large_display, env, False)[1] for _ in range(args.runs)]
            first = statistics.median(t[0] for t in times) * 1000
            blue = statistics.median(t[1] for t in times) * 1000
            own = "-"
            if traced:
                buffers = [first_buffer(binary, small_display, env) for _ in range(args.runs)]
                if all(b is not None for b in buffers):
                    own = f"{statistics.median(buffers) * 1000:.0f}"
            print(f"{binary:<44}{first:>18.0f}{blue:>15.0f}{statistics.median(peaks):>10.1f}"
                  f"{own:>21}")
        if os.access(args.probe, os.X_OK):
            print(f"\n{'binary':<44}{'map ms':>8}{'map to drawn ms':>17}{'drawn ms':>10}"
                  f"{'x bare':>8}{'tour CPU %':>12}")
            bare_drawn = None
            if os.access(bare, os.X_OK):
                frames = [first_frame([bare, "--software"], small_display, env, args.probe)
                          for _ in range(args.runs)]
                bare_map = statistics.median(f[0] for f in frames) * 1000
                bare_drawn = statistics.median(f[1] for f in frames) * 1000
                print(f"{bare:<44}{bare_map:>8.1f}{bare_drawn - bare_map:>17.1f}"
                      f"{bare_drawn:>10.1f}{'':>8}{'-':>12}")
            for binary in args.binaries:
                frames = [first_frame([binary, "--mute", *EXTRA_ARGS], small_display, env, args.probe)
                          for _ in range(args.runs)]
                mapped = statistics.median(f[0] for f in frames) * 1000
                drawn = statistics.median(f[1] for f in frames) * 1000
                after = statistics.median(f[1] - f[0] for f in frames) * 1000
                ratio = f"{drawn / bare_drawn:.2f}" if bare_drawn else "-"
                cpu = statistics.median(tour_cpu(binary, large_display, env)
                                        for _ in range(max(1, args.runs // 2))) * 100
                print(f"{binary:<44}{mapped:>8.1f}{after:>17.1f}{drawn:>10.1f}{ratio:>8}"
                      f"{cpu:>12.2f}")
        else:
            print(f"(no {args.probe}: make dev builds it, for the map and first-frame times)")
    finally:
        for server in (small, large):
            server.terminate()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
