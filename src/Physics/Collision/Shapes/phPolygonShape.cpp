/*
 * Builds convex polygons by gift wrapping and answers the shape queries on them. Set asserts on
 * bad input, while TrySet tests the same conditions first and then writes the same fields; both
 * store the hull vertices, one unit normal per edge i (vertex i to i+1) and the area centroid.
 * TestPoint and RayCast treat each edge as a half-plane bounded by its normal. ComputeMass sums
 * triangles about the mean of the vertices, not about the origin.
 */
#include "Physics/Collision/Shapes/phPolygonShape.h"

#include <new>

#include "core/assert.h"

namespace {

// Gift wrapping from the rightmost (then lowest) point. Returns false when
// the walk does not come back to its start within ph_maxPolygonVertices
// steps, which near-degenerate input can cause; it never writes past hull.
bool wrapHull(const phVec2* ps, int32 count, phVec2* hull, int32* hullCount) {
  // The walk starts at the rightmost point, taking the lowest on ties.
  int32 i0 = 0;
  float32 x0 = ps[0].x;
  for (int32 i = 1; i < count; ++i) {
    float32 x = ps[i].x;
    if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
      i0 = i;
      x0 = x;
    }
  }

  int32 hullIndex[ph_maxPolygonVertices];
  int32 m = 0;
  int32 ih = i0;
  for (;;) {
    // This check comes before the write, so hullIndex never overflows.
    if (m == ph_maxPolygonVertices) return false;
    hullIndex[m] = ih;
    // ie is the candidate for the next hull point; the current point itself is skipped.
    int32 ie = 0;
    for (int32 j = 1; j < count; ++j) {
      if (ie == ih) {
        ie = j;
        continue;
      }
      phVec2 r = ps[ie] - ps[hullIndex[m]];
      phVec2 v = ps[j] - ps[hullIndex[m]];
      // c < 0 means ps[j] lies clockwise of the current candidate, so it replaces it; when the
      // scan ends, every point lies on the left, giving counter-clockwise order.
      float32 c = phCross(r, v);
      if (c < 0.0f) ie = j;
      // Of collinear points the farther one wins.
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ++m;
    ih = ie;
    // The walk ends when it reaches the start again; collinear input closes after 2 points.
    if (ie == i0) break;
  }
  for (int32 i = 0; i < m; ++i) hull[i] = ps[hullIndex[i]];
  *hullCount = m;
  return true;
}

// The same shoelace sum that ComputeCentroid asserts on. A unit square from (0,0)
// counter-clockwise gives terms 0, 1, 1, 0, so an area of 1.
float32 centroidArea(const phVec2* vs, int32 count) {
  float32 area = 0.0f;
  for (int32 i = 0; i < count; ++i) {
    phVec2 p2 = vs[i];
    phVec2 p3 = i + 1 < count ? vs[i + 1] : vs[0];
    float32 D = p2.x * p3.y - p2.y * p3.x;
    area += 0.5f * D;
  }
  return area;
}

// The area as ComputeMass sums it, about the mean of the vertices; far from
// the origin it can round differently from the centroid's area.
float32 massArea(const phVec2* vs, int32 count) {
  phVec2 s(0.0f, 0.0f);
  for (int32 i = 0; i < count; ++i) s += vs[i];
  s *= 1.0f / count;
  float32 area = 0.0f;
  for (int32 i = 0; i < count; ++i) {
    phVec2 e1 = vs[i] - s;
    phVec2 e2 = i + 1 < count ? vs[i + 1] - s : vs[0] - s;
    float32 D = phCross(e1, e2);
    area += 0.5f * D;
  }
  return area;
}

}  // namespace

phVec2 ComputeCentroid(const phVec2* vs, int32 count) {
  ASSERT(count >= 3);
  phVec2 c(0.0f, 0.0f);
  float32 area = 0.0f;
  const float32 inv3 = 1.0f / 3.0f;
  for (int32 i = 0; i < count; ++i) {
    phVec2 p2 = vs[i];
    phVec2 p3 = i + 1 < count ? vs[i + 1] : vs[0];
    float32 D = p2.x * p3.y - p2.y * p3.x;
    float32 triangleArea = 0.5f * D;
    area += triangleArea;
    // Each triangle (origin, p2, p3) adds its area times its centroid (p2 + p3) / 3; triangles
    // with negative area cancel the parts outside the polygon.
    c += (triangleArea * inv3) * (p2 + p3);
  }
  // The points must be in counter-clockwise order and not degenerate.
  phAssertAs(area > ph_epsilon, "area > 1.19209289550781250000e-7F");
  c *= 1.0f / area;
  return c;
}

