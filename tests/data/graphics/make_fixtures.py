#!/usr/bin/env python3
"""Writes the small images and texture fonts the graphics tests read.

Run from anywhere; the files land beside this script. Everything is made
here from plain numbers, so the expected texels in the tests follow from
the formulas below.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(name, width, height, bit_depth, colour_type, rows, extra=b""):
    """rows: the filtered-free scanline bytes of each row, top row first."""
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def images():
    # 3x5 RGB: texel (column i, file row j) = (10 i + 1, 10 j + 2, 200 - 7 i - 3 j).
    rows = []
    for j in range(5):
        row = []
        for i in range(3):
            row += [10 * i + 1, 10 * j + 2, 200 - 7 * i - 3 * j]
        rows.append(row)
    write_png("rgb_3x5.png", 3, 5, 8, 2, rows)

    # 2x2 palette: indices 0 1 / 2 1; transparency only for entries 0 and 1.
    palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])
    plte = chunk(b"PLTE", palette)
    rows = [[0, 1], [2, 1]]
    write_png("palette_trns.png", 2, 2, 8, 3, rows, plte + chunk(b"tRNS", bytes([128, 0])))
    write_png("palette_plain.png", 2, 2, 8, 3, rows, plte)

    # 2x2 16-bit grey: sample (i, j) = high byte 40 + 100 i + 50 j, low byte 7 + i + j.
    rows = []
    for j in range(2):
        row = []
        for i in range(2):
            row += [40 + 100 * i + 50 * j, 7 + i + j]
        rows.append(row)
    write_png("grey16_2x2.png", 2, 2, 16, 0, rows)

    # A header claiming 60000x60000 RGB with a single empty row of data: the
    # size must be refused before any buffer is made.
    write_png("huge_header.png", 60000, 60000, 8, 2, [[0, 0, 0]])

    # 4x1 4-bit grey: samples 0, 5, 10, 15 (two a byte, high nibble first).
    write_png("grey4_4x1.png", 4, 1, 4, 0, [[0x05, 0xAF]])


# The test font: a 10x4 texture, solid block "A" in columns 0-2, checkered
# "B" in columns 3-5, short "x" in columns 6-8 rows 0-1, bar "|" in column 9.
FONT_W, FONT_H = 10, 4


def font_coverage(col, row):
    if col <= 2:
        return True
    if col <= 5:
        return (col + row) % 2 == 0
    if col <= 8:
        return row <= 1
    return True


# (code, width, height, xoffset, yoffset, advance, x, y)
GLYPHS = [
    (32, 0, 0, 0, 0, 3, 0, 0),
    (65, 3, 4, 0, -1, 4, 0, 0),
    (66, 3, 4, 0, 0, 4, 6, 0),  # replaced by the record below
    (120, 3, 2, 1, 0, 5, 6, 0),
    (124, 1, 4, 0, -1, 2, 9, 0),
    (66, 3, 4, 0, 0, 4, 3, 0),
]
ASCENT, DESCENT = 3, 1


def write_font(name, big_endian, fmt):
    e = ">" if big_endian else "<"
    out = b"\xfftxf" + struct.pack(e + "I", 0x12345678)
    out += struct.pack(e + "6i", fmt, FONT_W, FONT_H, ASCENT, DESCENT, len(GLYPHS))
    for code, w, h, xo, yo, adv, x, y in GLYPHS:
        out += struct.pack(e + "HBBbbbxhh", code, w, h, xo, yo, adv, x, y)
    if fmt == 0:
        for row in range(FONT_H):
            out += bytes(255 if font_coverage(c, row) else 0 for c in range(FONT_W))
    else:
        for row in range(FONT_H):
            stride = (FONT_W + 7) // 8
            line = [0] * stride
            for c in range(FONT_W):
                if font_coverage(c, row):
                    line[c // 8] |= 1 << (c % 8)
            out += bytes(line)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


def fonts():
    for big in (False, True):
        for fmt in (0, 1):
            write_font("font_%s%d.txf" % ("be" if big else "le", fmt), big, fmt)


if __name__ == "__main__":
    images()
    fonts()
