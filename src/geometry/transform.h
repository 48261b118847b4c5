#pragma once
// Inverse of a 2-D affine transform (the product is core's operator*).
#include "core/matrix.h"

// Returns false and the identity when the linear part is singular.
inline bool inverse(const Transform2d& t, Transform2d& out) {
  const double det = t.m[0][0] * t.m[1][1] - t.m[1][0] * t.m[0][1];
  if (det == 0.0) {
    out = Transform2d::identity();
    return false;
  }
  out.m[0][0] = t.m[1][1] / det;
  out.m[0][1] = -t.m[0][1] / det;
  out.m[1][0] = -t.m[1][0] / det;
  out.m[1][1] = t.m[0][0] / det;
  out.m[0][2] = -(out.m[0][1] * t.m[1][2] + out.m[0][0] * t.m[0][2]);
  out.m[1][2] = -(out.m[1][1] * t.m[1][2] + out.m[1][0] * t.m[0][2]);
  return true;
}
