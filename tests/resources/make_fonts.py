#!/usr/bin/env python3
"""Writes the game's two mesh-font sources, data/e_fonts/blank_check.svg and
data/e_fonts/control.svg, and the texture font data/default.txf, from the
character art of the built-in font in src/Scene/font.cpp. A mesh font has
one group per glyph labelled "font:" plus the glyph's text, its filled cells
as rectangles and a "unit:" rectangle one unit high whose width is the
glyph's advance. In the text font a unit is seven cells: capitals stand five
cells high, ascenders six and descenders reach two below the baseline, so
eight cells of ink fit a line step of 1.25 units with most of a cell to
spare between lines. The key-cap font keeps a unit of five cells and draws
every key as an outlined cap: a single character's cap holds that character,
a named key's cap (the names the configuration writes: "left", "return",
"f10", "left-shift", "mouse-left", ...) holds a short label or an arrow.

Run from anywhere: python3 tests/resources/make_fonts.py
"""
import os
import re
import struct
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CELL = 10  # SVG units per cell
TEXT_UNIT = 7  # cells per unit of the text font
KEY_UNIT = 5  # cells per unit of the key-cap font


def read_art():
    text = open(os.path.join(ROOT, "src", "Scene", "font.cpp"), encoding="utf-8").read()
    table = text[text.index("builtin_art[] = {"):]
    table = table[:table.index("};")]
    entries = re.findall(r"\{'((?:\\.|[^\\'])+)', \"((?:\\.|[^\\\"])*)\"\}", table)
    decode = lambda s: s.encode("ascii").decode("unicode_escape")
    return [(decode(c), decode(art)) for c, art in entries]


def glyph(c, art, unit_cells=TEXT_UNIT):
    rows = art.split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    marker = None
    for r, line in enumerate(rows):
        for col, ch in enumerate(line):
            if ch in "X_":
                marker = (col, r)
    assert marker, c
    mc, mr = marker
    longest = max(len(line) for line in rows)
    width = longest - mc
    parts = []
    for r, line in enumerate(rows):
        # Rows count down in the art; the marker row's cells stand on the
        # baseline (SVG y = 0, y down): their tops are at -CELL.
        top = (r - mr - 1) * CELL
        col = 0
        while col < len(line):
            if line[col] not in "xX":
                col += 1
                continue
            start = col
            while col < len(line) and line[col] in "xX":
                col += 1
            parts.append('<rect x="%d" y="%d" width="%d" height="%d" style="fill:#ffffff;stroke:none"/>'
                         % ((start - mc) * CELL, top, (col - start) * CELL, CELL))
    unit = ('<rect x="0" y="%d" width="%d" height="%d" inkscape:label="unit:" '
            'style="fill:#808080;stroke:none"/>'
            % (-unit_cells * CELL, (width + 1) * CELL, unit_cells * CELL))
    return "  <g inkscape:label=%s>%s%s</g>\n" % (quoteattr("font:" + c), unit, "".join(parts))



SMALL = 5  # SVG units per cell of a label inside a cap
BORDER = 3
PAD = 5
CAP_TOP, CAP_BOTTOM = -42, 10  # the cap's outer edge around the baseline (y = 0)
LABEL_BASE = -7

# Named keys and what their caps show: a label in the built-in letters, or an
# arrow pointing the given way.
NAMED_KEYS = {
    "left": "<", "right": ">", "up": "^", "down": "v",
    "return": "enter", "keypad-enter": "enter", "backspace": "bksp", "escape": "esc",
    "tab": "tab", "space": "space", "delete": "del", "insert": "ins", "home": "home",
    "end": "end", "pageup": "pgup", "pagedown": "pgdn", "capslock": "caps",
    "left-shift": "shift", "right-shift": "shift", "left-ctrl": "ctrl", "right-ctrl": "ctrl",
    "left-alt": "alt", "right-alt": "alt",
    "mouse-left": "mouse", "mouse-middle": "mouse", "mouse-right": "mouse",
}
NAMED_KEYS.update({"f%d" % n: "f%d" % n for n in range(1, 13)})


