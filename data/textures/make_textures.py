#!/usr/bin/env python3
"""Makes the art textures of the game data.

Run from anywhere:  python3 data/textures/make_textures.py
It rewrites, in data/textures/, every texture the drawing of zones reads
(gem-light.png is made by data/gems/make_gems.py and left alone):

  paper.png        grey 256 x 256, the paper's height (a subtle grain). Drawing
                   turns it into a normal map: the slopes light the paper and
                   the height cuts thin strokes where the grain is raised.
                   Must stay single-channel; it repeats every 10 world units.
  crumple.png      grey 256 x 256, a crumpled sheet: flat facets lit from the
                   upper left, meeting at creases. It multiplies the colour of
                   the background fill, repeating every 1 / 0.06 world units.
  fill-diag.png    RGBA 128 x 128, white diagonal hatching whose alpha is the
  fill-dots.png    ink (dots on a staggered screen, wavy lines, small
  fill-wave.png    spirals); the fill colour tints it and the paper's height
  fill-spin.png    cuts its soft edges. One tile spans one world unit.
  stroke.png       RGBA 256 x 64, a brush stroke: u along the edge, v across
                   it. Its ends taper inside [0, 0.1] and [0.9, 1]; the
                   columns 128 texels apart are equal between the ends, so the
                   middle piece (0.25 to 0.75) repeats without a seam.
  burst-grad.png   RGBA 256 x 4, what a burst shows for a value u read along
                   x (clamped at the ends): clear below about 0.12, then deep
                   red, orange and yellow growing opaque, white-hot past 1.
  burst-seeds.png  RGBA 32 x 32, four independent uniform random seeds per
                   texel; a burst thresholds them against its phase. Repeats.

Every texture that repeats is seamless: the patterns are built on the torus.
Standard library only, and deterministic: every random choice comes from a
generator with a fixed seed, so each run writes the same bytes.

Rows are written first row first; the loader puts the first row at the top
(texture coordinate t = 1).
"""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Images


def write_png(path, w, h, channels, data):
    """Writes 8-bit pixels: channels 1 (grey) or 4 (RGBA); data holds
    w * h * channels values in 0..1, row by row."""
    kind = {1: 0, 4: 6}[channels]
    raw = bytearray()
    row = w * channels
    for j in range(h):
        raw.append(0)
        for c in data[j * row:(j + 1) * row]:
            raw.append(max(0, min(255, int(round(c * 255)))))

    def chunk(tag, body):
        return (struct.pack(">I", len(body)) + tag + body +
                struct.pack(">I", zlib.crc32(tag + body) & 0xffffffff))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, kind, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def white_with_alpha(alpha):
    out = []
    for a in alpha:
        out += (1.0, 1.0, 1.0, a)
    return out


# ---------------------------------------------------------------------------
# Helpers on the torus


def smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def wrap_d(a, b, size):
    """Distance between two coordinates on a circle of the given size."""
    d = abs(a - b) % size
    return min(d, size - d)


class Noise:
    """Tileable value noise: cells x cells random values over a square of
    size texels, wrapping at its edges, smoothly interpolated."""

    def __init__(self, rng, cells, size):
        self.cells, self.scale = cells, cells / size
        self.v = [rng.random() for _ in range(cells * cells)]

    def at(self, x, y):
        x, y = x * self.scale, y * self.scale
        i, j = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - i, y - j
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        n, v = self.cells, self.v
        i0, i1, j0, j1 = i % n, (i + 1) % n, j % n, (j + 1) % n
        a = v[j0 * n + i0] + (v[j0 * n + i1] - v[j0 * n + i0]) * fx
        b = v[j1 * n + i0] + (v[j1 * n + i1] - v[j1 * n + i0]) * fx
        return a + (b - a) * fy


def blur(img, w, h):
    """One pass of a 3 x 3 binomial blur with wrapping."""
    out = [0.0] * (w * h)
    for y in range(h):
        ym, yp = ((y - 1) % h) * w, ((y + 1) % h) * w
        yc = y * w
        for x in range(w):
            xm, xp = (x - 1) % w, (x + 1) % w
            out[yc + x] = (4 * img[yc + x] + 2 * (img[yc + xm] + img[yc + xp] + img[ym + x] + img[yp + x]) +
                           img[ym + xm] + img[ym + xp] + img[yp + xm] + img[yp + xp]) / 16.0
    return out


def normalise(img, mean, spread, lo=0.0, hi=1.0):
    """Shifts and scales to the given mean and standard deviation."""
    m = sum(img) / len(img)
    sd = math.sqrt(sum((v - m) ** 2 for v in img) / len(img)) or 1.0
    return [max(lo, min(hi, mean + (v - m) * spread / sd)) for v in img]


