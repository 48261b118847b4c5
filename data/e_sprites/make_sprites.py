#!/usr/bin/env python3
"""Writes the flat SVG art of the intro, team members, vehicles and platform.

Run from anywhere: python3 data/e_sprites/make_sprites.py
Every picture is drawn in sprite units with y up inside one flipped group;
a 1x1 "unit:" square fixes the units, "box:NAME" rectangles give the boxes,
and "sel:" groups hold the variants that a sprite name selects.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def f(v):
    s = "%.4f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def style(color, opacity=None):
    s = "fill:%s;stroke:none" % color
    if opacity is not None:
        s += ";fill-opacity:%s" % f(opacity)
    return s


def poly(points, color, opacity=None):
    d = "M " + " L ".join("%s,%s" % (f(x), f(y)) for x, y in points) + " Z"
    return '<path d="%s" style="%s"/>' % (d, style(color, opacity))


def rect(x0, y0, x1, y1, color, label=None, opacity=None):
    lab = ' inkscape:label="%s"' % label if label else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s style="%s"/>' % (
        f(min(x0, x1)), f(min(y0, y1)), f(abs(x1 - x0)), f(abs(y1 - y0)), lab,
        style(color, opacity))


def box(name, cx, cy, rx, ry):
    return rect(cx - rx, cy - ry, cx + rx, cy + ry, "#000000", "box:" + name)


def ellipse_pts(cx, cy, rx, ry, n=32, a0=0.0, a1=2 * math.pi):
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / n), cy + ry * math.sin(a0 + (a1 - a0) * i / n))
            for i in range(n)]


def ellipse(cx, cy, rx, ry, color, opacity=None, n=32):
    return poly(ellipse_pts(cx, cy, rx, ry, n), color, opacity)


def ring(cx, cy, r_out, r_in, color, gap=0.0, n=40):
    """A ring cut open by a slit of gap radians at the upper right: one outline."""
    a0 = math.pi / 4 + gap / 2
    a1 = a0 + 2 * math.pi - gap
    outer = [(cx + r_out * math.cos(a0 + (a1 - a0) * i / n), cy + r_out * math.sin(a0 + (a1 - a0) * i / n))
             for i in range(n + 1)]
    inner = [(cx + r_in * math.cos(a0 + (a1 - a0) * i / n), cy + r_in * math.sin(a0 + (a1 - a0) * i / n))
             for i in range(n, -1, -1)]
    return poly(outer + inner, color)


def group(label, body):
    return '<g inkscape:label="%s">%s</g>' % (label, "".join(body))


def document(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" '
            'width="512" height="512" style="fill:none;stroke:none">\n'
            '<g transform="matrix(100,0,0,-100,256,256)">\n'
            + rect(0, 0, 1, 1, "#000000", "unit:") + "\n"
            + "\n".join(body) + "\n</g>\n</svg>\n")


def write(name, body):
    with open(os.path.join(HERE, name + ".svg"), "w") as out:
        out.write(document(body))


# ---- The product name: five letters, one colour each, one outline each ----

def intro():
    base, xh = -0.3, 0.6
    top = base + xh
    w = 0.12
    parts = []
    x = -1.29
    # o: a ring with a hairline slit, so its outline is a single loop
    parts.append(ring(x + 0.3, base + 0.3, 0.3, 0.3 - w, "#e4483c", gap=0.035))
    x += 0.6 + 0.12
    # r
    parts.append(poly([(x, base), (x + w, base), (x + w, 0.1), (x + 0.2, 0.18), (x + 0.34, 0.18),
                       (x + 0.34, top), (x + 0.16, top), (x + w, 0.26), (x + w, top), (x, top)],
                      "#f39a1e"))
    x += 0.34 + 0.12
    # m
    parts.append(poly([(x, base), (x + w, base), (x + w, 0.18), (x + 0.24, 0.18), (x + 0.24, base),
                       (x + 0.36, base), (x + 0.36, 0.18), (x + 0.48, 0.18), (x + 0.48, base),
                       (x + 0.6, base), (x + 0.6, top - 0.04), (x + 0.56, top), (x + 0.04, top),
                       (x, top - 0.04)], "#36b06e"))
    x += 0.6 + 0.12
    # i: the dot hangs on a thin neck
    parts.append(poly([(x + 0.02, base), (x + 0.14, base), (x + 0.14, top), (x + 0.095, top),
                       (x + 0.095, 0.38), (x + 0.16, 0.38), (x + 0.16, 0.54), (x, 0.54), (x, 0.38),
                       (x + 0.065, 0.38), (x + 0.065, top), (x + 0.02, top)], "#2e8fd6"))
    x += 0.16 + 0.12
    # k
    parts.append(poly([(x, base), (x + w, base), (x + w, -0.06), (x + 0.26, base), (x + 0.40, base),
                       (x + 0.20, 0.04), (x + 0.38, top), (x + 0.24, top), (x + w, 0.12),
                       (x + w, 0.6), (x, 0.6)], "#8d5ad1"))
    # drawn 1.3 times larger than laid out, around the origin
    write("intro-ormik", ['<g transform="matrix(1.3,0,0,1.3,0,0)">' + "".join(parts) + "</g>"])


# ---- Team members ----
# A member stands in the frame of its "body" box: x -0.5..0.5, y 0..2.
# The face goes on the "head" box; costumes cover the same "body" box.

SKIN = "#efc49b"
SKIN_DARK = "#d9a577"
PALETTE = ["#d64541", "#e67e22", "#f1c40f", "#2ecc71", "#1abc9c", "#3498db", "#2c5aa0",
           "#9b59b6", "#8e44ad", "#34495e", "#7f8c8d", "#c0392b", "#16a085", "#f39c9c"]
HAIR = ["#3b2414", "#6b3e1f", "#a0622d", "#d9b25c", "#1c1c1c", "#8a8a8a", "#b5442b",
        "#efe3c2", "#5b3a8c", "#2a4d8f", "#3b2414", "#d9b25c", "#1c1c1c", "#b5442b"]
SHOES = ["#3a2a1e", "#1f2a3a", "#5a1e1e"]


def person_body(height, width, legs, shoes, skin=SKIN):
    """A plain figure of the given height (feet at 0) and shoulder half-width."""
    hip = height * 0.45
    shoulder = height * 0.78
    head_r = 0.2 + height * 0.03  # children have the larger heads
    head_y = shoulder + head_r * 1.05
    p = []
    # legs
    p.append(rect(-width * 0.55, 0.08, -0.04, hip + 0.05, legs))
    p.append(rect(0.04, 0.08, width * 0.55, hip + 0.05, legs))
    # shoes
    p.append(poly([(-width * 0.6, 0), (0.0, 0), (-0.02, 0.1), (-width * 0.6, 0.1)], shoes))
    p.append(poly([(0.02, 0), (width * 0.75, 0), (width * 0.7, 0.1), (0.02, 0.1)], shoes))
    # arms (skin: the costume covers their upper part)
    p.append(rect(-width - 0.1, hip - 0.05, -width + 0.02, shoulder - 0.05, skin))
    p.append(rect(width - 0.02, hip - 0.05, width + 0.1, shoulder - 0.05, skin))
    # torso
    p.append(poly([(-width * 0.8, hip), (width * 0.8, hip), (width, shoulder - 0.05),
                   (width * 0.8, shoulder), (-width * 0.8, shoulder), (-width, shoulder - 0.05)],
                  SKIN_DARK))
    # neck and head
    p.append(rect(-0.07, shoulder - 0.05, 0.07, head_y - head_r * 0.5, skin))
    p.append(ellipse(0, head_y, head_r * 0.9, head_r, skin))
    boxes = [box("body", 0, 1, 0.5, 1), box("head", 0, head_y, head_r, head_r)]
    return p + boxes, (hip, shoulder, width)


def costume(hip, shoulder, width, n, prof):
    c = PALETTE[(n * 5) % len(PALETTE)]
    c2 = PALETTE[(n * 5 + 3) % len(PALETTE)]
    style_no = n % 4
    p = []
    if prof and style_no in (0, 2):
        # a long coat, open at the front
        p.append(poly([(-width - 0.12, hip - 0.35), (-0.03, hip - 0.35), (-0.03, shoulder),
                       (-width * 0.8, shoulder + 0.02), (-width - 0.12, shoulder - 0.05)], c))
        p.append(poly([(0.03, hip - 0.35), (width + 0.12, hip - 0.35), (width + 0.12, shoulder - 0.05),
                       (width * 0.8, shoulder + 0.02), (0.03, shoulder)], c))
        p.append(rect(-0.03, hip - 0.05, 0.03, shoulder, c2))
    else:
        # shirt with sleeves, and a band or a belt
        p.append(poly([(-width * 0.85, hip - 0.02), (width * 0.85, hip - 0.02),
                       (width + 0.12, shoulder - 0.3), (width + 0.12, shoulder - 0.04),
                       (width * 0.8, shoulder + 0.02), (-width * 0.8, shoulder + 0.02),
                       (-width - 0.12, shoulder - 0.04), (-width - 0.12, shoulder - 0.3)], c))
        if style_no == 1:
            p.append(rect(-width * 0.85, hip + 0.06, width * 0.85, hip + 0.12, c2))
        elif style_no == 3:
            p.append(poly([(-0.1, shoulder + 0.02), (0.1, shoulder + 0.02), (0, shoulder - 0.14)], c2))
        else:
            p.append(rect(-width * 0.85, hip - 0.02, width * 0.85, hip + 0.05, "#2b2b2b"))
    return p + [box("body", 0, 1, 0.5, 1)]


def team_person(role, height, width, legs_set):
    body = []
    for i, name in enumerate(["none", "1", "2", "3"]):
        if name == "none":
            parts, _ = person_body(height, width, "#9a9a9a", "#6d6d6d", "#b8b8b8")
        else:
            parts, _ = person_body(height, width * (1 + 0.08 * (i - 2)), legs_set[i - 1],
                                   SHOES[i - 1])
        body.append(group("sel:" + name, parts))
    _, (hip, shoulder, w) = person_body(height, width, "#000", "#000")
    for n in range(1, 15):
        body.append(group("sel:costume-%d" % n, costume(hip, shoulder, w, n, role == "prof")))
    write("team-" + role, body)


# ---- Faces: the head is the box (-0.5..0.5)^2; features fit their boxes ----

FEATURES = {
    "leye": (-0.17, 0.06, 0.1, 0.08),
    "reye": (0.17, 0.06, 0.1, 0.08),
    "nose": (0.0, -0.1, 0.07, 0.09),
    "mouth": (0.0, -0.3, 0.16, 0.07),
    "hair": (0.0, 0.3, 0.5, 0.3),
}


def eye(cx, cy, rx, ry, n, right):
    s = n % 4
    p = []
    if s == 0:
        p.append(ellipse(cx, cy, rx * 0.45, ry * 0.6, "#222222"))
    elif s == 1:
        p.append(ellipse(cx, cy, rx, ry, "#ffffff"))
        p.append(ellipse(cx, cy - ry * 0.1, rx * 0.45, ry * 0.55, ["#3a6ea5", "#5b3a1a"][n % 2]))
    elif s == 2:
        p.append(rect(cx - rx, cy - ry * 0.2, cx + rx, cy + ry * 0.2, "#222222"))
    else:
        p.append(ellipse(cx, cy, rx * 0.8, ry * 0.8, "#ffffff"))
        p.append(ellipse(cx + (rx * 0.25 if right else -rx * 0.25) * (1 if n < 4 else -1), cy,
                         rx * 0.35, ry * 0.45, "#1e1e1e"))
    if n >= 4:
        # a brow
        tilt = 0.03 if right else -0.03
        p.append(poly([(cx - rx, cy + ry * 1.2 - tilt), (cx + rx, cy + ry * 1.2 + tilt),
                       (cx + rx, cy + ry * 1.5 + tilt), (cx - rx, cy + ry * 1.5 - tilt)],
                      "#4a3020"))
    return p


def nose(cx, cy, rx, ry, n):
    s = n % 4
    if s == 0:
        return [poly([(cx, cy + ry), (cx + rx, cy - ry), (cx - rx, cy - ry)], SKIN_DARK)]
    if s == 1:
        return [ellipse(cx, cy, rx * 0.8, ry * 0.7, SKIN_DARK)]
    if s == 2:
        return [poly([(cx - rx * 0.3, cy + ry), (cx + rx, cy - ry), (cx - rx * 0.3, cy - ry)],
                     SKIN_DARK)]
    return [ellipse(cx, cy, rx, ry * 0.5, "#e08a7a" if n >= 4 else SKIN_DARK)]


def mouth(cx, cy, rx, ry, n):
    s = n % 4
    col = "#a8383a" if n < 4 else "#7a2a2c"
    if s == 0:
        return [poly(ellipse_pts(cx, cy + ry * 0.6, rx, ry * 1.6, 16, math.pi, 2 * math.pi)
                     + [(cx + rx * 0.9, cy + ry * 0.6)], col)]
    if s == 1:
        return [rect(cx - rx, cy - ry * 0.25, cx + rx, cy + ry * 0.25, col)]
    if s == 2:
        return [ellipse(cx, cy, rx * 0.45, ry * 0.8, col)]
    return [poly([(cx - rx, cy + ry * 0.3), (cx + rx, cy + ry * 0.3), (cx + rx * 0.5, cy - ry),
                  (cx - rx * 0.5, cy - ry)], col),
            rect(cx - rx * 0.6, cy, cx + rx * 0.6, cy + ry * 0.3, "#ffffff")]


def hair(n):
    c = HAIR[n - 1]
    s = (n - 1) % 5
    inner = ellipse_pts(0, 0.02, 0.4, 0.34, 20, math.pi, 0)[::1] + [(0.4, 0.02)]
    if s == 0:  # short cap
        return [poly(ellipse_pts(0, 0.02, 0.48, 0.56, 24, 0, math.pi) + [(-0.48, 0.02)] + inner, c)]
    if s == 1:  # long at the sides
        return [poly([(0.54, -0.45)] + ellipse_pts(0, 0.02, 0.54, 0.58, 24, 0, math.pi)
                     + [(-0.54, 0.02), (-0.54, -0.45), (-0.4, -0.45)] + inner + [(0.4, -0.45)], c)]
    if s == 2:  # spikes
        pts = []
        for i in range(13):
            a = math.pi * i / 12
            r = 0.62 if i % 2 else 0.48
            pts.append((r * math.cos(a), 0.02 + r * 1.05 * math.sin(a)))
        return [poly(pts + inner, c)]
    if s == 3:  # a bun on top
        return [poly(ellipse_pts(0, 0.02, 0.48, 0.54, 24, 0, math.pi) + [(-0.48, 0.02)] + inner, c),
                ellipse(0, 0.62, 0.16, 0.12, c)]
    # side parting
    return [poly([(-0.5, 0.05), (-0.45, 0.35), (-0.2, 0.52), (0.2, 0.53), (0.45, 0.38), (0.52, 0.05),
                  (0.44, 0.2), (0.1, 0.32), (-0.35, 0.22)], c)]


def team_face():
    body = []
    face = [ellipse(0, 0, 0.42, 0.5, SKIN),
            ellipse(-0.42, 0.0, 0.06, 0.1, SKIN_DARK), ellipse(0.42, 0.0, 0.06, 0.1, SKIN_DARK),
            box("head", 0, 0, 0.5, 0.5)]
    for name, (cx, cy, rx, ry) in FEATURES.items():
        face.append(box(name, cx, cy, rx, ry))
    body.append(group("sel:1", face))
    for kind in ("leye", "reye", "nose", "mouth"):
        cx, cy, rx, ry = FEATURES[kind]
        for n in range(1, 9):
            if kind in ("leye", "reye"):
                parts = eye(cx, cy, rx, ry, n - 1, kind == "reye")
            elif kind == "nose":
                parts = nose(cx, cy, rx, ry, n - 1)
            else:
                parts = mouth(cx, cy, rx, ry, n - 1)
            body.append(group("sel:%s-%d" % (kind, n), parts + [box(kind, cx, cy, rx, ry)]))
    cx, cy, rx, ry = FEATURES["hair"]
    for n in range(1, 15):
        body.append(group("sel:hair-%d" % n, hair(n) + [box("hair", cx, cy, rx, ry)]))
    write("team-face", body)


# ---- Vehicle: the "car" box is 1.5 by 0.5 around the origin, wheels at x = -0.5 and 0.5 ----

CAR_COLORS = ["#d64541", "#2c7fb8", "#f0b51e", "#3aa55d", "#8e5bd0"]
TIRE = "#2a2a2a"


def car_box():
    return box("car", 0, 0, 0.75, 0.25)


def wheel(cx, n):
    c = CAR_COLORS[n - 1]
    p = [ellipse(cx, 0, 0.25, 0.25, TIRE, n=36), ellipse(cx, 0, 0.16, 0.16, "#c9c9c9", n=28)]
    spokes = 3 + (n - 1) % 3
    for i in range(spokes):
        a = 2 * math.pi * i / spokes + 0.3
        ca, sa = math.cos(a), math.sin(a)
        # a thin bar from the hub to the rim
        p.append(poly([(cx + 0.03 * -sa, 0.03 * ca), (cx + 0.15 * ca - 0.03 * sa, 0.15 * sa + 0.03 * ca),
                       (cx + 0.15 * ca + 0.03 * sa, 0.15 * sa - 0.03 * ca), (cx + 0.03 * sa, -0.03 * ca)],
                      "#8a8a8a"))
    p.append(ellipse(cx, 0, 0.06, 0.06, c, n=16))
    return p + [box("wheel", cx, 0, 0.25, 0.25), car_box()]


def spring(n):
    c = CAR_COLORS[n - 1]
    pts_top, pts_bot = [], []
    k = 7
    for i in range(k + 1):
        x = -0.35 + 0.7 * i / k
        y = 0.03 if i % 2 else -0.05
        pts_top.append((x, y + 0.04))
        pts_bot.append((x, y))
    return [poly(pts_bot + pts_top[::-1], c), rect(-0.38, -0.07, -0.3, 0.04, "#555555"),
            rect(0.3, -0.07, 0.38, 0.04, "#555555"),
            box("spring", 0, -0.01, 0.36, 0.06), car_box()]


def bbody(n):
    c = CAR_COLORS[n - 1]
    s = (n - 1) % 3
    if s == 0:
        pts = [(-0.75, 0.05), (0.02, 0.05), (0.02, 0.4), (-0.55, 0.4), (-0.75, 0.25)]
    elif s == 1:
        pts = [(-0.72, 0.05), (0.02, 0.05), (0.02, 0.3), (-0.3, 0.45), (-0.6, 0.45), (-0.72, 0.3)]
    else:
        pts = [(-0.75, 0.05), (0.02, 0.05), (0.02, 0.35), (-0.75, 0.35)]
    return [poly(pts, c), rect(-0.6, 0.2, -0.2, 0.3, "#bfe3f5" if s != 2 else "#ffffff"),
            rect(-0.75, 0.05, -0.68, 0.12, "#ff5a3c"), car_box()]


def fbody(n):
    c = CAR_COLORS[n - 1]
    s = (n - 1) % 3
    if s == 0:
        pts = [(-0.02, 0.05), (0.72, 0.05), (0.75, 0.18), (0.35, 0.25), (0.2, 0.4), (-0.02, 0.4)]
    elif s == 1:
        pts = [(-0.02, 0.05), (0.7, 0.05), (0.7, 0.25), (0.1, 0.3), (-0.02, 0.3)]
    else:
        pts = [(-0.02, 0.05), (0.75, 0.05), (0.65, 0.2), (0.3, 0.35), (-0.02, 0.35)]
    return [poly(pts, c), rect(0.64, 0.08, 0.72, 0.14, "#fff3a0"), car_box()]


def team_car():
    body = []
    whole = [ellipse(0, -0.27, 0.75, 0.05, "#000000", 0.25)]
    whole += [poly([(-0.72, 0.05), (0.72, 0.05), (0.72, 0.22), (0.3, 0.3), (0.15, 0.42),
                    (-0.55, 0.42), (-0.72, 0.25)], "#9a9a9a")]
    for cx in (-0.5, 0.5):
        whole += [ellipse(cx, 0, 0.25, 0.25, TIRE, n=36), ellipse(cx, 0, 0.1, 0.1, "#c9c9c9")]
    body.append(group("sel:none", whole + [car_box()]))
    body.append(group("sel:shadow", [ellipse(0, -0.27, 0.78, 0.05, "#000000", 0.3), car_box()]))
    for n in range(1, 6):
        body.append(group("sel:bwheel-%d" % n, wheel(-0.5, n)))
        body.append(group("sel:fwheel-%d" % n, wheel(0.5, n)))
        body.append(group("sel:spring-%d" % n, spring(n)))
        body.append(group("sel:bbody-%d" % n, bbody(n)))
        body.append(group("sel:fbody-%d" % n, fbody(n)))
    write("team-car", body)


# ---- Result markers: hover over the vehicle, 1 unit = 1 world unit ----

def disc_with(color, mark):
    return [ellipse(0, 0.5, 0.2, 0.2, "#ffffff", n=36), ellipse(0, 0.5, 0.17, 0.17, color, n=36)] + mark


def check():
    return [poly([(-0.1, 0.52), (-0.06, 0.56), (-0.02, 0.5), (0.08, 0.62), (0.11, 0.58), (-0.02, 0.42)],
                 "#ffffff")]


def star(cx, cy, r, color):
    pts = []
    for i in range(10):
        a = math.pi / 2 + math.pi * i / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return poly(pts, color)


def cross():
    t = 0.02
    return [poly([(-0.09 + t, 0.41), (0.09, 0.59 - t), (0.09 - t, 0.59), (-0.09, 0.41 + t)], "#ffffff"),
            poly([(0.09 - t, 0.41), (0.09, 0.41 + t), (-0.09 + t, 0.59), (-0.09, 0.59 - t)], "#ffffff")]


def markers():
    green, red, gold = "#2fa55a", "#d8433b", "#f2b01e"
    clock = [ellipse(0, 0.5, 0.11, 0.11, "#ffffff", n=28), ellipse(0, 0.5, 0.085, 0.085, red, n=28),
             rect(-0.012, 0.49, 0.012, 0.58, "#ffffff"), rect(-0.012, 0.488, 0.06, 0.512, "#ffffff")]
    body = [
        group("sel:won", disc_with(green, check())),
        group("sel:wonpar", disc_with(green, check()) + [star(0.17, 0.67, 0.08, gold)]),
        group("sel:wonbest", [star(0, 0.5, 0.26, "#ffffff"), star(0, 0.5, 0.22, gold)]
              + [poly([(-0.08, 0.5), (-0.05, 0.53), (-0.015, 0.48), (0.06, 0.58), (0.085, 0.55),
                       (-0.015, 0.42)], "#ffffff")]),
        group("sel:wonbestpar", [star(0, 0.5, 0.26, "#ffffff"), star(0, 0.5, 0.22, gold)]
              + [poly([(-0.08, 0.5), (-0.05, 0.53), (-0.015, 0.48), (0.06, 0.58), (0.085, 0.55),
                       (-0.015, 0.42)], "#ffffff"), star(0.2, 0.7, 0.08, green)]),
        group("sel:lost", disc_with(red, cross())),
        group("sel:losttime", disc_with(red, clock)),
    ]
    write("marker", body)


# ---- The path computer readout, origin at the screen's lower right corner ----

INK = "#23313f"
SEGMENTS = {  # seven segments: a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg", "6": "acdefg",
    "7": "abc", "8": "abcdefg", "9": "abcdfg"}


def digit(ch, color=INK):
    t = 0.12
    seg = {"a": (0.06, 1 - t, 0.54, 1), "d": (0.06, 0, 0.54, t), "g": (0.06, 0.5 - t / 2, 0.54, 0.5 + t / 2),
           "f": (0, 0.53, t, 0.97), "b": (0.6 - t, 0.53, 0.6, 0.97),
           "e": (0, 0.03, t, 0.47), "c": (0.6 - t, 0.03, 0.6, 0.47)}
    return [rect(*seg[k], color) for k in SEGMENTS[ch]]


def target_icon(cx, cy, r, crossed=False):
    p = [ellipse(cx, cy, r, r, "#d8433b", n=28), ellipse(cx, cy, r * 0.7, r * 0.7, "#ffffff", n=28),
         ellipse(cx, cy, r * 0.4, r * 0.4, "#d8433b", n=20)]
    if crossed:
        p.append(poly([(cx - r, cy - r * 0.8), (cx - r * 0.8, cy - r), (cx + r, cy + r * 0.8),
                       (cx + r * 0.8, cy + r)], INK))
    return p


def gem_icon(cx, cy, r):
    return [poly([(cx - r, cy + r * 0.3), (cx - r * 0.5, cy + r * 0.8), (cx + r * 0.5, cy + r * 0.8),
                  (cx + r, cy + r * 0.3), (cx, cy - r)], "#2e9bd6"),
            poly([(cx - r * 0.5, cy + r * 0.3), (cx + r * 0.5, cy + r * 0.3), (cx, cy - r * 0.6)], "#8fd3f5")]


def slots():
    p, boxes = [], []
    x = 0.65
    for name in ("m10", "m1", ":", "s10", "s1", ".", "h10", "h1"):
        if name == ":":
            p += [rect(x + 0.01, 0.28, x + 0.07, 0.34, INK), rect(x + 0.01, 0.46, x + 0.07, 0.52, INK)]
            x += 0.1
        elif name == ".":
            p.append(rect(x + 0.01, 0.22, x + 0.07, 0.28, INK))
            x += 0.1
        else:
            boxes.append(box(name, x + 0.108, 0.4, 0.108, 0.18))
            x += 0.236
    return p + boxes


def computer():
    body = [
        rect(-0.62, 0.02, -0.02, 0.26, "#5d6d7e"),
        rect(-0.6, 0.04, -0.04, 0.24, "#7f8fa0"),
        rect(-0.58, 0.06, -0.06, 0.13, "#4a5866"),
        rect(-0.5, 0.215, -0.14, 0.235, "#2b333b"),  # the paper slot
    ]
    lights = [box("l%d" % k, -0.5 + 0.09 * (k - 1), 0.17, 0.025, 0.025) for k in range(1, 6)]
    paper = [rect(-0.49, 0.2, -0.15, 0.5, "#fbfaf3"), rect(-0.49, 0.2, -0.47, 0.5, "#e3e1d4"),
             box("message", -0.32, 0.4, 0.15, 0.055)]
    groups = [group("sel:body", body + lights), group("sel:paper", paper)]
    frame = box("box", 1.1, 0.4, 1.1, 0.4)
    groups.append(group("sel:message-rec", target_icon(0.32, 0.4, 0.24) + slots() + [frame]))
    groups.append(group("sel:message-recgem", target_icon(0.17, 0.4, 0.14) + gem_icon(0.46, 0.4, 0.14)
                        + slots() + [frame]))
    dashes = [rect(0.7 + 0.3 * i, 0.36, 0.9 + 0.3 * i, 0.44, INK) for i in range(5)]
    groups.append(group("sel:message-norec", target_icon(0.32, 0.4, 0.24, True) + dashes + [frame]))
    for d in "0123456789":
        groups.append(group("sel:message-" + d, digit(d) + [box("box", 0.3, 0.5, 0.3, 0.5)]))
    # the recommended exit: two chevrons closing in on the portal
    chev = []
    for sgn in (1, -1):
        chev.append(poly([(-0.7, sgn * 1.0), (0, sgn * 0.55), (0.7, sgn * 1.0), (0.7, sgn * 0.8),
                          (0, sgn * 0.35), (-0.7, sgn * 0.8)], "#f2b01e", 0.85))
    groups.append(group("sel:message-marker", chev + [box("portal", 0, 0, 1, 1)]))
    write("computer", groups)


def lab_lights():
    off = [ellipse(0, 0, 0.025, 0.025, "#3a3f44", n=20), ellipse(-0.006, 0.006, 0.008, 0.008, "#5a6168", n=12)]
    groups = [group("sel:1", off + [box("box", 0, 0, 0.025, 0.025)])]
    for n, c in ((2, "#ff4b3a"), (3, "#ffd23a"), (4, "#4bff7a")):
        groups.append(group("sel:%d" % n, [ellipse(0, 0, 0.025, 0.025, c, n=20),
                                           ellipse(-0.007, 0.007, 0.009, 0.009, "#ffffff", 0.7, n=12),
                                           box("box", 0, 0, 0.025, 0.025)]))
    write("lab-computer-l", groups)


# ---- The team platform and the name entry, both in the platform's frame ----
# Members stand on the slab top (y = -0.15); the vehicle to their right. The
# slab is thin enough that, at full size during name entry, it stays above
# the key hints at the bottom of the window.

def platform():
    body = [rect(-0.95, -0.21, 0.95, -0.15, "#5b4e66"), rect(-0.95, -0.17, 0.95, -0.15, "#8a7a96"),
            rect(-0.9, -0.23, -0.8, -0.21, "#3e3447"), rect(0.8, -0.23, 0.9, -0.21, "#3e3447"),
            box("prof", -0.75, 0.15, 0.12, 0.3), box("kid2", -0.45, 0.15, 0.12, 0.3),
            box("kid1", -0.2, 0.15, 0.12, 0.3), box("car", 0.45, 0.0, 0.42, 0.15),
            box("info-names", 0, -0.34, 0.9, 0.06), box("info-other", 0, -0.47, 0.9, 0.05)]
    write("team-platform", body)


PANEL_ROWS = {"prof": 1.1, "kid2": 0.92, "kid1": 0.74, "car": 0.56}
PANEL_COLORS = {"prof": "#6c4f8f", "kid1": "#2f7fb5", "kid2": "#2f9a6a", "car": "#c2492f"}


def panel(name):
    y = PANEL_ROWS[name]
    c = PANEL_COLORS[name]
    x0, x1, h = -0.95, 0.05, 0.075
    return [poly([(x0 + 0.02, y - h), (x1 - 0.02, y - h), (x1, y - h + 0.02), (x1, y + h - 0.02),
                  (x1 - 0.02, y + h), (x0 + 0.02, y + h), (x0, y + h - 0.02), (x0, y - h + 0.02)], c),
            rect(x0 + 0.03, y - h + 0.015, x0 + 0.06, y + h - 0.015, "#ffffff", opacity=0.5),
            box("name", (x0 + 0.09 + x1 - 0.03) / 2, y, (x1 - 0.03 - x0 - 0.09) / 2, 0.05)]


def go_letters(dx, dy, color):
    x, base, top, w = 0.33 + dx, 0.3 + dy, 0.42 + dy, 0.035
    g = poly([(x, base - 0.06), (x + 0.12, base - 0.06), (x + 0.12, top), (x, top), (x, base),
              (x + 0.085, base), (x + 0.085, base - 0.06 + w), (x, base - 0.06 + w)], color)
    g_in = (x + w, base + w, x + 0.085, top - w)
    x2 = x + 0.15
    o = [poly([(x2, base), (x2 + 0.12, base), (x2 + 0.12, top), (x2, top)], color)]
    return [g, rect(*g_in, "#ffffff")] + o + [rect(x2 + w, base + w, x2 + 0.12 - w, top - w, "#ffffff")]


def name_entry():
    for name in PANEL_ROWS:
        write("ui-name-" + name, panel(name))
    write("ui-name-instr", [rect(0.15, 0.49, 0.95, 1.17, "#ffffff", opacity=0.01),
                            box("box", 0.55, 0.83, 0.4, 0.34)])
    # the bubble over the vehicle and the word in three layers: shadow, fill, shine
    bubble = [ellipse(0.45, 0.36, 0.22, 0.13, "#2b2233", n=40),
              ellipse(0.45, 0.36, 0.2, 0.112, "#ffffff", n=40),
              poly([(0.38, 0.26), (0.44, 0.25), (0.4, 0.14)], "#2b2233")]
    write("ui-name-go", [group("sel:bubble", bubble),
                         group("sel:bot", go_letters(0.008, -0.008, "#2b2233")),
                         group("sel:mid", go_letters(0, 0, "#e0532f")),
                         group("sel:top", [rect(0.34, 0.405, 0.44, 0.412, "#ffd9c7"),
                                           rect(0.49, 0.405, 0.59, 0.412, "#ffd9c7")])])


# ---- The lab, drawn in the lab zone's own coordinates ----
# The lab's portal is at (1, 0.5) facing down, so the art's "portal" box is
# that portal's box turned half a turn (right (-1, 0), up (0, -1.5)) and the
# art lands on the zone unmoved; memories and the computer's lights are
# placed in the same coordinates.

MEMORY_TAGS = ["intro", "gem-charity", "gem-greed", "gem-tolerance", "gem-wrath", "gem-bigotry", "gem-sloth",
               "gem-diligence", "gem-gluttony", "gem-temperance", "gem-faith", "gem-rationality",
               "gem-humility", "gem-hubris", "gem-creativity", "shadow", "lost", "end-badgravity",
               "end-badmirror", "end-none", "end-some", "end-full"]
GEM_COLORS = ["#e84b5a", "#f2b01e", "#7dc242", "#d8433b", "#8a5a2f", "#9aa3ad", "#3a8fd6", "#e67e22",
              "#5bc0de", "#f5f5f5", "#4b6cd1", "#c9a0dc", "#b5442b", "#ff7ac8"]
FLOOR = -1.0


def turned_box(name, cx, cy, rx, ry):
    """A box whose right and up point left and down."""
    return ('<g transform="matrix(-1,0,0,-1,0,0)">' + box(name, -cx, -cy, rx, ry) + "</g>")


# The lab is drawn compact around a camera box 11.6 by 6.2 units, so that the
# computers' labels (0.15 and 0.08 units tall) read at the window's size; the
# portal's doorway stands whole at the right edge of that view, dark inside,
# with a strip of wall beyond it, so that its glow reads as light through a
# door.
BOARD = (-8.5, -0.8, -5.5, 0.85)      # memory board, inside the frame
CABINET = (-8.55, 1.3, -5.45, 4.35)   # challenge files
DRAWERS = [(-8.35 + 0.95 * c, 2.45, -7.5 + 0.95 * c, 4.15) for c in range(3)]
CONSOLE = (-5.05, 1.7, -2.95, 4.35)   # control
COMPUTER = (-5.05, FLOOR, -2.95, 1.35)  # path computer
SCREEN = (-4.9, 0.5, -3.7, 1.2)
RECALL = (-2.65, 2.25, -1.35, 3.55)   # recall: a shredder on the wall


def memory_place(i):
    """Two rows of memories above the board's label and two below."""
    col, row = i % 6, i // 6
    return BOARD[0] + 0.3 + col * 0.48, (0.68, 0.36, -0.34, -0.65)[row]


