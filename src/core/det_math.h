#pragma once
// Single-precision sine, cosine and natural logarithm computed by one fixed
// sequence of IEEE operations, so every machine and compiler gives the same
// bits. Everything that must repeat bit for bit uses these, never libm.

float det_sinf(float x);
float det_cosf(float x);
float det_logf(float x);
