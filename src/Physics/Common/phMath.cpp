/*
 * Holds the out-of-line parts of the maths header. This covers the per-thread sine and cosine
 * cache with its miss path, the 3x3 solvers and inverses, and the sweep's advance and angle
 * normalisation. The cache table is built at compile time; phSinCos in the header reads it and
 * calls sincos_miss only when the slot's stored bits differ from the angle's. The matrix routines
 * divide cofactors by the determinant and give zeros when it is zero.
 */
#include "Physics/Common/phMath.h"

#include <array>
#include <bit>
#include <cstdint>

#include "core/assert.h"

namespace ph_detail {

namespace {

// Empty slots hold the bits of a NaN that does not map to that slot, so no
// lookup ever matches them.
constexpr std::array<SinCosEntry, SinCosSlots> empty_sincos() {
  std::array<SinCosEntry, SinCosSlots> a{};
  for (uint32_t i = 0; i < SinCosSlots; ++i) {
    uint32_t bits = 0xFFFFFFFFu;
    while (sincos_slot(bits) == i) --bits;
    a[i] = SinCosEntry{bits, 0.0f, 0.0f};
  }
  return a;
}

}  // namespace

// Each thread's copy starts filled from the compile-time table, with no runtime setup.
constinit thread_local std::array<SinCosEntry, SinCosSlots> sincos_cache = empty_sincos();

// Apart from the lookup, so that a hit saves no registers.
[[gnu::noinline]] void sincos_miss(float32 angle, float32* s, float32* c) {
  det_sincosf(angle, s, c);
  // Larger angles (and NaN) are not kept: their reduction may log.
  if (!(std::fabs(angle) <= 8192.0f)) return;
  const uint32_t bits = std::bit_cast<uint32_t>(angle);
  // One entry per slot: a new angle overwrites whatever angle shared its slot.
  SinCosEntry& e = sincos_cache[sincos_slot(bits)];
  e.bits = bits;
  e.s = *s;
  e.c = *c;
}

}  // namespace ph_detail

// Uses Cramer's rule; a zero determinant leaves det at 0, so the result is the zero vector.
phVec3 phMat33::Solve33(const phVec3& b) const {
  float32 det = phDot(ex, phCross(ey, ez));
  if (det != 0.0f) det = 1.0f / det;
  phVec3 x;
  x.x = det * phDot(b, phCross(ey, ez));
  x.y = det * phDot(ex, phCross(b, ez));
  x.z = det * phDot(ex, phCross(ey, b));
  return x;
}

// Uses only the upper-left 2x2 block.
phVec2 phMat33::Solve22(const phVec2& b) const {
  float32 a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
  float32 det = a11 * a22 - a12 * a21;
  if (det != 0.0f) det = 1.0f / det;
  phVec2 x;
  x.x = det * (a22 * b.x - a12 * b.y);
  x.y = det * (a11 * b.y - a21 * b.x);
  return x;
}

void phMat33::GetInverse22(phMat33* M) const {
  float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
  float32 det = a * d - b * c;
  if (det != 0.0f) det = 1.0f / det;
  M->ex.x = det * d;
  M->ey.x = -det * b;
  M->ex.z = 0.0f;
  M->ex.y = -det * c;
  M->ey.y = det * a;
  M->ey.z = 0.0f;
  M->ez.x = 0.0f;
  M->ez.y = 0.0f;
  M->ez.z = 0.0f;
}

// Reads only the upper triangle and mirrors the results, so the matrix must be symmetric.
void phMat33::GetSymInverse33(phMat33* M) const {
  float32 det = phDot(ex, phCross(ey, ez));
  if (det != 0.0f) det = 1.0f / det;
  float32 a11 = ex.x, a12 = ey.x, a13 = ez.x;
  float32 a22 = ey.y, a23 = ez.y;
  float32 a33 = ez.z;
  M->ex.x = det * (a22 * a33 - a23 * a23);
  M->ex.y = det * (a13 * a23 - a12 * a33);
  M->ex.z = det * (a12 * a23 - a13 * a22);
  M->ey.x = M->ex.y;
  M->ey.y = det * (a11 * a33 - a13 * a13);
  M->ey.z = det * (a13 * a12 - a11 * a23);
  M->ez.x = M->ex.z;
  M->ez.y = M->ey.z;
  M->ez.z = det * (a11 * a22 - a12 * a12);
}

void phSweep::Advance(float32 alpha) {
  ASSERT(alpha0 < 1.0f);
  // Rescales alpha onto the part of the step still left. For example, with alpha0 0.2 and alpha
  // 0.6, beta is 0.4 / 0.8 = 0.5, halfway from c0 to c.
  float32 beta = (alpha - alpha0) / (1.0f - alpha0);
  c0.x = (1.0f - beta) * c0.x + beta * c.x;
  c0.y = (1.0f - beta) * c0.y + beta * c.y;
  a0 = (1.0f - beta) * a0 + beta * a;
  alpha0 = alpha;
}

void phSweep::Normalize() {
  const float32 twoPi = 2.0f * ph_pi;
  // Shifts both angles by the same multiple of 2π, which keeps their difference and puts a0 in [0,
  // 2π). For example, a0 = 7 gives floor(1.11) = 1, so a0 becomes about 0.717.
  float32 d = twoPi * floorf(a0 / twoPi);
  a0 -= d;
  a -= d;
}
