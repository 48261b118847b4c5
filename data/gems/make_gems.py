#!/usr/bin/env python3
"""Makes the gem meshes and textures of the game data.

Run from anywhere:  python3 data/gems/make_gems.py
It rewrites, in data/gems/ and data/textures/, every file the gem looks read:

  gems/<key>.blob         the side of a gem that faces the viewer
  gems/<key>-back.blob    the side facing away (clear and opal looks)
  gems/<key>-dust.png     surface dust or inclusions (dusty and refracting looks)
  gems/<key>-inside.png   what is seen through a refracting gem
  gems/<key>.png          the colour of the tourmaline
  gems/opal-light.png     the opal's play of colour
  textures/gem-light.png  the light reflected by clear and refracting gems

Standard library only, and deterministic: every random choice comes from a
seeded generator, so a run gives the same pixels and vertices every time.

Mesh files are raw little-endian float32 records of 24 bytes, normal (x, y, z)
then position (x, y, z); three records make one triangle, no header. Gems lie
in the x-y plane and are seen from +z: every shape is built as a closed solid
with flat facets and outward normals, turned to the pose it is shown in and
scaled to fit inside the square -0.35..0.35 (the textures span
-0.385..0.385). Facets whose normal points towards the viewer (z > 0) form
the front mesh, those pointing away the back mesh; facets seen edge-on are
left out. Because each solid is convex (or nearly so), the front facets never
overlap one another on screen, so they draw the same with or without a depth
test.

Texture rows are written first row first; with flipping off the first row is
texture coordinate t = 0, the gem's lowest y.
"""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
FIT = 0.35  # half-width of the square every gem fits in

# ---------------------------------------------------------------------------
# Vectors


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def length(a):
    return math.sqrt(dot(a, a))


