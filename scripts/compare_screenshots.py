#!/usr/bin/env python3
"""Compares two folders of screenshots (the PNGs the window's tests write) pixel by pixel.

    scripts/compare_screenshots.py BEFORE AFTER [--ignore GLOB ...]

Lists every picture whose size or pixels differ (with the box the differing
pixels span), and the pictures found in only one folder. Exits 0 when every
picture found in both is the same, 1 otherwise. Plain Python: it decodes the
8-bit, non-interlaced PNGs the toolkit writes (grey, RGB, palette, with or
without alpha) itself.
"""

import argparse
import fnmatch
import os
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def read_png(path):
    """Returns (width, height, rows), each row a list of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos = 8
    header = None
    palette = []
    alphas = b""
    compressed = bytearray()
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace} not read here")
    step = CHANNELS[colour]
    stride = width * step
    raw = zlib.decompress(bytes(compressed))
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        pixels = []
        for x in range(width):
            v = line[x * step:(x + 1) * step]
            if colour == 0:
                pixels.append((v[0], v[0], v[0], 255))
            elif colour == 2:
                pixels.append((v[0], v[1], v[2], 255))
            elif colour == 3:
                r, g, b = palette[v[0]]
                pixels.append((r, g, b, alphas[v[0]] if v[0] < len(alphas) else 255))
            elif colour == 4:
                pixels.append((v[0], v[0], v[0], v[1]))
            else:
                pixels.append(tuple(v))
        rows.append(pixels)
        previous = line
    return width, height, rows


def pictures(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".png"):
                path = os.path.join(root, name)
                found[os.path.relpath(path, folder)] = path
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--ignore", action="append", default=[], help="leave out pictures matching this glob")
    args = parser.parse_args()
    before = pictures(args.before)
    after = pictures(args.after)
    ignored = lambda name: any(fnmatch.fnmatch(name, pattern) for pattern in args.ignore)
    names = sorted(n for n in set(before) | set(after) if not ignored(n))
    same = 0
    differing = 0
    for name in names:
        if name not in after:
            print(f"only before: {name}")
            continue
        if name not in before:
            print(f"only after:  {name}")
            continue
        w1, h1, a = read_png(before[name])
        w2, h2, b = read_png(after[name])
        if (w1, h1) != (w2, h2):
            print(f"DIFFERS {name}: {w1}x{h1} before, {w2}x{h2} after")
            differing += 1
            continue
        box = None
        count = 0
        for y in range(h1):
            if a[y] == b[y]:
                continue
            for x in range(w1):
                if a[y][x] != b[y][x]:
                    count += 1
                    box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
        if count:
            print(f"DIFFERS {name}: {count} pixels in ({box[0]},{box[1]})-({box[2]},{box[3]})")
            differing += 1
        else:
            same += 1
    print(f"{same} the same, {differing} different, of {len(names)} pictures")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