def cells(art):
    """The filled cells of a character's art as (column, row) relative to its
    baseline marker (rows count upward), and the character's advance in cells."""
    rows = art.split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    marker = None
    for r, line in enumerate(rows):
        for col, ch in enumerate(line):
            if ch in "X_":
                marker = (col, r)
    mc, mr = marker
    out = []
    for r, line in enumerate(rows):
        for col, ch in enumerate(line):
            if ch in "xX":
                out.append((col - mc, mr - r))
    return out, max(len(line) for line in rows) - mc + 1


def rect(x, y, w, h):
    return '<rect x="%g" y="%g" width="%g" height="%g" style="fill:#ffffff;stroke:none"/>' % (x, y, w, h)


def label_rects(text, art, x0):
    parts = []
    x = x0
    for c in text:
        filled, adv = cells(art[c])
        for col, row in filled:
            parts.append(rect(x + col * SMALL, LABEL_BASE - (row + 1) * SMALL, SMALL, SMALL))
        x += adv * SMALL
    return parts, x - SMALL - x0


def arrow(direction, cx, cy, r):
    """A filled arrow of half-size r pointing the given way ('<', '>', '^', 'v')."""
    pts = [(-r, 0), (0, -r), (0, -r * 0.4), (r, -r * 0.4), (r, r * 0.4), (0, r * 0.4), (0, r)]
    turn = {"<": (1, 0), ">": (-1, 0), "^": (0, 1), "v": (0, -1)}[direction]
    # turn the left-pointing arrow; SVG y points down
    out = []
    for x, y in pts:
        if turn == (1, 0):
            p = (x, y)
        elif turn == (-1, 0):
            p = (-x, y)
        elif turn == (0, 1):
            p = (y, x)
        else:
            p = (y, -x)
        out.append("%g,%g" % (cx + p[0], cy + p[1]))
    return '<path d="M %s Z" style="fill:#ffffff;stroke:none"/>' % " L ".join(out)


def mouse(name, cx, cy):
    """A mouse outline with the pressed button filled."""
    w, h = 16, 24
    x0, y0 = cx - w / 2, cy - h / 2
    parts = [rect(x0, y0, 2, h), rect(x0 + w - 2, y0, 2, h), rect(x0, y0, w, 2), rect(x0, y0 + h - 2, w, 2),
             rect(x0, y0 + 9, w, 2), rect(cx - 1, y0, 2, 10)]
    which = name.split("-")[1]
    if which == "left":
        parts.append(rect(x0, y0, w / 2, 10))
    elif which == "right":
        parts.append(rect(cx, y0, w / 2, 10))
    else:
        parts.append(rect(cx - 3, y0 + 2, 6, 7))
    return parts


def cap(inner_width):
    """An outlined cap around inner_width units of label, and its unit width."""
    w = inner_width + 2 * (PAD + BORDER)
    x0, x1 = 2, 2 + w
    y0, y1 = CAP_TOP, CAP_BOTTOM
    c, b = 4, BORDER  # chamfer at the corners
    outer = [(x0 + c, y0), (x1 - c, y0), (x1, y0 + c), (x1, y1 - c), (x1 - c, y1), (x0 + c, y1), (x0, y1 - c),
             (x0, y0 + c)]
    inner = [(x0 + b + c / 2, y0 + b), (x1 - b - c / 2, y0 + b), (x1 - b, y0 + b + c / 2),
             (x1 - b, y1 - b - c / 2), (x1 - b - c / 2, y1 - b), (x0 + b + c / 2, y1 - b),
             (x0 + b, y1 - b - c / 2), (x0 + b, y0 + b + c / 2)]
    d = "M %s Z M %s Z" % (" L ".join("%g,%g" % p for p in outer), " L ".join("%g,%g" % p for p in inner))
    ring = '<path d="%s" style="fill:#ffffff;stroke:none;fill-rule:evenodd"/>' % d
    return ring, x0 + BORDER + PAD, w + 4


