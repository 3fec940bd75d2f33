#!/usr/bin/env python3
"""The recorder's video against ffmpeg's command line encoding the same picture: medians of
several runs, taken in turns, of the wall time, the processor time and the peak memory, and
the picture track's bytes, for the MP4 (H.264) and the WebM (VP9).

usage: bench/video_figures.py [--runs N] [--capture BINARY] [--keep DIR]

The picture for ffmpeg is the recorder's own GIF of the same run, scaled up by two with the
nearest neighbour at 30 frames a second, as the recorder's defaults do; ffmpeg encodes it with
the same encoder settings as the recorder (the WebM's are the recorder's VP9 settings). Needs
ffmpeg, ffprobe and GNU time (/usr/bin/time).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

SCALE_AND_RATE = ["-vf", "scale=iw*2:ih*2:flags=neighbor,fps=30", "-pix_fmt", "yuv420p"]
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "18", "-g", "60",
        "-threads", "4"]
VP9 = ["-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "20", "-deadline", "realtime", "-cpu-used", "6",
       "-row-mt", "1", "-g", "60", "-threads", "4"]


def timed(command):
    """Wall seconds, processor seconds and peak resident megabytes of one run."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%e %U %S %M", *command],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall, user, system, kilobytes = report.read().split()
    return float(wall), float(user) + float(system), int(kilobytes) / 1024


def track_bytes(path):
    sizes = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=size", "-of", "csv=p=0", path],
                           check=True, capture_output=True, text=True).stdout.split()
    return sum(int(s) for s in sizes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--capture", default="build/release/bin/karvellon-capture")
    parser.add_argument("--keep", help="a folder to leave the files in")
    args = parser.parse_args()
    capture = os.path.abspath(args.capture)
    work = args.keep or tempfile.mkdtemp(prefix="video-figures-")
    os.makedirs(work, exist_ok=True)
    gif = os.path.join(work, "show.gif")
    subprocess.run([capture, "--gif", gif], check=True)

    print(f"{'':14}{'wall s':>8}{'cpu s':>8}{'peak MB':>9}{'track B':>10}")
    for extension, codec in (("mp4", X264), ("webm", VP9)):
        ours = os.path.join(work, f"ours.{extension}")
        theirs = os.path.join(work, f"ffmpeg.{extension}")
        commands = {
            "karvellon": [capture, "--video", ours],
            "ffmpeg": ["ffmpeg", "-y", "-v", "error", "-i", gif, *SCALE_AND_RATE, *codec, theirs],
        }
        figures = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():
                figures[name].append(timed(command))
        medians = {}
        for name, runs in figures.items():
            medians[name] = [statistics.median(r[i] for r in runs) for i in range(3)]
            size = track_bytes(ours if name == "karvellon" else theirs)
            medians[name].append(size)
            wall, cpu, peak = medians[name][:3]
            print(f"{extension + ' ' + name:14}{wall:8.2f}{cpu:8.2f}{peak:9.1f}{size:10d}")
        ratio = [a / b for a, b in zip(medians["karvellon"], medians["ffmpeg"])]
        print(f"{extension + ' ratio':14}{ratio[0]:8.2f}{ratio[1]:8.2f}{ratio[2]:9.2f}"
              f"{ratio[3]:10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
