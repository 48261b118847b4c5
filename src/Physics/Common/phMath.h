/*
 * Defines the engine's single-precision 2D and 3D vectors, column matrices, rotations kept as sine
 * and cosine, rigid transforms, and the sweep that interpolates a body's centre and angle across a
 * step. A rotation gets its sine and cosine through phSinCos, which checks a per-thread
 * direct-mapped cache keyed by the angle's exact bits before calling the out-of-line miss path. A
 * sweep produces a transform through that path, and the transform maps body-local points to world
 * points with phMul and back with phMulT. The solvers return zeros instead of dividing by a zero
 * determinant.
 */
#pragma once
// Single-precision vector, matrix, rotation, transform and sweep types.
// Every formula is written in the order it must be evaluated: the results
// have to repeat bit for bit, so nothing here may be regrouped.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "Physics/Common/phSettings.h"
#include "core/det_math.h"

// Not NaN and finite.
inline bool phIsValid(float32 x) { return x == x && x >= -ph_maxFloat && x <= ph_maxFloat; }

inline float32 phSqrt(float32 x) { return sqrtf(x); }

struct phVec2 {
  phVec2() = default;
  constexpr phVec2(float32 xIn, float32 yIn) : x(xIn), y(yIn) {}

  void SetZero() { x = 0.0f; y = 0.0f; }
  void Set(float32 x_, float32 y_) { x = x_; y = y_; }
  phVec2 operator-() const { return phVec2(-x, -y); }
  // Index 0 is x and index 1 is y, read through the member layout.
  float32 operator()(int32 i) const { return (&x)[i]; }
  float32& operator()(int32 i) { return (&x)[i]; }
  void operator+=(const phVec2& v) { x += v.x; y += v.y; }
  void operator-=(const phVec2& v) { x -= v.x; y -= v.y; }
  void operator*=(float32 a) { x *= a; y *= a; }

  float32 Length() const { return phSqrt(x * x + y * y); }
  float32 LengthSquared() const { return x * x + y * y; }

  // Returns the length; a vector shorter than epsilon is left unchanged.
  float32 Normalize() {
    float32 length = Length();
    // Returns 0 for such a short vector.
    if (length < ph_epsilon) return 0.0f;
    float32 invLength = 1.0f / length;
    x *= invLength;
    y *= invLength;
    return length;
  }

  bool IsValid() const { return phIsValid(x) && phIsValid(y); }
  // Rotates by 90 degrees counter-clockwise, the same as phCross(1.0f, v).
  phVec2 Skew() const { return phVec2(-y, x); }

  float32 x = 0.0f, y = 0.0f;
};

constexpr phVec2 phVec2_zero(0.0f, 0.0f);

struct phVec3 {
  phVec3() = default;
  constexpr phVec3(float32 xIn, float32 yIn, float32 zIn) : x(xIn), y(yIn), z(zIn) {}
  void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
  void Set(float32 x_, float32 y_, float32 z_) { x = x_; y = y_; z = z_; }
  phVec3 operator-() const { return phVec3(-x, -y, -z); }
  void operator+=(const phVec3& v) { x += v.x; y += v.y; z += v.z; }
  void operator-=(const phVec3& v) { x -= v.x; y -= v.y; z -= v.z; }
  void operator*=(float32 s) { x *= s; y *= s; z *= s; }
  float32 x = 0.0f, y = 0.0f, z = 0.0f;
};

struct phMat22 {
  phMat22() = default;
  phMat22(const phVec2& c1, const phVec2& c2) : ex(c1), ey(c2) {}
  void Set(const phVec2& c1, const phVec2& c2) { ex = c1; ey = c2; }
  void SetIdentity() { ex.x = 1.0f; ey.x = 0.0f; ex.y = 0.0f; ey.y = 1.0f; }
  void SetZero() { ex.SetZero(); ey.SetZero(); }

  // A singular matrix gives the zero matrix.
  phMat22 GetInverse() const {
    float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    phMat22 B;
    float32 det = a * d - b * c;
    if (det != 0.0f) det = 1.0f / det;
    B.ex.x = det * d;
    B.ey.x = -det * b;
    B.ex.y = -det * c;
    B.ey.y = det * a;
    return B;
  }

  // Solves without forming the inverse; a singular matrix gives the zero vector.
  phVec2 Solve(const phVec2& b) const {
    float32 a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float32 det = a11 * a22 - a12 * a21;
    if (det != 0.0f) det = 1.0f / det;
    phVec2 x;
    x.x = det * (a22 * b.x - a12 * b.y);
    x.y = det * (a11 * b.y - a21 * b.x);
    return x;
  }

  phVec2 ex, ey;
};