def cap_glyph(key, art):
    shown = NAMED_KEYS.get(key, key)
    if key.startswith("mouse-"):
        ring, x, unit_w = cap(18)
        parts = mouse(key, x + 9, (CAP_TOP + CAP_BOTTOM) / 2)
    elif shown in ("<", ">", "^", "v") and key != shown:
        ring, x, unit_w = cap(22)
        parts = [arrow(shown, x + 11, (CAP_TOP + CAP_BOTTOM) / 2, 11)]
    else:
        probe, width = label_rects(shown, art, 0)
        ring, x, unit_w = cap(max(width, 10))
        parts, _ = label_rects(shown, art, x + max(0, (10 - width) / 2))
    unit = ('<rect x="0" y="%d" width="%g" height="%d" inkscape:label="unit:" '
            'style="fill:#808080;stroke:none"/>' % (-KEY_UNIT * CELL, unit_w, KEY_UNIT * CELL))
    return "  <g inkscape:label=%s>%s%s%s</g>\n" % (quoteattr("font:" + key), unit, ring, "".join(parts))


def control_font(entries):
    art = dict(entries)
    glyphs = []
    for c, a in entries:
        # the blank stays a plain space; every other character gets a cap
        glyphs.append(glyph(c, a, KEY_UNIT) if c == " " else cap_glyph(c, art))
    for key in sorted(NAMED_KEYS):
        glyphs.append(cap_glyph(key, art))
    return "".join(glyphs)


def document(glyphs):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" '
            'width="1000" height="1000">\n' + glyphs + "</svg>\n")


TEXEL = 8  # texels per cell of the texture font
GAP = 8  # clear texels around each glyph, so mip levels do not bleed
TEX_WIDTH = 512


def texture_font(entries):
    """The texture font (one bit a texel) of the same letters: each cell a
    TEXEL x TEXEL block of full coverage, glyphs packed in rows."""
    placed = []
    x, y, row_h = GAP, GAP, 0
    for c, art in entries:
        filled, adv = cells(art)
        cols = [col for col, _ in filled] or [0]
        rows = [row for _, row in filled] or [0]
        x0, y0 = min(cols), min(rows)
        w = (max(cols) - x0 + 1) * TEXEL if filled else 0
        h = (max(rows) - y0 + 1) * TEXEL if filled else 0
        if x + w + GAP > TEX_WIDTH:
            x, y, row_h = GAP, y + row_h + GAP, 0
        placed.append((c, filled, adv, x0, y0, w, h, x, y))
        x += w + GAP
        row_h = max(row_h, h)
    height = 1
    while height < y + row_h + GAP:
        height *= 2
    image = bytearray(TEX_WIDTH * height)
    ascent = descent = 0
    records = b""
    for c, filled, adv, x0, y0, w, h, tx, ty in placed:
        for col, row in filled:
            for dy in range(TEXEL):
                # texture rows run upward: the glyph's bottom row comes first
                start = (ty + (row - y0) * TEXEL + dy) * TEX_WIDTH + tx + (col - x0) * TEXEL
                image[start:start + TEXEL] = b"\xff" * TEXEL
        if filled:
            ascent = max(ascent, (max(r for _, r in filled) + 1) * TEXEL)
            descent = max(descent, -y0 * TEXEL)
        records += struct.pack("<HBBbbbxhh", ord(c), w, h, x0 * TEXEL, y0 * TEXEL, adv * TEXEL, tx, ty)
    header = b"\xfftxf" + struct.pack("<I6i", 0x12345678, 1, TEX_WIDTH, height, ascent, descent, len(placed))
    bits = bytearray(TEX_WIDTH // 8 * height)
    for i, v in enumerate(image):
        if v:
            bits[i // 8] |= 1 << (i % 8)
    return header + records + bytes(bits)


def main():
    entries = read_art()
    out_dir = os.path.join(ROOT, "data", "e_fonts")
    os.makedirs(out_dir, exist_ok=True)
    fonts = {"blank_check": "".join(glyph(c, art) for c, art in entries), "control": control_font(entries)}
    for name, glyphs in fonts.items():
        with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(document(glyphs))
    with open(os.path.join(ROOT, "data", "default.txf"), "wb") as f:
        f.write(texture_font(entries))


if __name__ == "__main__":
    main()