def rot_x(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return ((1, 0, 0), (0, c, -s), (0, s, c))


def rot_y(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return ((c, 0, s), (0, 1, 0), (-s, 0, c))


def rot_z(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return ((c, -s, 0), (s, c, 0), (0, 0, 1))


def apply(m, p):
    return tuple(dot(row, p) for row in m)


def align(d):
    """The rotation that turns direction d onto +z."""
    ln = length(d)
    w = (d[0] / ln, d[1] / ln, d[2] / ln)
    u = cross((0.0, 0.0, 1.0), w) if abs(w[2]) < 0.99 else (1.0, 0.0, 0.0)
    lu = length(u)
    u = (u[0] / lu, u[1] / lu, u[2] / lu)
    return (u, cross(w, u), w)


def compose(*ms):
    """The rotation that applies the last matrix first."""
    out = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    for m in ms:
        out = tuple(tuple(sum(out[i][k] * m[k][j] for k in range(3)) for j in range(3))
                    for i in range(3))
    return out


# ---------------------------------------------------------------------------
# Solids


def loft(rings):
    """Triangles joining consecutive rings (each a closed loop of points with
    the same count, or a single apex point); a first or last ring of several
    points is closed with a flat cap."""
    tris = []
    for a, b in zip(rings, rings[1:]):
        if len(a) == 1:
            tris += [(a[0], b[i], b[(i + 1) % len(b)]) for i in range(len(b))]
        elif len(b) == 1:
            tris += [(a[i], a[(i + 1) % len(a)], b[0]) for i in range(len(a))]
        else:
            n = len(a)
            for i in range(n):
                j = (i + 1) % n
                tris += [(a[i], a[j], b[j]), (a[i], b[j], b[i])]
    for ring in (rings[0], rings[-1]):
        if len(ring) > 2:
            tris += [(ring[0], ring[i], ring[i + 1]) for i in range(1, len(ring) - 1)]
    return tris


def solid(tris, pose=None):
    """Flat-shaded triangles (normal, a, b, c), wound and facing outwards from
    the solid's centre, turned by pose. Degenerate triangles are dropped."""
    if pose:
        tris = [tuple(apply(pose, p) for p in t) for t in tris]
    pts = [p for t in tris for p in t]
    centre = tuple(sum(p[i] for p in pts) / len(pts) for i in range(3))
    out = []
    for a, b, c in tris:
        n = cross(sub(b, a), sub(c, a))
        ln = length(n)
        if ln < 1e-9:
            continue
        n = (n[0] / ln, n[1] / ln, n[2] / ln)
        mid = tuple((a[i] + b[i] + c[i]) / 3 for i in range(3))
        if dot(n, sub(mid, centre)) < 0:
            n = (-n[0], -n[1], -n[2])
            b, c = c, b
        out.append((n, a, b, c))
    return out


def fit(faces, size=FIT):
    """Scales uniformly so the widest point in x or y is at +-size and the
    solid is centred on the origin in x and y."""
    pts = [p for f in faces for p in f[1:]]
    cx = (max(p[0] for p in pts) + min(p[0] for p in pts)) / 2
    cy = (max(p[1] for p in pts) + min(p[1] for p in pts)) / 2
    cz = (max(p[2] for p in pts) + min(p[2] for p in pts)) / 2
    r = max(max(abs(p[0] - cx), abs(p[1] - cy)) for p in pts)
    k = size / r
    return [(f[0],) + tuple(((p[0] - cx) * k, (p[1] - cy) * k, (p[2] - cz) * k) for p in f[1:])
            for f in faces]


def split(faces):
    """(front, back): the facets facing the viewer and those facing away."""
    front = [f for f in faces if f[0][2] > 1e-4]
    back = [f for f in faces if f[0][2] < -1e-4]
    return front, back


def ring(points2, z, scale=(1.0, 1.0), turn=0.0):
    c, s = math.cos(turn), math.sin(turn)
    return [((x * c - y * s) * scale[0], (x * s + y * c) * scale[1], z) for x, y in points2]


def polygon(n, rx=1.0, ry=1.0, phase=0.0):
    return [(rx * math.cos(phase + 2 * math.pi * i / n), ry * math.sin(phase + 2 * math.pi * i / n))
            for i in range(n)]


def octagon(w, h, c):
    """A w x h half-size rectangle with corners cut back by c."""
    return [(w, -h + c), (w, h - c), (w - c, h), (-w + c, h), (-w, h - c), (-w, -h + c),
            (-w + c, -h), (w - c, -h)]


def brilliant(girdle, table=0.55, crown=0.22, pavilion=0.45, star=True):
    """A faceted cut: a girdle outline, a crown of two rings up to a flat
    table (the middle ring turned half a step for star facets) and a
    pavilion of one ring down to a point."""
    n = len(girdle)
    half = math.pi / n if star else 0.0
    culet = [(0.0, 0.0, -pavilion)]
    lower = ring(girdle, -pavilion * 0.45, (0.72, 0.72), half)
    girdle_lo = ring(girdle, -0.02)
    girdle_hi = ring(girdle, 0.02)
    upper = ring(girdle, crown * 0.55, (0.84, 0.84), half)
    top = ring(girdle, crown, (table, table))
    rings = [culet, lower, girdle_lo, girdle_hi, upper, top]
    return loft(rings)


def step_cut(w, h, c, steps=2, crown=0.18, pavilion=0.38, d=0.09):
    """An emerald cut: an octagonal outline with concentric steps up to the
    table and down to a keel."""
    t = math.tan(math.pi / 8)
    rings = []
    for k in range(steps + 1, 0, -1):  # pavilion steps, lowest first
        e = d * k * 1.6
        rings.append(ring(octagon(w - e, max(h - e, 0.04), max(c - e * t, 0.02)),
                          -pavilion * k / (steps + 1)))
    rings.append(ring(octagon(w, h, c), -0.015))
    rings.append(ring(octagon(w, h, c), 0.015))
    for k in range(1, steps + 1):
        e = d * k
        rings.append(ring(octagon(w - e, h - e, max(c - e * t, 0.02)), crown * k / steps))
    return loft(rings)


def dome(outline, height, depth, rings_up=4, rings_down=2, jitter=None):
    """A cabochon or tumbled stone: rings shrinking towards a top and a bottom
    point along a quarter circle. jitter is (rng, amount) to roughen it."""
    out = []
    for k in range(rings_down, 0, -1):
        a = math.pi / 2 * k / (rings_down + 1)
        out.append(ring(outline, -depth * math.sin(a), (math.cos(a), math.cos(a))))
    out.insert(0, [(0.0, 0.0, -depth)])
    out.append(ring(outline, 0.0))
    for k in range(1, rings_up + 1):
        a = math.pi / 2 * k / (rings_up + 1)
        out.append(ring(outline, height * math.sin(a), (math.cos(a), math.cos(a))))
    out.append([(0.0, 0.0, height)])
    if jitter:
        rng, amount = jitter
        out = [[(x * (1 + rng.uniform(-amount, amount)), y * (1 + rng.uniform(-amount, amount)),
                 z + rng.uniform(-amount, amount) * 0.3) for x, y, z in r] for r in out]
    return loft(out)


def prism(section, half_length, tip, tip_scale=0.0):
    """A crystal lying along x: the section (y, z points) swept from
    -half_length to +half_length, each end drawn in to tip_scale over tip."""
    def sec(x, s):
        return [(x, y * s, z * s) for y, z in section]

    rings = []
    for sign in (-1, 1):
        end = sec(sign * (half_length + tip), tip_scale) if tip_scale > 0 else [
            (sign * (half_length + tip), 0.0, 0.0)]
        body = sec(sign * half_length, 1.0)
        rings += [end, body] if sign < 0 else [body, end]
    return loft(rings)


def box(a, b, c):
    """Faces of the parallelepiped spanned by edge vectors a, b, c about the
    origin, as triangles."""
    def p(i, j, k):
        return tuple((i - 0.5) * a[n] + (j - 0.5) * b[n] + (k - 0.5) * c[n] for n in range(3))

    quads = [
        (p(0, 0, 0), p(1, 0, 0), p(1, 1, 0), p(0, 1, 0)),
        (p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)),
        (p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)),
        (p(0, 1, 0), p(1, 1, 0), p(1, 1, 1), p(0, 1, 1)),
        (p(0, 0, 0), p(0, 1, 0), p(0, 1, 1), p(0, 0, 1)),
        (p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)),
    ]
    return [t for q in quads for t in ((q[0], q[1], q[2]), (q[0], q[2], q[3]))]