struct phMat33 {
  phMat33() = default;
  phMat33(const phVec3& c1, const phVec3& c2, const phVec3& c3) : ex(c1), ey(c2), ez(c3) {}
  void SetZero() { ex.SetZero(); ey.SetZero(); ez.SetZero(); }

  phVec3 Solve33(const phVec3& b) const;
  phVec2 Solve22(const phVec2& b) const;
  void GetInverse22(phMat33* M) const;
  void GetSymInverse33(phMat33* M) const;

  phVec3 ex, ey, ez;
};

// det_sinf and det_cosf of one angle, remembered per thread for recent
// angles: a body's angle is asked for by every contact and joint it takes
// part in, and again by the next step. The lookup is inline; a miss is not.
namespace ph_detail {
// The key is the angle's exact bit pattern, so +0 and -0 are separate entries.
struct SinCosEntry {
  uint32_t bits;
  float32 s, c;
};
constexpr int SinCosSlots = 1024;
// Keeps the top 10 of the 32 product bits, giving slots 0 to 1023 to match SinCosSlots.
constexpr uint32_t sincos_slot(uint32_t bits) { return (bits * 0x9E3779B1u) >> 22; }
// thread_local, so lookups and misses need no locking, and each thread warms its own copy.
extern constinit thread_local std::array<SinCosEntry, SinCosSlots> sincos_cache;
// The cache missed: computes, and keeps the result.
void sincos_miss(float32 angle, float32* s, float32* c);
}  // namespace ph_detail

inline void phSinCos(float32 angle, float32* s, float32* c) {
  const uint32_t bits = std::bit_cast<uint32_t>(angle);
  const ph_detail::SinCosEntry& e = ph_detail::sincos_cache[ph_detail::sincos_slot(bits)];
  // A hit returns the values det_sincosf gave for those same bits, so cached and direct results
  // match exactly.
  if (e.bits == bits) {
    *s = e.s;
    *c = e.c;
    return;
  }
  ph_detail::sincos_miss(angle, s, c);
}

// The rotation of one angle; its sine and cosine always come from the
// deterministic functions.
struct phRot {
  // Defaults to the identity rotation.
  phRot() = default;
  explicit phRot(float32 angle) { Set(angle); }
  void Set(float32 angle) { phSinCos(angle, &s, &c); }
  void SetIdentity() { s = 0.0f; c = 1.0f; }
  phVec2 GetXAxis() const { return phVec2(c, s); }
  phVec2 GetYAxis() const { return phVec2(-s, c); }
  float32 s = 0.0f, c = 1.0f;
};

struct phTransform {
  phTransform() = default;
  phTransform(const phVec2& position, const phRot& rotation) : p(position), q(rotation) {}
  void SetIdentity() { p.SetZero(); q.SetIdentity(); }
  void Set(const phVec2& position, float32 angle) {
    p = position;
    q.Set(angle);
  }
  phVec2 p;
  phRot q;
};

// The motion of a body over one step, for continuous collision.
struct phSweep {
  void GetTransform(phTransform* xf, float32 beta) const;
  void Advance(float32 alpha);
  void Normalize();

  // The centre of mass in body coordinates; GetTransform subtracts its rotated form so that the
  // transform places the body origin.
  phVec2 localCenter;
  phVec2 c0, c;
  // c0 and a0 hold the state at fraction alpha0 of the step; c and a hold the state at its end.
  float32 a0 = 0.0f, a = 0.0f;
  float32 alpha0 = 0.0f;
};

inline float32 phDot(const phVec2& a, const phVec2& b) { return a.x * b.x + a.y * b.y; }
inline float32 phCross(const phVec2& a, const phVec2& b) { return a.x * b.y - a.y * b.x; }
// Rotates a clockwise by 90 degrees and scales it by s.
inline phVec2 phCross(const phVec2& a, float32 s) { return phVec2(s * a.y, -s * a.x); }
inline phVec2 phCross(float32 s, const phVec2& a) { return phVec2(-s * a.y, s * a.x); }

inline phVec2 phMul(const phMat22& A, const phVec2& v) {
  return phVec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}
// Multiplies by the transpose, which inverts A only when A is a pure rotation.
inline phVec2 phMulT(const phMat22& A, const phVec2& v) { return phVec2(phDot(v, A.ex), phDot(v, A.ey)); }

inline phVec2 operator+(const phVec2& a, const phVec2& b) { return phVec2(a.x + b.x, a.y + b.y); }
inline phVec2 operator-(const phVec2& a, const phVec2& b) { return phVec2(a.x - b.x, a.y - b.y); }
inline phVec2 operator*(float32 s, const phVec2& a) { return phVec2(s * a.x, s * a.y); }
inline bool operator==(const phVec2& a, const phVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const phVec2& a, const phVec2& b) { return a.x != b.x || a.y != b.y; }