def memory(i, tag):
    """The memory's picture, drawn at 0.5 scale around its place."""
    cx, cy = memory_place(i)
    p = [rect(-0.4, -0.3, 0.4, 0.3, "#fdfbf2"), rect(-0.34, -0.2, 0.34, 0.25, "#d9e4ec")]
    if tag.startswith("gem-"):
        c = GEM_COLORS[MEMORY_TAGS.index(tag) - 1]
        r = 0.17
        p += [poly([(-r, 0.05 + r * 0.3), (-r * 0.5, 0.05 + r * 0.8),
                    (r * 0.5, 0.05 + r * 0.8), (r, 0.05 + r * 0.3), (0, 0.05 - r)], c)]
    elif tag == "intro":
        p.append(star(0, 0.03, 0.18, "#f2b01e"))
    elif tag == "shadow":
        p += [ellipse(0, 0.14, 0.07, 0.07, "#2b2233"), rect(-0.08, -0.18, 0.08, 0.07, "#2b2233")]
    elif tag == "lost":
        p += [ring(0, 0.08, 0.12, 0.07, "#d8433b", gap=1.6), rect(-0.03, -0.1, 0.03, -0.02, "#d8433b"),
              rect(-0.03, -0.17, 0.03, -0.12, "#d8433b")]
    else:
        c = {"end-badgravity": "#8a5a2f", "end-badmirror": "#9aa3ad", "end-none": "#7f8c8d",
             "end-some": "#3a8fd6", "end-full": "#f2b01e"}[tag]
        p += [rect(-0.2, -0.18, -0.17, 0.22, "#5b4e66"),
              poly([(-0.17, 0.22), (0.22, 0.12), (-0.17, 0.02)], c)]
    p.append(box("box", 0, 0, 0.4, 0.3))
    return ['<g transform="matrix(0.5,0,0,0.5,%s,%s)">' % (f(cx), f(cy))] + p + ["</g>"]