def bipyramid(n, r, h):
    return loft([[(0.0, 0.0, -h)], ring(polygon(n), 0.0, (r, r)), [(0.0, 0.0, h)]])


def wavy(n, base, waves, rng):
    """A closed outline of n points with the radius varied by the given
    (frequency, amplitude, phase) waves and a little noise."""
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        r = base + sum(amp * math.cos(f * a + ph) for f, amp, ph in waves)
        r *= 1 + rng.uniform(-0.04, 0.04)
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


# ---------------------------------------------------------------------------
# The gems, by file key


def gem_shapes():
    rng = random.Random(20240611)
    shapes = {}
    # Tolerance Opal: a smooth oval cabochon on a shallow back.
    shapes["opal"] = solid(dome(polygon(24, 1.0, 0.78), 0.42, 0.16, rings_up=5, rings_down=2))
    # Wrath Ruby: an oval brilliant.
    shapes["ruby"] = solid(brilliant(polygon(10, 1.0, 0.8, math.pi / 10), 0.52, 0.2, 0.5),
                           rot_z(12))
    # Bigotry Chrysotile: a fibrous tumbled pebble, long and irregular.
    shapes["chrysotile"] = solid(dome(wavy(11, 1.0, [(2, 0.28, 0.3), (3, 0.06, 1.0)], rng),
                                      0.3, 0.25, rings_up=2, rings_down=1,
                                      jitter=(rng, 0.07)), rot_z(-20))
    # Charity Azurite: a monoclinic crystal, a rhomb prism with chisel ends.
    shapes["azurite"] = solid(prism([(0.0, 0.42), (0.3, 0.0), (0.0, -0.42), (-0.3, 0.0)],
                                    0.5, 0.32, 0.35), compose(rot_z(28), rot_x(15)))
    # Greed Emerald: an emerald step cut.
    shapes["emerald"] = solid(step_cut(1.0, 0.72, 0.22, steps=3, crown=0.2, pavilion=0.45,
                                       d=0.1), rot_z(90))
    # Sloth Galena: a cube seen corner on.
    shapes["galena"] = solid(box((1, 0, 0), (0, 1, 0), (0, 0, 1)),
                             compose(rot_z(8), rot_x(35.264), rot_y(45)))
    # Diligence Graphite: a hexagonal tablet with bevelled rims.
    hexa = polygon(6, 1.0, 1.0, math.pi / 6)
    shapes["graphite"] = solid(loft([ring(hexa, -0.12, (0.86, 0.86)), ring(hexa, -0.04),
                                     ring(hexa, 0.04), ring(hexa, 0.12, (0.86, 0.86))]),
                               compose(rot_z(5), rot_x(-12)))
    # Gluttony Hematite: a kidney-shaped rounded lump.
    shapes["hematite"] = solid(dome(wavy(18, 1.0, [(1, 0.12, 0.0), (2, 0.1, 2.0)], rng),
                                    0.5, 0.2, rings_up=3, rings_down=1, jitter=(rng, 0.03)))
    # Temperance Quartz: a doubly terminated hexagonal prism.
    shapes["quartz"] = solid(prism(polygon(6, 0.3, 0.3), 0.55, 0.3), compose(rot_z(35),
                                                                            rot_x(20)))
    # Faith Diamond: a round brilliant.
    shapes["diamond"] = solid(brilliant(polygon(16), 0.56, 0.24, 0.6))
    # Rationality Obsidian: a flaked blade, teardrop shaped and sharp edged.
    tear = [(math.cos(a) * (1.0 if math.cos(a) > 0 else 0.6 + 0.4 * math.cos(a) ** 2),
             math.sin(a) * 0.55) for a in (2 * math.pi * i / 9 for i in range(9))]
    shapes["obsidian"] = solid(dome(tear, 0.2, 0.16, rings_up=2, rings_down=1,
                                    jitter=(rng, 0.08)), rot_z(-35))
    # Humility Calcite: a rhombohedron.
    # Edges of equal length meeting at 62 degrees, seen obliquely to the
    # three-fold axis so that one rhomb face leads.
    ea = (1.0, 0.0, 0.0)
    eb = (math.cos(math.radians(62)), math.sin(math.radians(62)), 0.0)
    cx = eb[0]
    cy = (cx - cx * eb[0]) / eb[1]
    ec = (cx, cy, math.sqrt(1 - cx * cx - cy * cy))
    axis = tuple(ea[i] + eb[i] + ec[i] for i in range(3))
    shapes["calcite"] = solid(box(ea, eb, ec), compose(rot_z(15), rot_y(-22), rot_x(22), align(axis)))
    # Hubris Scheelite: a square dipyramid tipped towards the viewer.
    shapes["scheelite"] = solid(bipyramid(4, 1.0, 1.5), compose(rot_z(30), rot_x(12), rot_y(28)))
    # Creativity Tourmaline: a long trigonal prism with rounded sides.
    tri = []
    for i in range(3):
        a = 2 * math.pi * i / 3 + math.pi / 2
        for d in (-0.35, 0.0, 0.35):
            r = 0.42 if d == 0.0 else 0.36
            tri.append((r * math.cos(a + d), r * math.sin(a + d)))
    shapes["tourmaline"] = solid(prism(tri, 0.85, 0.06, 0.8), compose(rot_z(-25), rot_x(30)))
    # Goal: a brilliant on a blunted-diamond outline.
    blunt = octagon(1.0, 1.0, 0.8)
    shapes["goal"] = solid(brilliant(blunt, 0.5, 0.22, 0.45, star=False))
    # Generic: a hexagonal brilliant.
    shapes["generic"] = solid(brilliant(polygon(6), 0.5, 0.22, 0.5), rot_z(15))
    return {k: fit(v) for k, v in shapes.items()}


