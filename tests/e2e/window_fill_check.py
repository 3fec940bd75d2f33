#!/usr/bin/env python3
"""Whether a capture of the window shows a recorder shot by the filling rule, looked at every
picture pixel's centre.

usage: window_fill_check.py SCREEN REF X Y W H MODE [ALLOW]

SCREEN: a capture (any format ImageMagick reads); REF: the recorder's 640 x 480 shot; X Y W H:
where the picture lies in the capture; MODE: whole (the colour at each picture pixel's centre
is that pixel's, exactly), smooth (the same or very close: a seam mixes in a little of a
neighbour) or area (the average of the picture's area that the window pixel there covers).
ALLOW: the share of picture pixels that may differ (default 0), for a picture that moves.
Exit 0 when it shows it; 1, with the first differences, when not (as soon as it is sure).
"""
import subprocess
import sys

WIDTH, HEIGHT = 640, 480
# Smoothing from the next whole multiple mixes a little of a neighbour into the colour seen at
# a pixel's centre where the window's pixel grid falls between two of the picture's: an eighth
# in exact arithmetic (2x down to 1.6x), somewhat more after a filter's fixed-point rounding.
SMOOTH_TOLERANCE = 64
AREA_TOLERANCE = 6


def rgb(path, crop=None):
    args = ["convert", path]
    if crop:
        args += ["-crop", "%dx%d+%d+%d" % crop, "+repage"]
    args += ["-depth", "8", "rgb:-"]
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout


def area_average(ref, wx, wy, w, h):
    """The window pixel (wx, wy) of a w x h picture: the average of the area it covers."""
    x0, x1 = wx * WIDTH / w, (wx + 1) * WIDTH / w
    y0, y1 = wy * HEIGHT / h, (wy + 1) * HEIGHT / h
    total = [0.0, 0.0, 0.0]
    for py in range(int(y0), min(HEIGHT, int(-(-y1 // 1)))):
        cy = min(y1, py + 1) - max(y0, py)
        for px in range(int(x0), min(WIDTH, int(-(-x1 // 1)))):
            share = cy * (min(x1, px + 1) - max(x0, px))
            at = (py * WIDTH + px) * 3
            for c in range(3):
                total[c] += share * ref[at + c]
    cover = (x1 - x0) * (y1 - y0)
    return [t / cover for t in total]


def main():
    screen_path, ref_path = sys.argv[1], sys.argv[2]
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    mode = sys.argv[7]
    allow = float(sys.argv[8]) if len(sys.argv) > 8 else 0.0
    ref = rgb(ref_path)
    screen = rgb(screen_path, (w, h, x, y))
    if len(ref) != WIDTH * HEIGHT * 3 or len(screen) != w * h * 3:
        print("unexpected sizes: the shot %d bytes, the capture %d" % (len(ref), len(screen)))
        return 1
    tolerance = {"whole": 0, "smooth": SMOOTH_TOLERANCE, "area": AREA_TOLERANCE}[mode]
    # A capture of some other picture is told at its first few pixels: the caller looks again at
    # once, while the picture it waits for (a closing screen held for a few seconds) is still up.
    allowed = int(allow * WIDTH * HEIGHT)
    wrong = []
    for py in range(HEIGHT):
        if len(wrong) > allowed and len(wrong) >= 5:
            print("more than %d of %d picture pixels differ, first: %s"
                  % (allowed, WIDTH * HEIGHT, wrong[:5]))
            return 1
        wy = int((py + 0.5) * h / HEIGHT)
        for px in range(WIDTH):
            wx = int((px + 0.5) * w / WIDTH)
            seen = screen[(wy * w + wx) * 3:(wy * w + wx) * 3 + 3]
            if mode == "area":
                want = area_average(ref, wx, wy, w, h)
            else:
                want = ref[(py * WIDTH + px) * 3:(py * WIDTH + px) * 3 + 3]
            if max(abs(a - b) for a, b in zip(seen, want)) > tolerance:
                wrong.append((px, py, tuple(seen), tuple(round(v) for v in want)))
    if len(wrong) <= allowed:
        return 0
    print("%d of %d picture pixels differ, first: %s" % (len(wrong), WIDTH * HEIGHT, wrong[:5]))
    return 1


if __name__ == "__main__":
    sys.exit(main())
