#!/usr/bin/env python3
"""Makes the colour textures of the rock style.

Run from anywhere:  python3 data/e_textures/make_rock_textures.py
It rewrites, in data/e_textures/:

  rock.png   RGBA 32 x 16, weathered grey-brown stone.
  green.png  RGBA 32 x 16, a grass edge fading into dark earth.
  moss.png   RGBA 32 x 16, moss over grey stone.

A rock cell takes its colour from one texel: the row by how far the cell lies
from the outline (the top row touches it, the bottom row is the deepest), the
column at random. So each image is a vertical gradient whose columns are
small random variations of it. Standard library only, and deterministic:
every random choice comes from a generator seeded per texture.
"""
import os
import random
import struct
import zlib

W, H = 32, 16
HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, w, h, rows):
    """rows: h lists of w (r, g, b, a) tuples, top row first."""
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def gradient(stops, t):
    """stops: (position, colour) pairs in rising position order."""
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


def make(name, seed, stops, jitter, speckle):
    rng = random.Random(seed)
    # Each column is the gradient shifted a little in depth and tint, so the
    # random column draw gives neighbouring cells slightly different stones.
    shifts = [(rng.uniform(-0.08, 0.08), rng.uniform(-jitter, jitter)) for _ in range(W)]
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            shift, tint = shifts[x]
            t = min(1.0, max(0.0, y / (H - 1) + shift))
            c = gradient(stops, t)
            n = tint + (rng.uniform(-speckle, speckle))
            row.append(tuple(int(min(255, max(0, round(v * 255 * (1 + n))))) for v in c) + (255,))
        rows.append(row)
    write_png(os.path.join(HERE, name + ".png"), W, H, rows)


make("rock", 4127, [(0.0, (0.62, 0.58, 0.52)), (0.4, (0.45, 0.42, 0.38)), (1.0, (0.2, 0.19, 0.18))], 0.1, 0.04)
make("green", 8144, [(0.0, (0.45, 0.78, 0.25)), (0.2, (0.3, 0.58, 0.18)), (0.45, (0.33, 0.26, 0.16)),
                     (1.0, (0.14, 0.11, 0.08))], 0.08, 0.03)
make("moss", 6613, [(0.0, (0.4, 0.55, 0.28)), (0.3, (0.36, 0.42, 0.3)), (0.6, (0.38, 0.38, 0.36)),
                    (1.0, (0.18, 0.18, 0.17))], 0.1, 0.04)