phShape* phPolygonShape::Clone(phBlockAllocator* allocator) const {
  void* mem = allocator->Allocate(sizeof(phPolygonShape));
  phPolygonShape* clone = new (mem) phPolygonShape;
  *clone = *this;
  return clone;
}

void phPolygonShape::SetAsBox(float32 hx, float32 hy) {
  m_count = 4;
  m_vertices[0].Set(-hx, -hy);
  m_vertices[1].Set(hx, -hy);
  m_vertices[2].Set(hx, hy);
  m_vertices[3].Set(-hx, hy);
  m_normals[0].Set(0.0f, -1.0f);
  m_normals[1].Set(1.0f, 0.0f);
  m_normals[2].Set(0.0f, 1.0f);
  m_normals[3].Set(-1.0f, 0.0f);
  // The normals point out along the axes and the centroid is the origin.
  m_centroid.SetZero();
}

void phPolygonShape::SetAsBox(float32 hx, float32 hy, const phVec2& center, float32 angle) {
  SetAsBox(hx, hy);
  m_centroid = center;
  phTransform xf;
  xf.p = center;
  xf.q.Set(angle);
  for (int32 i = 0; i < m_count; ++i) {
    // Vertices are rotated and then moved to center; normals are only rotated.
    m_vertices[i] = phMul(xf, m_vertices[i]);
    m_normals[i] = phMul(xf.q, m_normals[i]);
  }
}

void phPolygonShape::Set(const phVec2* points, int32 count) {
  phAssertAs(3 <= count && count <= ph_maxPolygonVertices, "3 <= count && count <= 8");
  phVec2 hull[ph_maxPolygonVertices];
  int32 m = 0;
  bool closed = wrapHull(points, count, hull, &m);
  // closed is read only by the assert.
  phAssertAs(closed, "the hull closes within 8 points");

  m_count = m;
  for (int32 i = 0; i < m; ++i) m_vertices[i] = hull[i];
  for (int32 i = 0; i < m; ++i) {
    int32 i1 = i;
    int32 i2 = i + 1 < m ? i + 1 : 0;
    phVec2 edge = m_vertices[i2] - m_vertices[i1];
    phAssertAs(edge.LengthSquared() > ph_epsilon * ph_epsilon,
               "edge.LengthSquared() > 1.19209289550781250000e-7F * 1.19209289550781250000e-7F");
    // The normal of edge i, normalized; TestPoint treats its positive side as outside.
    m_normals[i] = phCross(edge, 1.0f);
    m_normals[i].Normalize();
  }
  m_centroid = ComputeCentroid(m_vertices, m);
}

bool phPolygonShape::TrySet(const phVec2* points, int32 count) {
  if (count < 3 || count > ph_maxPolygonVertices) return false;
  for (int32 i = 0; i < count; ++i) {
    if (!points[i].IsValid()) return false;
  }
  phVec2 hull[ph_maxPolygonVertices];
  int32 m = 0;
  if (!wrapHull(points, count, hull, &m)) return false;
  // All points collinear give a hull of 2 points.
  if (m < 3) return false;
  for (int32 i = 0; i < m; ++i) {
    phVec2 edge = hull[i + 1 < m ? i + 1 : 0] - hull[i];
    // The negated comparison also rejects NaN.
    if (!(edge.LengthSquared() > ph_epsilon * ph_epsilon)) return false;
  }
  // Both areas must pass: Set asserts on the first, ComputeMass on the
  // second, and an overflow to infinity passes neither test usefully.
  float32 area = centroidArea(hull, m);
  float32 areaForMass = massArea(hull, m);
  // phIsValid rejects an area that has overflowed to infinity.
  if (!(area > ph_epsilon) || !phIsValid(area)) return false;
  if (!(areaForMass > ph_epsilon) || !phIsValid(areaForMass)) return false;
  phVec2 centroid = ComputeCentroid(hull, m);
  // The centroid divides by the area and can still overflow.
  if (!centroid.IsValid()) return false;

  // The same fields Set would give these points.
  m_count = m;
  for (int32 i = 0; i < m; ++i) m_vertices[i] = hull[i];
  for (int32 i = 0; i < m; ++i) {
    m_normals[i] = phCross(m_vertices[i + 1 < m ? i + 1 : 0] - m_vertices[i], 1.0f);
    m_normals[i].Normalize();
  }
  m_centroid = centroid;
  return true;
}