def open_rect(x0, y0, x1, y1, color, holes):
    """A rectangle left open where the holes are; the holes share one band of
    heights and lie side by side, left to right."""
    hy0, hy1 = holes[0][1], holes[0][3]
    parts = [rect(x0, y0, x1, hy0, color), rect(x0, hy1, x1, y1, color)]
    x = x0
    for hx0, _, hx1, _ in holes:
        parts.append(rect(x, hy0, hx0, hy1, color))
        x = hx1
    return parts + [rect(x, hy0, x1, hy1, color)]


def centre(r):
    return (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, (r[2] - r[0]) / 2, (r[3] - r[1]) / 2


def lab():
    # A dark wall, so that the white labels read wherever they fall.
    wall, trim = "#4a545f", "#3a424b"
    p = open_rect(-12, FLOOR, 12, 8, wall, DRAWERS)
    p += [rect(-12, -4, 12, FLOOR, "#6b5a4a"), rect(-12, FLOOR - 0.08, 12, FLOOR, "#4e4236"),
          rect(-12, 4.45, 12, 4.6, trim)]
    # the portal: a dark doorway in its frame
    p += [rect(0, FLOOR, 2, 2, "#23282e"),
          rect(-0.25, FLOOR, 0, 2.25, "#8a7a9a"), rect(2, FLOOR, 2.25, 2.25, "#8a7a9a"),
          rect(-0.25, 2, 2.25, 2.25, "#8a7a9a")]
    # memory board: a dark cork board
    bx0, by0, bx1, by1 = BOARD
    p += [rect(bx0 - 0.1, by0 - 0.1, bx1 + 0.1, by1 + 0.1, "#2e2219"), rect(bx0, by0, bx1, by1, "#5a4030")]
    # challenge files: a cabinet with three open drawers
    cx0, cy0, cx1, cy1 = CABINET
    p += open_rect(cx0, cy0, cx1, cy1, "#6f7f8f", DRAWERS)
    p += open_rect(cx0 + 0.12, cy0 + 0.12, cx1 - 0.12, cy1 - 0.12, "#566472", DRAWERS)
    for x0, y0, x1, _ in DRAWERS:
        p.append(rect(x0 - 0.04, y0 - 0.08, x1 + 0.04, y0, "#3d4853"))
    # path computer: a cabinet with a screen and nine lights
    kx0, ky0, kx1, ky1 = COMPUTER
    p += [rect(kx0, ky0, kx1, ky1, "#34404c"), rect(kx0 + 0.12, ky0 + 0.12, kx1 - 0.12, ky1 - 0.12, "#40505f"),
          rect(*SCREEN, "#1c2226")]
    # the control console: start or continue the journey
    ox0, oy0, ox1, oy1 = CONSOLE
    bxc, byc = (ox0 + ox1) / 2, oy1 - 0.65
    p += [rect(ox0, oy0, ox1, oy1, "#27392f"), rect(ox0 + 0.12, oy0 + 0.12, ox1 - 0.12, oy1 - 0.12, "#33503f"),
          ellipse(bxc, byc, 0.45, 0.45, "#1a1522", n=40), ellipse(bxc, byc, 0.37, 0.37, "#3fbf6a", n=40),
          poly([(bxc - 0.15, byc - 0.22), (bxc - 0.15, byc + 0.22), (bxc + 0.22, byc)], "#ffffff")]
    # recall: a shredder
    rx0, ry0, rx1, ry1 = RECALL
    p += [rect(rx0 + 0.1, ry0, rx1 - 0.1, ry1 - 0.3, "#6a2a2a"), rect(rx0, ry1 - 0.3, rx1, ry1, "#4a1e1e"),
          rect(rx0 + 0.2, ry1 - 0.18, rx1 - 0.2, ry1 - 0.12, "#101010")]
    for i in range(5):
        x = rx0 + 0.25 + 0.19 * i
        p.append(rect(x, ry0 + 0.15, x + 0.07, ry1 - 0.45, "#8a4040"))
    boxes = [turned_box("portal", 1, 0.5, 1, 1.5),
             box("camera", -2.95, 1.5, 5.8, 3.1),
             box("car", -1.05, FLOOR + 0.25, 0.75, 0.25),
             box("prof", -3.05, FLOOR + 0.5, 0.25, 0.5), box("kid2", -2.55, FLOOR + 0.5, 0.25, 0.5),
             box("kid1", -2.1, FLOOR + 0.5, 0.25, 0.5),
             box("memories", *centre((bx0 - 0.1, by0 - 0.1, bx1 + 0.1, by1 + 0.1))),
             # centred on the cabinet's face below the drawers, where its
             # labels read; framed open, the files stand in the upper half,
             # clear of the key help
             box("challenge", (cx0 + cx1) / 2, DRAWERS[0][1] - 0.22, 1.55, 1.6),
             box("computer", *centre(COMPUTER)), box("play", *centre(CONSOLE)),
             box("recall", *centre(RECALL))]
    boxes += [box("challenge-file-%d" % c, *centre(d)) for c, d in enumerate(DRAWERS)]
    write("lab", p + boxes)

    # the files: a folder front with the label on its face
    def front(color, tab):
        return [poly([(-0.4, 0), (0.4, 0), (0.4, 0.26), (-0.4, 0.26)], color),
                rect(-0.38, 0.02, 0.38, 0.24, tab),
                box("box", 0, 0.13, 0.4, 0.13), box("label", 0, 0.13, 0.37, 0.11)]
    write("lab-filefront", front("#e8c872", "#f7e7b0"))
    write("lab-userfront", front("#8fc1e8", "#d0e6f7"))

    # the path computer's light and screen places, in lab coordinates
    sx, sy, srx, sry = centre(SCREEN)
    lights = [box("l%d" % (k + 1), -3.5 + 0.2 * (k % 3), 1.1 - 0.22 * (k // 3), 0.025, 0.025) for k in range(9)]
    write("lab-computer", [rect(*SCREEN, "#2b333b")] + lights + [box("screen", sx, sy, srx, sry)])
    screen_box = box("box", sx, sy, srx, sry)
    on = [rect(*SCREEN, "#0f3a24")] + [rect(SCREEN[0] + 0.1, SCREEN[1] + 0.08 + 0.12 * i,
                                            SCREEN[0] + 0.3 + 0.18 * ((i * 7) % 5), SCREEN[1] + 0.14 + 0.12 * i,
                                            "#4bff7a") for i in range(5)]
    off = [rect(*SCREEN, "#1c2226"), poly([(SCREEN[0] + 0.08, SCREEN[3] - 0.08), (SCREEN[0] + 0.4, SCREEN[3] - 0.08),
                                          (SCREEN[0] + 0.08, SCREEN[3] - 0.3)], "#ffffff", 0.08)]
    write("lab-computer-screen", [group("sel:on", on + [screen_box]), group("sel:off", off + [screen_box])])

    write("lab-memory", [group("sel:" + tag, memory(i, tag)) for i, tag in enumerate(MEMORY_TAGS)])


# ---- Cut-scene rooms: floor at y = 0, actors on the floor ----

# The camera, 4.5 by 2.25, reaches a quarter below the floor so that the
# actors' feet stand clear of the window's lower edge and of the prompt there.

# Places any actor can be sent to: <Prof:far-left>, <Kid2:mid>, ...
ROOM_PLACES = (("far-left", -1.6), ("left", -1.0), ("near-left", -0.5), ("mid", 0.0),
               ("near-right", 0.5), ("right", 1.0), ("far-right", 1.6))


def room_boxes():
    boxes = [box("camera", 0, 0.875, 2.25, 1.125), box("Prof", -1, 0.5, 0.25, 0.5), box("Kid1", 0, 0.5, 0.25, 0.5),
             box("Kid2", 1, 0.5, 0.25, 0.5)]
    for actor in ("Prof", "Kid1", "Kid2"):
        boxes += [box(actor + "-" + place, x, 0.5, 0.25, 0.5) for place, x in ROOM_PLACES]
    return boxes


def tree(x, h, c):
    return [rect(x - 0.05, 0, x + 0.05, h * 0.35, "#6b4a2f"),
            poly([(x - h * 0.25, h * 0.3), (x + h * 0.25, h * 0.3), (x, h)], c)]


def rooms():
    forest = [rect(-2.6, 0, 2.6, 2.2, "#cfe8d8"), rect(-2.6, -0.3, 2.6, 0, "#4f8a3c")]
    for x, h, c in ((-1.9, 1.6, "#2f6b3a"), (-1.45, 1.9, "#3b7d44"), (-0.55, 1.7, "#2f6b3a"),
                    (0.5, 2.0, "#3b7d44"), (1.35, 1.6, "#2f6b3a"), (1.9, 1.85, "#3b7d44")):
        forest += tree(x, h, c)
    pasture = [rect(-2.6, 0, 2.6, 2.2, "#bfe3f5"), ellipse(1.5, 1.75, 0.22, 0.22, "#ffd23a"),
               ellipse(-0.8, -0.2, 2.4, 0.6, "#8cc65a", n=48), rect(-2.6, -0.3, 2.6, 0, "#7ab24a")]
    for i in range(11):
        x = -2.5 + 0.5 * i
        pasture.append(rect(x - 0.03, 0, x + 0.03, 0.35, "#a0764a"))
    pasture += [rect(-2.6, 0.22, 2.6, 0.27, "#a0764a"), rect(-2.6, 0.1, 2.6, 0.15, "#a0764a")]
    temple = [rect(-2.6, 0, 2.6, 2.2, "#f3e6c8"), rect(-2.6, -0.3, 2.6, 0, "#b8a888"),
              poly([(-2.0, 1.75), (2.0, 1.75), (0, 2.2)], "#d8c8a0"), rect(-2.0, 1.65, 2.0, 1.75, "#c8b890")]
    for i in range(6):
        x = -1.75 + 0.7 * i
        temple += [rect(x - 0.1, 0.08, x + 0.1, 1.6, "#e8dcc0"), rect(x - 0.14, 1.55, x + 0.14, 1.65, "#c8b890"),
                   rect(x - 0.14, 0, x + 0.14, 0.08, "#c8b890")]
    pad = [rect(-2.6, 0, 2.6, 2.2, "#1f2440"), rect(-2.6, -0.3, 2.6, 0, "#3a3a3f"),
           rect(-1.8, -0.05, 1.8, 0.02, "#8a8a90")]
    for i in range(6):
        pad.append(rect(-1.7 + 0.6 * i, -0.05, -1.5 + 0.6 * i, 0.02, "#f2b01e"))
    for i in range(14):
        x = -2.1 + (i * 0.73) % 4.2
        y = 0.6 + (i * 0.37) % 1.5
        pad.append(rect(x, y, x + 0.03, y + 0.03, "#ffffff"))
    write("room", [group("sel:" + n, body + room_boxes())
                   for n, body in (("forest", forest), ("pasture", pasture), ("temple", temple), ("pad", pad))])


def main():
    intro()
    team_person("prof", 2.0, 0.34, ["#3b3f4a", "#5b4636", "#2f4a3a"])
    team_person("kid1", 1.5, 0.3, ["#2f5fa0", "#7a3a3a", "#3a6a4a"])
    team_person("kid2", 1.5, 0.3, ["#5a3f8a", "#2f6f8a", "#8a5a2f"])
    team_face()
    team_car()
    markers()
    computer()
    lab_lights()
    platform()
    name_entry()
    lab()
    rooms()


if __name__ == "__main__":
    main()
