#pragma once
// Small row-major matrices; a 2x3 matrix is a 2-D affine transform whose
// implicit third row is (0, 0, 1), so m02 and m12 are the translation.
#include "core/vector.h"

template <typename T, int R, int C>
struct Matrix {
  T m[R][C];

  Matrix() {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) m[r][c] = T(0);
  }
  static Matrix identity() {
    Matrix ret;
    for (int r = 0; r < R && r < C; ++r) ret.m[r][r] = T(1);
    return ret;
  }
  T* operator[](int r) { return m[r]; }
  const T* operator[](int r) const { return m[r]; }
  bool operator==(const Matrix& o) const {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c)
        if (!(m[r][c] == o.m[r][c])) return false;
    return true;
  }

  // Each row dotted with v, summed in column order from zero.
  Vector<T, R> operator*(const Vector<T, C>& v) const {
    Vector<T, R> out;
    for (int r = 0; r < R; ++r) {
      T s = T(0);
      for (int c = 0; c < C; ++c) s = s + m[r][c] * v.c[c];
      out.c[r] = s;
    }
    return out;
  }

  template <typename OP>
  void distribute(OP& op) {
    static const char* const names[] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                        "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
    static_assert(R <= 4 && C <= 4);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) op(names[r * 4 + c], &m[r][c]);
  }
  template <typename OP>
  void distribute(OP& op) const {
    static const char* const names[] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                        "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
    static_assert(R <= 4 && C <= 4);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) op(names[r * 4 + c], &m[r][c]);
  }
};

using Transform2d = Matrix<double, 2, 3>;
using Transform2f = Matrix<float, 2, 3>;

// Affine transform of a point: x' = (m00 x + m01 y) + m02.
template <typename T>
Vector<T, 2> operator*(const Matrix<T, 2, 3>& t, const Vector<T, 2>& p) {
  return Vector<T, 2>((t.m[0][0] * p.c[0] + t.m[0][1] * p.c[1]) + t.m[0][2],
                      (t.m[1][0] * p.c[0] + t.m[1][1] * p.c[1]) + t.m[1][2]);
}

// Composition of two affine transforms: (a * b) applies b first.
template <typename T>
Matrix<T, 2, 3> operator*(const Matrix<T, 2, 3>& a, const Matrix<T, 2, 3>& b) {
  Matrix<T, 2, 3> r;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      T s = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
      if (j == 2) s = s + a.m[i][2];
      r.m[i][j] = s;
    }
  }
  return r;
}