bool phPolygonShape::TestPoint(const phTransform& xf, const phVec2& p) const {
  // The point is taken into the local frame; it lies inside when it is on the non-positive side of
  // every edge, so a point on the boundary counts as inside.
  phVec2 pLocal = phMulT(xf.q, p - xf.p);
  for (int32 i = 0; i < m_count; ++i) {
    float32 dot = phDot(m_normals[i], pLocal - m_vertices[i]);
    if (dot > 0.0f) return false;
  }
  return true;
}

bool phPolygonShape::RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf,
                             int32 childIndex) const {
  (void)childIndex;
  phVec2 p1 = phMulT(xf.q, input.p1 - xf.p);
  phVec2 p2 = phMulT(xf.q, input.p2 - xf.p);
  phVec2 d = p2 - p1;

  // The ray is clipped to the interval [lower, upper] by each edge's half-plane in turn.
  float32 lower = 0.0f, upper = input.maxFraction;
  int32 index = -1;
  for (int32 i = 0; i < m_count; ++i) {
    float32 numerator = phDot(m_normals[i], m_vertices[i] - p1);
    float32 denominator = phDot(m_normals[i], d);
    if (denominator == 0.0f) {
      // The ray runs parallel to this edge with p1 outside it, so it can never enter.
      if (numerator < 0.0f) return false;
    } else {
      // Entering through this edge raises lower and records the edge for the normal.
      if (denominator < 0.0f && numerator < lower * denominator) {
        lower = numerator / denominator;
        index = i;
      } else if (denominator > 0.0f && numerator < upper * denominator) {
        upper = numerator / denominator;
      }
    }
    // An empty interval means the ray misses.
    if (upper < lower) return false;
  }
  ASSERT(0.0f <= lower && lower <= input.maxFraction);
  // index stays -1 when p1 starts inside, so no hit is reported.
  if (index >= 0) {
    output->fraction = lower;
    output->normal = phMul(xf.q, m_normals[index]);
    return true;
  }
  return false;
}

void phPolygonShape::ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const {
  (void)childIndex;
  phVec2 lower = phMul(xf, m_vertices[0]);
  phVec2 upper = lower;
  for (int32 i = 1; i < m_count; ++i) {
    phVec2 v = phMul(xf, m_vertices[i]);
    lower = phMin(lower, v);
    upper = phMax(upper, v);
  }
  phVec2 r(m_radius, m_radius);
  aabb->lowerBound = lower - r;
  aabb->upperBound = upper + r;
}

void phPolygonShape::ComputeMass(phMassData* massData, float32 density) const {
  ASSERT(m_count >= 3);
  phVec2 center(0.0f, 0.0f);
  float32 area = 0.0f;
  float32 I = 0.0f;

  // Reference point inside the polygon keeps the sums accurate.
  phVec2 s(0.0f, 0.0f);
  // s is the mean of the vertices; summing about it keeps the numbers small when the polygon is
  // far from the origin.
  for (int32 i = 0; i < m_count; ++i) s += m_vertices[i];
  s *= 1.0f / m_count;

  const float32 k_inv3 = 1.0f / 3.0f;
  for (int32 i = 0; i < m_count; ++i) {
    phVec2 e1 = m_vertices[i] - s;
    phVec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;
    float32 D = phCross(e1, e2);
    float32 triangleArea = 0.5f * D;
    area += triangleArea;
    center += (triangleArea * k_inv3) * (e1 + e2);
    float32 ex1 = e1.x, ey1 = e1.y;
    float32 ex2 = e2.x, ey2 = e2.y;
    float32 intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
    float32 inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;
    // The second moment of triangle (s, e1, e2) about s.
    I += (0.25f * k_inv3 * D) * (intx2 + inty2);
  }

  massData->mass = density * area;
  phAssertAs(area > ph_epsilon, "area > 1.19209289550781250000e-7F");
  // center is measured from s until s is added back on the next line.
  center *= 1.0f / area;
  massData->center = center + s;
  massData->I = density * I;
  massData->I += massData->mass * (phDot(massData->center, massData->center) - phDot(center, center));
}

// Every other vertex must lie on the left of, or on, each edge; collinear points pass, and m_count
// 0 returns true.
bool phPolygonShape::Validate() const {
  for (int32 i = 0; i < m_count; ++i) {
    int32 i1 = i;
    int32 i2 = i < m_count - 1 ? i1 + 1 : 0;
    phVec2 p = m_vertices[i1];
    phVec2 e = m_vertices[i2] - p;
    for (int32 j = 0; j < m_count; ++j) {
      if (j == i1 || j == i2) continue;
      phVec2 v = m_vertices[j] - p;
      float32 c = phCross(e, v);
      if (c < 0.0f) return false;
    }
  }
  return true;
}
