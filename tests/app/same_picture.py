#!/usr/bin/env python3
"""Compares two screenshots pixel by pixel, with the standard library only.

usage: same_picture.py A.png B.png [--tolerance T] [--reach R] [--below-top H] [--allow N]

Every pixel of the rows from the top down to H (default: all) must be within T (default 16) of
the same pixel of the other picture in each channel, or of one at most R pixels from it (default
3: what moves in the picture moves by a frame's step at most). Prints "same" or "differs" with the
number of pixels beyond reach and where the first lies; exit status 0 when the same, 1 otherwise.
Up to N pixels beyond reach (default 0) still count as the same: a walker's eye, a few pixels
across, may have moved further than R between the two frames.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_info import read_png  # noqa: E402


def main(argv):
    args = argv[1:]
    options = {"--tolerance": 16, "--reach": 3, "--below-top": None, "--allow": 0}
    files = []
    while args:
        a = args.pop(0)
        if a in options:
            options[a] = int(args.pop(0))
        else:
            files.append(a)
    wa, ha, ca, ra = read_png(files[0])
    wb, hb, cb, rb = read_png(files[1])
    if (wa, ha) != (wb, hb):
        print("differs: %dx%d against %dx%d" % (wa, ha, wb, hb))
        return 1
    tol, reach = options["--tolerance"], options["--reach"]
    rows = ha if options["--below-top"] is None else min(ha, options["--below-top"])

    def near(x, y, pixel, other, channels):
        for yy in range(max(0, y - reach), min(rows, y + reach + 1)):
            row = other[yy]
            for xx in range(max(0, x - reach), min(wa, x + reach + 1)):
                q = row[xx * channels:xx * channels + 3]
                if abs(q[0] - pixel[0]) <= tol and abs(q[1] - pixel[1]) <= tol and abs(q[2] - pixel[2]) <= tol:
                    return True
        return False

    bad, first, worst = 0, None, 0
    for y in range(rows):
        a_row, b_row = ra[y], rb[y]
        for x in range(wa):
            p = a_row[x * ca:x * ca + 3]
            q = b_row[x * cb:x * cb + 3]
            d = max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2]))
            if d <= tol:
                continue
            if near(x, y, p, rb, cb) and near(x, y, q, ra, ca):
                continue
            bad += 1
            worst = max(worst, d)
            if first is None:
                first = (x, y, tuple(p), tuple(q))
            if bad > 2000:
                break
        if bad > 2000:
            break
    if bad == 0:
        print("same")
        return 0
    if bad <= options["--allow"]:
        print("same but for %d pixels, by up to %d; the first at (%d, %d)" % (bad, worst, first[0], first[1]))
        return 0
    print("differs: %s%d pixels beyond reach, by up to %d; the first at (%d, %d): %s against %s" %
          ("over " if bad > 2000 else "", bad, worst, first[0], first[1], first[2], first[3]))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
