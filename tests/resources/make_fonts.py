#!/usr/bin/env python3
"""Writes the game's two mesh-font sources, data/e_fonts/blank_check.svg and
data/e_fonts/control.svg, from the character art of the built-in font in
src/Scene/font.cpp: one group per glyph labelled "font:" plus the glyph's
text, its filled cells as rectangles and a "unit:" rectangle one unit high
(five cells) whose width is the glyph's advance. The key-cap font has the
same glyphs until it gets key caps of its own.

Run from anywhere: python3 tests/resources/make_fonts.py
"""
import os
import re
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CELL = 10  # SVG units per cell; a glyph is five cells high


def read_art():
    text = open(os.path.join(ROOT, "src", "Scene", "font.cpp"), encoding="utf-8").read()
    table = text[text.index("builtin_art[] = {"):]
    table = table[:table.index("};")]
    entries = re.findall(r"\{'((?:\\.|[^\\'])+)', \"((?:\\.|[^\\\"])*)\"\}", table)
    decode = lambda s: s.encode("ascii").decode("unicode_escape")
    return [(decode(c), decode(art)) for c, art in entries]


def glyph(c, art):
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
            'style="fill:#808080;stroke:none"/>' % (-5 * CELL, (width + 1) * CELL, 5 * CELL))
    return "  <g inkscape:label=%s>%s%s</g>\n" % (quoteattr("font:" + c), unit, "".join(parts))


def main():
    glyphs = "".join(glyph(c, art) for c, art in read_art())
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<svg xmlns="http://www.w3.org/2000/svg" '
           'xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" '
           'width="1000" height="1000">\n' + glyphs + "</svg>\n")
    out_dir = os.path.join(ROOT, "data", "e_fonts")
    os.makedirs(out_dir, exist_ok=True)
    for name in ("blank_check", "control"):
        with open(os.path.join(out_dir, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(doc)


if __name__ == "__main__":
    main()
