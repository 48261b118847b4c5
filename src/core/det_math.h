#pragma once
// Single-precision sine, cosine and natural logarithm computed by one fixed
// sequence of IEEE operations, so every machine and compiler gives the same
// bits. Everything that must repeat bit for bit uses these, never libm.

float det_sinf(float x);
float det_cosf(float x);
// Both at once: exactly det_sinf(x) and det_cosf(x).
void det_sincosf(float x, float* s, float* c);
float det_logf(float x);

// Double-precision sine and cosine for building level geometry (rotations
// of placed bodies), where the system library's last bit differs between
// machines and between its own code paths. Within three ulps of the exact
// function for |x| up to 1e6; larger arguments are first reduced modulo the
// double nearest 2 pi (exactly, by fmod), so they stay deterministic but
// lose accuracy. NaN and infinities give NaN.
double det_sin(double x);
double det_cos(double x);
