#!/usr/bin/env python3
"""Independent model of det_sinf, det_cosf and det_logf in plain Python.

Python floats are doubles; a single-precision operation is the double result of
two singles rounded to single, which equals the directly rounded single result
(double has more than 2 * 24 + 2 bits). Prints the SHA-1 that
det_math_test.cpp pins for the same inputs.
"""
import hashlib
import math
import struct


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def to_bits(v):
    if math.isnan(v):
        return 0x7FC00000
    return struct.unpack("<I", struct.pack("<f", v))[0]


FourOverPi = f32(4 / math.pi)
PiOver4 = f32(math.pi / 4)
PiOver4A = 0.78515625
PiOver4B = 0.00024187564849853515625
PiOver4C = f32(3.77489497744594108e-8)
assert FourOverPi == 1.27323949337005615234375 and PiOver4 == 0.785398185253143310546875
assert PiOver4C == 3.7748950632021660567261278629302978515625e-8
SIN_D = [-1.9515295891e-4, 8.3321608736e-3, 1.6666654611e-1]
COS_D = [2.443315711809948e-5, 1.388731625493765e-3, 4.166664568298827e-2]
SIN_S = [f32(c) for c in SIN_D]
COS_S = [f32(c) for c in COS_D]
assert SIN_S == [-0.000195152955711819231510162353515625, 0.00833216123282909393310546875,
                 0.16666655242443084716796875]
assert COS_S == [0.00002443315679556690156459808349609375, 0.00138873164542019367218017578125,
                 0.0416666455566883087158203125]
HalfSqrt2 = f32(math.sqrt(0.5))
LogOfSmallest = f32(-149 * math.log(2))
assert HalfSqrt2 == 0.707106769084930419921875 and LogOfSmallest == -103.2789306640625
LOG = [7.0376836292e-2, 1.1514610310e-1, 1.1676998740e-1, 1.2420140846e-1, 1.4249322787e-1,
       1.6668057665e-1, 2.0000714765e-1, 2.4999993993e-1, 3.3333331174e-1]
Ln2Low = -2.12194440e-4
Ln2High = 0.693359375

messages = []


def reduce(x, name):
    a = -x if x < 0 else x
    if a > 16777215.0:
        messages.append(name + " error: TLOSS\n")
        return None
    s = f32(a * FourOverPi)
    j = int(s) if s == s else 0
    y = float(j)  # exact: j < 2^25
    if j & 1:
        j += 1
        y = f32(y + 1)
    j &= 7
    if a > 8192.0:
        messages.append(name + " error: PLOSS\n")
        r = f32(a - f32(y * PiOver4))
    else:
        r = f32(f32(f32(a - f32(y * PiOver4A)) - f32(y * PiOver4B)) - f32(y * PiOver4C))
    return j, r, f32(r * r)


def sin_model(x):
    sign = -1 if x < 0 else 1
    red = reduce(x, "sinf")
    if red is None:
        return 0.0
    j, r, z = red
    if j > 3:
        sign = -sign
        j -= 4
    if j in (1, 2):
        q = f32(f32(f32(f32(z * COS_S[0]) - COS_S[1]) * z) + COS_S[2])
        q = f32(q * f32(z * z))
        t = q - z * 0.5
        res = f32(f32(t) + 1)
    else:
        p = f32(f32(f32(f32(z * SIN_S[0]) + SIN_S[1]) * z) - SIN_S[2])
        res = f32(r + f32(f32(z * r) * p))
    return -res if sign < 0 else res


def cos_model(x):
    red = reduce(x, "cinf")
    if red is None:
        return 0.0
    j, r, z = red
    sign = 1
    if j > 3:
        j -= 4
        sign = -1
    if j > 1:
        sign = -sign
    if j in (1, 2):
        p = ((z * SIN_D[0] + SIN_D[1]) * z) - SIN_D[2]
        res = f32(r + ((z * p) * r))
    else:
        q = f32(((((z * COS_D[0]) - COS_D[1]) * z + COS_D[2]) * z) * z)
        t = q - z * 0.5
        res = f32(f32(t) + 1)
    return -res if sign < 0 else res


def log_model(x):
    if not x > 0:
        messages.append("logf error: SING\n" if x == 0 else "logf error: DOMAIN\n")
        return LogOfSmallest
    m, e = math.frexp(x)
    if m < HalfSqrt2:
        e -= 1
        f = f32(f32(m + m) - 1)
    else:
        f = f32(m - 1)
    z = f32(f * f)
    p = LOG[0]
    for k in range(1, 9):
        p = p * f
        p = p - LOG[k] if k % 2 == 1 else p + LOG[k]
    y = f32((f * p) * z)
    if e != 0:
        fe = float(e)
        y = f32(y + fe * Ln2Low)
    y = f32(z * -0.5 + y)
    s = f32(f + y)
    if e != 0:
        s = f32(fe * Ln2High + s)
    return s


SPECIAL_BITS = [
    0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001,
    0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0x3F3504F3,
    0x45FFFFFF, 0x46000000, 0x46000001, 0x4B7FFFFE, 0x4B7FFFFF, 0x4B800000,
]


def inputs(count_log2):
    shift = 32 - count_log2
    for b in SPECIAL_BITS:
        yield b
        yield b ^ 0x80000000
    for i in range(1 << count_log2):
        yield ((i << shift) | (i & ((1 << shift) - 1))) & 0xFFFFFFFF


def main():
    h = hashlib.sha1()
    for b in inputs(18):
        x = from_bits(b)
        for fn in (sin_model, cos_model, log_model):
            h.update(struct.pack("<I", to_bits(fn(x))))
    h.update("".join(messages).encode())
    print(h.hexdigest(), len(messages))


if __name__ == "__main__":
    main()