# Looks drawn with a separate back mesh.
WITH_BACK = ("opal", "ruby", "emerald", "diamond", "generic")


def mesh_bytes(faces):
    out = bytearray()
    for n, *pts in faces:
        for p in pts:
            out += struct.pack("<6f", n[0], n[1], n[2], p[0], p[1], p[2])
    return bytes(out)


# ---------------------------------------------------------------------------
# Images


def write_png(path, w, h, pixel):
    """An 8-bit RGBA image; pixel(u, v) gives (r, g, b, a) in 0..1 at the
    centre of each texel (u across, v down the rows)."""
    raw = bytearray()
    for j in range(h):
        raw.append(0)
        for i in range(w):
            for c in pixel((i + 0.5) / w, (j + 0.5) / h):
                raw.append(max(0, min(255, int(round(c * 255)))))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


class Noise:
    """Tileable value noise: a lattice of cells x cells random values over the
    unit square, wrapping at its edges, smoothly interpolated."""

    def __init__(self, seed, cells_u, cells_v=None):
        rng = random.Random(seed)
        self.nu = cells_u
        self.nv = cells_v or cells_u
        self.v = [[rng.random() for _ in range(self.nu)] for _ in range(self.nv)]

    def __call__(self, u, v):
        x, y = u * self.nu, v * self.nv
        i, j = math.floor(x), math.floor(y)
        fx, fy = x - i, y - j
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        i0, i1 = i % self.nu, (i + 1) % self.nu
        j0, j1 = j % self.nv, (j + 1) % self.nv
        a = self.v[j0][i0] + (self.v[j0][i1] - self.v[j0][i0]) * fx
        b = self.v[j1][i0] + (self.v[j1][i1] - self.v[j1][i0]) * fx
        return a + (b - a) * fy


