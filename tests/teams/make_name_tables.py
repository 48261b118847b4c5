#!/usr/bin/env python3
"""Builds the name-to-pronoun table from its list of names.

usage: make_name_tables.py data/name.tables.src data/name.tables

Each step hashes a name with SHA-1 of (name, salt as 4 big-endian bytes),
folds the digest to 64 bits and takes it modulo the step's size. A slot hit
by names of one class holds that class; a slot hit by names of different
classes holds 3 and those names go on to the next step; other slots hold 2.
"""
import hashlib
import struct
import sys


def fold(digest):
    h = 0
    for b in digest:
        h = ((h << 8) | (h >> 56)) & 0xFFFFFFFFFFFFFFFF
        h ^= b
    return h


def slot(name, salt, size):
    d = hashlib.sha1(name.encode() + struct.pack(">I", salt)).digest()
    return fold(d) % size


def build(names):
    out = b""
    salt = 0x6F726D31
    while names:
        size = max(16, (len(names) * 4 + 3) // 4 * 4)
        by_slot = {}
        for n, c in names.items():
            by_slot.setdefault(slot(n, salt, size), {})[n] = c
        entries = [2] * size
        rest = {}
        for k, group in by_slot.items():
            classes = set(group.values())
            if len(classes) == 1:
                entries[k] = classes.pop()
            else:
                entries[k] = 3
                rest.update(group)
        packed = bytearray(size // 4)
        for k, e in enumerate(entries):
            packed[k // 4] |= e << (2 * (k % 4))
        out += struct.pack("<II", salt, size) + bytes(packed)
        names = rest
        salt += 1
    return out


def main():
    names = {}
    for line in open(sys.argv[1], encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, cls = line.split()
        names[name] = int(cls)
    with open(sys.argv[2], "wb") as f:
        f.write(build(names))


if __name__ == "__main__":
    main()
