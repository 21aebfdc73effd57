#!/usr/bin/env python3
"""Reads a PNG with the standard library only and prints what the screenshot test checks.

usage: png_info.py FILE            -> "WIDTH HEIGHT CHANNELS DISTINCT_COLOURS"
       png_info.py FILE X Y [W H]  -> the RGB values of that pixel (or the region), rows from the top
"""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace != 0:
        raise ValueError("only 8-bit, non-interlaced images are read")
    channels = CHANNELS[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    if len(sys.argv) >= 4:
        x, y = int(sys.argv[2]), int(sys.argv[3])
        w = int(sys.argv[4]) if len(sys.argv) > 4 else 1
        h = int(sys.argv[5]) if len(sys.argv) > 5 else 1
        for yy in range(y, y + h):
            print(" ".join("%3d,%3d,%3d" % tuple(rows[yy][(xx * channels):(xx * channels) + 3]) for xx in range(x, x + w)))
        return
    colours = set()
    for row in rows:
        for i in range(0, len(row), channels):
            colours.add(row[i:i + channels])
    print(width, height, channels, len(colours))


if __name__ == "__main__":
    main()