def fbm(seed, cells, octaves=4, stretch=(1, 1)):
    layers = [Noise(seed + k, cells * stretch[0] * 2 ** k, cells * stretch[1] * 2 ** k)
              for k in range(octaves)]

    def f(u, v):
        total, amp, norm = 0.0, 1.0, 0.0
        for layer in layers:
            total += layer(u, v) * amp
            norm += amp
            amp *= 0.5
        return total / norm

    return f


def smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def blobs(points, u, v):
    """Sum of soft round highlights (cu, cv, radius, strength) on the torus."""
    total = 0.0
    for cu, cv, r, s in points:
        du = min(abs(u - cu), 1 - abs(u - cu))
        dv = min(abs(v - cv), 1 - abs(v - cv))
        total += s * math.exp(-(du * du + dv * dv) / (r * r))
    return total


def gem_light():
    # Surroundings mirrored in clear gems: a cool dim sky with a few bright
    # lamps and a window-like band; it repeats across its edges.
    n = fbm(11, 4, 3)
    lamps = [(0.25, 0.7, 0.07, 1.4), (0.7, 0.3, 0.05, 1.0), (0.8, 0.85, 0.1, 0.6),
             (0.1, 0.15, 0.04, 0.9)]

    def px(u, v):
        base = 0.22 + 0.18 * n(u, v)
        band = 0.5 * smooth(0.08, 0.0, abs(((u + v) % 1.0) - 0.55)) * (0.6 + 0.4 * n(v, u))
        hi = blobs(lamps, u, v) + band
        return (base * 0.85 + hi, base * 0.92 + hi, base + hi * 0.95, 1.0)

    return px


def opal_light():
    # Play of colour: patches of saturated hue; the blue channel weights
    # the patch (the back pass uses it as brightness and cover).
    hue = fbm(21, 4, 3)
    patch = fbm(22, 6, 3)

    def px(u, v):
        h = (hue(u, v) * 2.2) % 1.0
        s = smooth(0.45, 0.75, patch(u, v))
        r, g, b = hsv(h, 0.85, 1.0)
        b = max(b, 0.55)
        return (r * s + 0.15 * (1 - s), g * s + 0.18 * (1 - s), b * (0.35 + 0.65 * s), 1.0)

    return px


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - math.floor(h * 6)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]


def streaks(seed, colour, cover, angle):
    # Fibres: noise stretched along one direction, shown where it peaks.
    n = fbm(seed, 2, 3, (1, 8))
    c, s = math.cos(angle), math.sin(angle)

    def px(u, v):
        a = n((u * c - v * s) % 1.0, (u * s + v * c) % 1.0)
        alpha = cover * smooth(0.5, 0.75, a)
        return colour + (alpha,)

    return px


def patches(seed, colour_a, colour_b, lo, hi, cover, cells=4):
    n = fbm(seed, cells, 4)
    m = fbm(seed + 100, cells * 2, 2)

    def px(u, v):
        a = n(u, v)
        return mix(colour_a, colour_b, m(u, v)) + (cover * smooth(lo, hi, a),)

    return px


def speckle(seed, colour, cover, density):
    rng = random.Random(seed)
    dots = [(rng.random(), rng.random(), rng.uniform(0.01, 0.03), rng.uniform(0.5, 1.0))
            for _ in range(density)]

    def px(u, v):
        return colour + (min(1.0, cover * blobs(dots, u, v)),)

    return px