# ---------------------------------------------------------------------------
# Paper and crumple


def paper():
    size = 256
    rng = random.Random(0x9a9e7)
    coarse, mid = Noise(rng, 4, size), Noise(rng, 16, size)
    fine = [rng.random() for _ in range(size * size)]
    fine = blur(fine, size, size)
    img = [0.25 * coarse.at(x, y) + 0.35 * mid.at(x, y) + 1.0 * fine[y * size + x]
           for y in range(size) for x in range(size)]
    # Fibres: short raised threads in every direction.
    for _ in range(160):
        x, y = rng.random() * size, rng.random() * size
        a = rng.random() * math.pi
        length = 6 + rng.random() * 18
        lift = 0.05 + rng.random() * 0.08
        steps = int(length * 2)
        for s in range(steps):
            px = int(x + math.cos(a) * s * 0.5) % size
            py = int(y + math.sin(a) * s * 0.5) % size
            img[py * size + px] += lift
    img = normalise(img, 0.43, 0.07)
    return size, size, 1, img


def worley(rng, count, size):
    """Distance from each texel to the nearest of count scattered points on
    the torus: cones meeting at creases."""
    points = [(rng.random() * size, rng.random() * size) for _ in range(count)]
    out = []
    for y in range(size):
        for x in range(size):
            best = 1e18
            for px, py in points:
                dx, dy = wrap_d(x, px, size), wrap_d(y, py, size)
                best = min(best, dx * dx + dy * dy)
            out.append(math.sqrt(best))
    return out


def crumple():
    size = 256
    rng = random.Random(0xc7e45e)
    # Two scales of cones: ridges and valleys where cells meet, flat-ish
    # facets between, as on a sheet crushed and smoothed out again.
    big, small = worley(rng, 18, size), worley(rng, 70, size)
    # A few long folds straight across the sheet, in directions that tile.
    folds = [(1, 2, 0.3, 0.3), (3, -1, 0.7, 0.2), (-2, -3, 0.1, 0.2)]
    height = []
    for y in range(size):
        for x in range(size):
            h = 0.8 * big[y * size + x] + 0.55 * small[y * size + x]
            for kx, ky, phase, amp in folds:
                t = (kx * x + ky * y) / size + phase
                t -= math.floor(t)
                h += amp * size / math.hypot(kx, ky) * abs(2.0 * t - 1.0) * 0.25
            height.append(h)
    light = (-0.6, 0.6, 0.53)  # from the upper left, towards the viewer
    ln = math.sqrt(sum(c * c for c in light))
    light = tuple(c / ln for c in light)
    relief = 0.3  # height is in texels; lower it to soften the folds
    img = []
    for y in range(size):
        for x in range(size):
            dx = (height[y * size + (x + 1) % size] - height[y * size + (x - 1) % size]) * relief / 2
            dy = (height[((y - 1) % size) * size + x] - height[((y + 1) % size) * size + x]) * relief / 2
            nl = math.sqrt(dx * dx + dy * dy + 1.0)
            lit = (-dx * light[0] - dy * light[1] + light[2]) / nl
            img.append(0.45 + 0.55 * max(0.0, lit))
    img = blur(img, size, size)
    img = [max(0.0, min(1.0, v)) for v in img]
    return size, size, 1, img


# ---------------------------------------------------------------------------
# Fill patterns: one world unit per tile


def ink(distance, half_width, pencil):
    """Alpha of a line at a distance in texels from its centre, softened
    over about one and a half texels, with a pencil's varying pressure."""
    return (1.0 - smooth(half_width - 0.75, half_width + 0.75, distance)) * pencil


def fill(name_seed, shape):
    size = 128
    rng = random.Random(name_seed)
    pressure = Noise(rng, 8, size)
    alpha = []
    for y in range(size):
        for x in range(size):
            pencil = 0.8 + 0.2 * pressure.at(x, y)
            alpha.append(ink(shape(x + 0.5, y + 0.5), 1.6, pencil) if shape else 0.0)
    return size, size, 4, white_with_alpha(alpha)


def diag_distance(x, y):
    period = 16.0  # along x; 8 lines per tile
    t = (x + y) % period
    return min(t, period - t) / math.sqrt(2.0)


