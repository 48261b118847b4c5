#!/usr/bin/env python3
"""Independent model of det_sin and det_cos in plain Python.

Python floats are doubles and each arithmetic operation below is one IEEE
double operation, as in the C++ code. Prints the SHA-1 that
det_math_test.cpp pins for the same inputs.
"""
import hashlib
import math
import struct

TwoOverPi = float.fromhex("0x1.45f306dc9c883p-1")
PiOver2A = float.fromhex("0x1.921fb544p+0")
PiOver2B = float.fromhex("0x1.0b4611a6p-34")
PiOver2C = float.fromhex("0x1.3198a2e037073p-69")
TwoPi = float.fromhex("0x1.921fb54442d18p+2")

# Taylor coefficients, recomputed here from the factorials.
def nearest(num, den):
    # Correctly rounded num / den (Python's int division of big ints rounds).
    return num / den

SIN = [nearest((-1) ** n, math.factorial(2 * n + 1)) for n in range(1, 9)]
COS = [nearest((-1) ** n, math.factorial(2 * n)) for n in range(2, 10)]


def sin_poly(r):
    z = r * r
    p = SIN[7]
    for c in reversed(SIN[:7]):
        p = p * z
        p = p + c
    rz = r * z
    rz = rz * p
    return r + rz


def cos_poly(r):
    z = r * r
    p = COS[7]
    for c in reversed(COS[:7]):
        p = p * z
        p = p + c
    zz = z * z
    tail = zz * p
    hz = z * 0.5
    w = 1.0 - hz
    lost = 1.0 - w
    err = lost - hz
    small = err + tail
    return w + small


def reduce(a):
    if a > 1.0e6:
        a = math.fmod(a, TwoPi)
    k = float(math.floor(a * TwoOverPi + 0.5))
    r = a - k * PiOver2A
    r = r - k * PiOver2B
    r = r - k * PiOver2C
    return int(k) & 3, r


def det_sin(x):
    if not math.isfinite(x):
        return math.nan
    neg = x < 0
    a = -x if neg else x
    q, r = reduce(a)
    s = cos_poly(r) if q & 1 else sin_poly(r)
    if q >= 2:
        s = -s
    return -s if neg else s


def det_cos(x):
    if not math.isfinite(x):
        return math.nan
    a = -x if x < 0 else x
    q, r = reduce(a)
    c = sin_poly(r) if q & 1 else cos_poly(r)
    if q in (1, 2):
        c = -c
    return c


def bits(v):
    if math.isnan(v):
        return 0x7FF8000000000000
    return struct.unpack("<Q", struct.pack("<d", v))[0]


def inputs():
    # Every exponent and sign, with scrambled mantissas, then a dense run of
    # angles a level may hold.
    for i in range(1 << 16):
        yield (i << 48) | ((i * 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFF)
    for i in range(-20000, 20001):
        yield struct.unpack("<Q", struct.pack("<d", i * 0.000785))[0]


def main():
    h = hashlib.sha1()
    for b in inputs():
        x = struct.unpack("<d", struct.pack("<Q", b))[0]
        for fn in (det_sin, det_cos):
            h.update(struct.pack("<Q", bits(fn(x))))
    print(h.hexdigest())
    for x in (1.0, -2.0, 0.5235987755982988, 1e6, 1e300):
        print(x, det_sin(x).hex(), det_cos(x).hex())


if __name__ == "__main__":
    main()