def inside(seed, colour, alpha_lo, alpha_hi, lines=0, line_angle=0.0):
    # Body colour seen through the stone: clouds, and for cleaved minerals
    # doubled parallel lines.
    # Broad swings of brightness, so that facets looking into different
    # parts of it stand apart.
    n = fbm(seed, 2, 4)
    c, s = math.cos(line_angle), math.sin(line_angle)

    def px(u, v):
        a = smooth(0.25, 0.75, n(u, v))
        shade = 0.45 + 0.55 * a
        alpha = alpha_lo + (alpha_hi - alpha_lo) * a
        if lines:
            w = (u * c + v * s) * lines
            d = min(abs(w - round(w)), abs(w + 0.12 - round(w + 0.12)))
            line = smooth(0.06, 0.0, d)
            shade += 0.25 * line
            alpha = min(1.0, alpha + 0.25 * line)
        return (colour[0] * shade, colour[1] * shade, colour[2] * shade, alpha)

    return px


def tourmaline():
    # Colour banded along the crystal's length, pink through pale to green,
    # with fine striations along it.
    stri = Noise(41, 2, 32)
    cloud = fbm(42, 3, 3)

    def px(u, v):
        # The crystal lies turned by -25 degrees: measure along that axis.
        a = math.radians(-25)
        x = (u - 0.5) * math.cos(a) + (v - 0.5) * math.sin(a) + 0.5
        pink, pale, green = (0.95, 0.25, 0.55), (0.95, 0.85, 0.75), (0.15, 0.7, 0.3)
        col = mix(pink, pale, smooth(0.3, 0.5, x)) if x < 0.5 else mix(pale, green,
                                                                     smooth(0.5, 0.7, x))
        k = 0.8 + 0.2 * stri(x % 1.0, v)
        alpha = 0.55 + 0.25 * cloud(u, v)
        return (col[0] * k, col[1] * k, col[2] * k, alpha)

    return px


def textures():
    return {
        "textures/gem-light.png": (128, gem_light()),
        "gems/opal-light.png": (128, opal_light()),
        "gems/chrysotile-dust.png": (64, streaks(31, (0.85, 0.95, 0.8), 0.8, 0.35)),
        "gems/azurite-dust.png": (64, patches(32, (0.1, 0.35, 0.75), (0.1, 0.5, 0.35), 0.55,
                                              0.7, 0.7)),
        "gems/hematite-dust.png": (64, patches(33, (0.55, 0.15, 0.08), (0.4, 0.2, 0.15), 0.5,
                                               0.68, 0.65)),
        "gems/quartz-inside.png": (64, inside(34, (0.92, 0.93, 0.95), 0.25, 0.5)),
        "gems/quartz-dust.png": (64, patches(35, (1.0, 1.0, 1.0), (0.85, 0.88, 0.9), 0.6, 0.8,
                                             0.5)),
        "gems/calcite-inside.png": (64, inside(36, (0.98, 0.9, 0.7), 0.3, 0.55, lines=5,
                                               line_angle=0.6)),
        "gems/calcite-dust.png": (64, speckle(37, (1.0, 0.98, 0.92), 0.6, 10)),
        "gems/scheelite-inside.png": (64, inside(38, (1.0, 0.75, 0.3), 0.5, 0.75)),
        "gems/scheelite-dust.png": (64, patches(39, (0.45, 0.35, 0.25), (0.6, 0.5, 0.35), 0.64,
                                                0.78, 0.45)),
        "gems/tourmaline.png": (64, tourmaline()),
    }


def main():
    for key, faces in sorted(gem_shapes().items()):
        front, back = split(faces)
        with open(os.path.join(HERE, key + ".blob"), "wb") as f:
            f.write(mesh_bytes(front))
        if key in WITH_BACK:
            with open(os.path.join(HERE, key + "-back.blob"), "wb") as f:
                f.write(mesh_bytes(back))
    os.makedirs(os.path.join(DATA, "textures"), exist_ok=True)
    for name, (size, pixel) in sorted(textures().items()):
        write_png(os.path.join(DATA, name), size, size, pixel)


if __name__ == "__main__":
    main()