inline float32 phDistance(const phVec2& a, const phVec2& b) { return (a - b).Length(); }
inline float32 phDistanceSquared(const phVec2& a, const phVec2& b) {
  phVec2 c = a - b;
  return phDot(c, c);
}

inline phVec3 operator*(float32 s, const phVec3& a) { return phVec3(s * a.x, s * a.y, s * a.z); }
inline phVec3 operator+(const phVec3& a, const phVec3& b) { return phVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline phVec3 operator-(const phVec3& a, const phVec3& b) { return phVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline float32 phDot(const phVec3& a, const phVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline phVec3 phCross(const phVec3& a, const phVec3& b) {
  return phVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Sums the columns weighted by the components of v.
inline phVec3 phMul(const phMat33& A, const phVec3& v) { return v.x * A.ex + v.y * A.ey + v.z * A.ez; }
inline phVec2 phMul22(const phMat33& A, const phVec2& v) {
  return phVec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

inline phVec2 phMul(const phRot& q, const phVec2& v) { return phVec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y); }
inline phVec2 phMulT(const phRot& q, const phVec2& v) { return phVec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y); }
// Gives the rotation whose angle is the sum of the two.
inline phRot phMul(const phRot& q, const phRot& r) {
  phRot qr;
  qr.s = q.s * r.c + q.c * r.s;
  qr.c = q.c * r.c - q.s * r.s;
  return qr;
}
// Gives the rotation by r's angle minus q's.
inline phRot phMulT(const phRot& q, const phRot& r) {
  phRot qr;
  qr.s = q.c * r.s - q.s * r.c;
  qr.c = q.c * r.c + q.s * r.s;
  return qr;
}

inline phVec2 phMul(const phTransform& T, const phVec2& v) {
  float32 x = (T.q.c * v.x - T.q.s * v.y) + T.p.x;
  float32 y = (T.q.s * v.x + T.q.c * v.y) + T.p.y;
  return phVec2(x, y);
}
// beta 0 gives the state at c0 and a0, and beta 1 the state at c and a.
inline void phSweep::GetTransform(phTransform* xf, float32 beta) const {
  xf->p.x = (1.0f - beta) * c0.x + beta * c.x;
  xf->p.y = (1.0f - beta) * c0.y + beta * c.y;
  float32 angle = (1.0f - beta) * a0 + beta * a;
  xf->q.Set(angle);
  // Turns the centre's position into the body origin's position.
  xf->p -= phMul(xf->q, localCenter);
}
// Undoes phMul(T, v): removes the translation first, then applies the inverse rotation.
inline phVec2 phMulT(const phTransform& T, const phVec2& v) {
  float32 px = v.x - T.p.x;
  float32 py = v.y - T.p.y;
  float32 x = (T.q.c * px + T.q.s * py);
  float32 y = (-T.q.s * px + T.q.c * py);
  return phVec2(x, y);
}
// Gives A's inverse composed with B: B expressed in A's frame.
inline phTransform phMulT(const phTransform& A, const phTransform& B) {
  phTransform C;
  C.q = phMulT(A.q, B.q);
  C.p = phMulT(A.q, B.p - A.p);
  return C;
}

template <typename T>
inline T phAbs(T a) {
  // For -0.0 this returns +0.0, since the comparison fails and the value is negated.
  return a > T(0) ? a : -a;
}
inline phVec2 phAbs(const phVec2& a) { return phVec2(phAbs(a.x), phAbs(a.y)); }

template <typename T>
inline T phMin(T a, T b) {
  // On a tie or a NaN this returns b, so the order of the arguments matters.
  return a < b ? a : b;
}
inline phVec2 phMin(const phVec2& a, const phVec2& b) { return phVec2(phMin(a.x, b.x), phMin(a.y, b.y)); }

template <typename T>
inline T phMax(T a, T b) {
  // As with phMin, b is returned on ties and NaN.
  return a > b ? a : b;
}
inline phVec2 phMax(const phVec2& a, const phVec2& b) { return phVec2(phMax(a.x, b.x), phMax(a.y, b.y)); }

template <typename T>
inline T phClamp(T a, T low, T high) {
  // If low exceeds high, the result is low.
  return phMax(low, phMin(a, high));
}
inline phVec2 phClamp(const phVec2& a, const phVec2& low, const phVec2& high) {
  return phMax(low, phMin(a, high));
}

template <typename T>
inline void phSwap(T& a, T& b) {
  T tmp = a;
  a = b;
  b = tmp;
}