def dots_distance(x, y):
    cell = 16.0
    row = int(y // cell)
    shift = cell / 2 if row % 2 else 0.0
    cx = ((x - shift) // cell) * cell + shift + cell / 2
    cy = row * cell + cell / 2
    return max(0.0, math.hypot(x - cx, y - cy) - 2.6)


def wave_distance(x, y):
    period = 16.0
    centre = y - 3.0 * math.sin(2 * math.pi * x / 64.0)
    t = centre % period
    # Thin lines of a wave: the vertical gap shrinks where the wave is steep.
    slope = 3.0 * 2 * math.pi / 64.0 * math.cos(2 * math.pi * x / 64.0)
    return min(t, period - t) / math.sqrt(1.0 + slope * slope)


def spin_distance(x, y):
    cell = 32.0
    cx = (x // cell) * cell + cell / 2
    cy = (y // cell) * cell + cell / 2
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    turn = 6.0  # texels between the arms
    reach = 12.5  # the arm ends where it reaches this radius
    theta = math.atan2(dy, dx) % (2 * math.pi)
    base = turn * theta / (2 * math.pi)
    k = max(0, min(round((r - base) / turn), math.floor((reach - base) / turn)))
    return abs(r - (base + turn * k))


# ---------------------------------------------------------------------------
# Brush stroke


def stroke():
    w, h = 256, 64
    period = 128  # texels: the middle piece is half the texture
    rng = random.Random(0x57e0ce)
    bristles = [0.7 + 0.3 * rng.random() for _ in range(h)]
    for _ in range(2):  # neighbouring bristles share a little
        bristles = [(bristles[max(0, j - 1)] + 2 * bristles[j] + bristles[min(h - 1, j + 1)]) / 4
                    for j in range(h)]
    top = max(bristles)
    bristles = [b / top for b in bristles]
    edge_top, edge_bottom = Noise(rng, 16, period), Noise(rng, 16, period)
    dry = Noise(rng, 32, period)
    alpha = []
    for j in range(h):
        v = (j + 0.5) / h
        for i in range(w):
            u = (i + 0.5) / w
            x = i % period
            # Ragged edges: the stroke fills v from lo to hi.
            lo = 0.08 + 0.07 * edge_top.at(x, 0.0)
            hi = 0.92 - 0.07 * edge_bottom.at(x, 0.0)
            # The ends: the brush lands and lifts, narrowing to nothing.
            end = min(u / 0.13, (1.0 - u) / 0.13, 1.0)
            half = 0.5 * math.sqrt(max(0.0, end))
            lo, hi = max(lo, 0.5 - half), min(hi, 0.5 + half)
            across = smooth(lo - 0.04, lo + 0.04, v) * (1.0 - smooth(hi - 0.04, hi + 0.04, v))
            streak = bristles[j]
            # Dry brush at the very ends: gaps along the bristles.
            if end < 1.0:
                streak *= 1.0 - (1.0 - end) * smooth(0.4, 0.7, dry.at(x, j * 2.0))
            alpha.append(across * streak)
    return w, h, 4, white_with_alpha(alpha)


# ---------------------------------------------------------------------------
# Bursts


def burst_grad():
    w, h = 256, 4
    # (u, r, g, b, a), straight (not premultiplied) colour.
    stops = [(0.0, 0.45, 0.0, 0.1, 0.0), (0.12, 0.5, 0.0, 0.12, 0.0), (0.3, 0.75, 0.05, 0.1, 0.55),
             (0.5, 0.95, 0.35, 0.05, 0.85), (0.75, 1.0, 0.75, 0.2, 1.0), (1.0, 1.0, 0.97, 0.8, 1.0)]
    row = []
    for i in range(w):
        u = (i + 0.5) / w * 1.25  # the last texel stands for everything past 1.25
        for k in range(len(stops) - 1):
            if u <= stops[k + 1][0] or k == len(stops) - 2:
                a, b = stops[k], stops[k + 1]
                t = max(0.0, min(1.0, (u - a[0]) / (b[0] - a[0])))
                row += [a[c] + (b[c] - a[c]) * t for c in range(1, 5)]
                break
    return w, h, 4, row * h


def burst_seeds():
    size = 32
    rng = random.Random(0xb0257)
    return size, size, 4, [rng.random() for _ in range(size * size * 4)]


# ---------------------------------------------------------------------------

TEXTURES = {
    "paper": paper,
    "crumple": crumple,
    "fill-diag": lambda: fill(0xd1a9, diag_distance),
    "fill-dots": lambda: fill(0xd075, dots_distance),
    "fill-wave": lambda: fill(0x3a7e, wave_distance),
    "fill-spin": lambda: fill(0x5b1d, spin_distance),
    "stroke": stroke,
    "burst-grad": burst_grad,
    "burst-seeds": burst_seeds,
}


def main():
    for name, make in TEXTURES.items():
        w, h, channels, data = make()
        write_png(os.path.join(HERE, name + ".png"), w, h, channels, data)


if __name__ == "__main__":
    main()
