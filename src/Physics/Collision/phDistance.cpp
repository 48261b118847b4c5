/*
 * Computes the closest points of two convex shapes with GJK. A proxy reduces a shape child to a
 * vertex list and a radius. The simplex holds up to three points of the difference wB - wA, and
 * each iteration solves for the part nearest the origin and then adds the support point along the
 * search direction. phDistance reads the cache to warm-start, iterates, writes the cache back, and
 * only then applies radii.
 */
#include "Physics/Collision/phDistance.h"

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "core/assert.h"

// The circle, polygon and edge cases point into the shape's own storage, so the shape must outlive
// the proxy. The edge case reads two consecutive vertices starting at m_vertex1, so m_vertex2 must
// directly follow it. The chain case copies its two vertices into m_buffer.
void phDistanceProxy::Set(const phShape* shape, int32 index) {
  switch (shape->GetType()) {
    case phShape::e_circle: {
      const phCircleShape* circle = static_cast<const phCircleShape*>(shape);
      m_vertices = &circle->m_p;
      m_count = 1;
      m_radius = circle->m_radius;
    } break;
    case phShape::e_polygon: {
      const phPolygonShape* polygon = static_cast<const phPolygonShape*>(shape);
      m_vertices = polygon->m_vertices;
      m_count = polygon->m_count;
      m_radius = polygon->m_radius;
    } break;
    case phShape::e_chain: {
      const phChainShape* chain = static_cast<const phChainShape*>(shape);
      ASSERT(0 <= index && index < chain->m_count);
      m_buffer[0] = chain->m_vertices[index];
      // The last index wraps to vertex 0; with m_count=4, index 3 gives vertices 3 and 0.
      if (index + 1 < chain->m_count) {
        m_buffer[1] = chain->m_vertices[index + 1];
      } else {
        m_buffer[1] = chain->m_vertices[0];
      }
      m_vertices = m_buffer;
      m_count = 2;
      m_radius = chain->m_radius;
    } break;
    case phShape::e_edge: {
      const phEdgeShape* edge = static_cast<const phEdgeShape*>(shape);
      m_vertices = &edge->m_vertex1;
      m_count = 2;
      m_radius = edge->m_radius;
    } break;
    default:
      ASSERT(false);
  }
}

// Index of the vertex farthest along d; on a tie the first such vertex is kept.
int32 phDistanceProxy::GetSupport(const phVec2& d) const {
  int32 bestIndex = 0;
  float32 bestValue = phDot(m_vertices[0], d);
  for (int32 i = 1; i < m_count; ++i) {
    float32 value = phDot(m_vertices[i], d);
    if (value > bestValue) {
      bestIndex = i;
      bestValue = value;
    }
  }
  return bestIndex;
}

const phVec2& phDistanceProxy::GetSupportVertex(const phVec2& d) const { return m_vertices[GetSupport(d)]; }

const phVec2& phDistanceProxy::GetVertex(int32 index) const {
  ASSERT(0 <= index && index < m_count);
  return m_vertices[index];
}

namespace {

struct phSimplexVertex {
  phVec2 wA;
  phVec2 wB;
  phVec2 w;
  // Barycentric weight of this vertex in the current closest point.
  float32 a;
  int32 indexA;
  int32 indexB;
};

struct phSimplex {
  void ReadCache(const phSimplexCache* cache, const phDistanceProxy* proxyA, const phTransform& transformA,
                 const phDistanceProxy* proxyB, const phTransform& transformB) {
    ASSERT(cache->count <= 3);
    m_count = cache->count;
    // m_v1, m_v2 and m_v3 are walked as one array, so the three fields must stay consecutive.
    phSimplexVertex* vertices = &m_v1;
    for (int32 i = 0; i < m_count; ++i) {
      phSimplexVertex* v = vertices + i;
      v->indexA = cache->indexA[i];
      v->indexB = cache->indexB[i];
      phVec2 wALocal = proxyA->GetVertex(v->indexA);
      phVec2 wBLocal = proxyB->GetVertex(v->indexB);
      v->wA = phMul(transformA, wALocal);
      v->wB = phMul(transformB, wBLocal);
      v->w = v->wB - v->wA;
      v->a = 0.0f;
    }

    // Drop a cached simplex whose size changed a lot.
    if (m_count > 1) {
      float32 metric1 = cache->metric;
      float32 metric2 = GetMetric();
      // A cache is dropped when the new size is under half or over double the cached one; a cached
      // metric of 2 and a new one of 0.9 reset it, as does a nearly degenerate simplex.
      if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < ph_epsilon) m_count = 0;
    }

    if (m_count == 0) {
      phSimplexVertex* v = vertices + 0;
      v->indexA = 0;
      v->indexB = 0;
      phVec2 wALocal = proxyA->GetVertex(0);
      phVec2 wBLocal = proxyB->GetVertex(0);
      v->wA = phMul(transformA, wALocal);
      v->wB = phMul(transformB, wBLocal);
      v->w = v->wB - v->wA;
      // Restarts from vertex 0 of each proxy with full weight.
      v->a = 1.0f;
      m_count = 1;
    }
  }

  void WriteCache(phSimplexCache* cache) const {
    cache->metric = GetMetric();
    cache->count = uint16(m_count);
    const phSimplexVertex* vertices = &m_v1;
    for (int32 i = 0; i < m_count; ++i) {
      cache->indexA[i] = uint8(vertices[i].indexA);
      cache->indexB[i] = uint8(vertices[i].indexB);
    }
  }

  phVec2 GetSearchDirection() const {
    switch (m_count) {
      case 1:
        return -m_v1.w;
      case 2: {
        phVec2 e12 = m_v2.w - m_v1.w;
        // The sign of this cross product tells which side of segment w1-w2 the origin is on, and
        // the returned perpendicular points toward that side.
        float32 sgn = phCross(e12, -m_v1.w);
        if (sgn > 0.0f) {
          return phCross(1.0f, e12);  // origin left of e12
        } else {
          return phCross(e12, 1.0f);
        }
      }
      default:
        ASSERT(false);
        return phVec2_zero;
    }
  }

  void GetWitnessPoints(phVec2* pA, phVec2* pB) const {
    switch (m_count) {
      case 1:
        *pA = m_v1.wA;
        *pB = m_v1.wB;
        break;
      case 2:
        *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
        *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
        break;
      case 3:
        *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
        *pB = *pA;
        break;
      default:
        ASSERT(false);
        break;
    }
  }

  float32 GetMetric() const {
    switch (m_count) {
      case 1:
        return 0.0f;
      case 2:
        return phDistance(m_v1.w, m_v2.w);
      case 3:
        // Cross product of two edges, which tracks the triangle's signed area.
        return phCross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
      default:
        ASSERT(false);
        return 0.0f;
    }
  }

  // Finds the part of segment w1-w2 nearest the origin. With w1=(-1,1) and w2=(1,1), both weights
  // are 2, so each is 0.5 and the closest point is (0,1).
  void Solve2() {
    phVec2 w1 = m_v1.w;
    phVec2 w2 = m_v2.w;
    phVec2 e12 = w2 - w1;

    // w1 region
    float32 d12_2 = -phDot(w1, e12);
    if (d12_2 <= 0.0f) {
      m_v1.a = 1.0f;
      m_count = 1;
      return;
    }
    // w2 region
    float32 d12_1 = phDot(w2, e12);
    if (d12_1 <= 0.0f) {
      m_v2.a = 1.0f;
      m_count = 1;
      // The surviving vertex is moved into slot 1, because a count of 1 always reads m_v1.
      m_v1 = m_v2;
      return;
    }
    float32 inv_d12 = 1.0f / (d12_1 + d12_2);
    m_v1.a = d12_1 * inv_d12;
    m_v2.a = d12_2 * inv_d12;
    m_count = 2;
  }

  void Solve3() {
    phVec2 w1 = m_v1.w;
    phVec2 w2 = m_v2.w;
    phVec2 w3 = m_v3.w;

    phVec2 e12 = w2 - w1;
    float32 d12_1 = phDot(w2, e12);
    float32 d12_2 = -phDot(w1, e12);

    phVec2 e13 = w3 - w1;
    float32 d13_1 = phDot(w3, e13);
    float32 d13_2 = -phDot(w1, e13);

    phVec2 e23 = w3 - w2;
    float32 d23_1 = phDot(w3, e23);
    float32 d23_2 = -phDot(w2, e23);

    // n123 carries the triangle's winding, so the three area weights keep the right sign either
    // way the vertices turn.
    float32 n123 = phCross(e12, e13);
    float32 d123_1 = n123 * phCross(w2, w3);
    float32 d123_2 = n123 * phCross(w3, w1);
    float32 d123_3 = n123 * phCross(w1, w2);

    if (d12_2 <= 0.0f && d13_2 <= 0.0f) {
      m_v1.a = 1.0f;
      m_count = 1;
      return;
    }
    if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f) {
      float32 inv_d12 = 1.0f / (d12_1 + d12_2);
      m_v1.a = d12_1 * inv_d12;
      m_v2.a = d12_2 * inv_d12;
      m_count = 2;
      return;
    }
    if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f) {
      float32 inv_d13 = 1.0f / (d13_1 + d13_2);
      m_v1.a = d13_1 * inv_d13;
      m_v3.a = d13_2 * inv_d13;
      m_count = 2;
      // Survivors are packed into the leading slots so m_count covers them.
      m_v2 = m_v3;
      return;
    }
    if (d12_1 <= 0.0f && d23_2 <= 0.0f) {
      m_v2.a = 1.0f;
      m_count = 1;
      m_v1 = m_v2;
      return;
    }
    if (d13_1 <= 0.0f && d23_1 <= 0.0f) {
      m_v3.a = 1.0f;
      m_count = 1;
      m_v1 = m_v3;
      return;
    }
    if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f) {
      float32 inv_d23 = 1.0f / (d23_1 + d23_2);
      m_v2.a = d23_1 * inv_d23;
      m_v3.a = d23_2 * inv_d23;
      m_count = 2;
      m_v1 = m_v3;
      return;
    }
    // The origin is inside the triangle; the weights are the subtriangle areas over the whole
    // area.
    float32 inv_d123 = 1.0f / (d123_1 + d123_2 + d123_3);
    m_v1.a = d123_1 * inv_d123;
    m_v2.a = d123_2 * inv_d123;
    m_v3.a = d123_3 * inv_d123;
    m_count = 3;
  }

  phSimplexVertex m_v1, m_v2, m_v3;
  int32 m_count;
};

}  // namespace

void phDistance(phDistanceOutput* output, phSimplexCache* cache, const phDistanceInput* input,
                int32 maxIterations) {
  const phDistanceProxy* proxyA = &input->proxyA;
  const phDistanceProxy* proxyB = &input->proxyB;
  phTransform transformA = input->transformA;
  phTransform transformB = input->transformB;

  phSimplex simplex;
  simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);

  phSimplexVertex* vertices = &simplex.m_v1;
  // The indices from before this step are kept to detect a support pair that comes back.
  int32 saveA[3], saveB[3];
  int32 saveCount = 0;

  int32 iter = 0;
  while (iter < maxIterations) {
    saveCount = simplex.m_count;
    for (int32 i = 0; i < saveCount; ++i) {
      saveA[i] = vertices[i].indexA;
      saveB[i] = vertices[i].indexB;
    }

    switch (simplex.m_count) {
      case 1:
        break;
      case 2:
        simplex.Solve2();
        break;
      case 3:
        simplex.Solve3();
        break;
      default:
        ASSERT(false);
    }

    // The origin is inside the triangle.
    if (simplex.m_count == 3) break;

    phVec2 d = simplex.GetSearchDirection();
    // A near-zero direction means the origin lies on the current point or segment, so no direction
    // is left to search.
    if (d.LengthSquared() < ph_epsilon * ph_epsilon) break;

    phSimplexVertex* vertex = vertices + simplex.m_count;
    // Support of A along -d and of B along d, each direction rotated into its proxy's frame, which
    // makes w the farthest point of the difference along d.
    vertex->indexA = proxyA->GetSupport(phMulT(transformA.q, -d));
    vertex->wA = phMul(transformA, proxyA->GetVertex(vertex->indexA));
    vertex->indexB = proxyB->GetSupport(phMulT(transformB.q, d));
    vertex->wB = phMul(transformB, proxyB->GetVertex(vertex->indexB));
    vertex->w = vertex->wB - vertex->wA;
    // Solved before any use, unless the limit ends the search first: the
    // witness points are then the last solution's.
    vertex->a = 0.0f;

    ++iter;

    // A repeated support pair means no more progress.
    bool duplicate = false;
    for (int32 i = 0; i < saveCount; ++i) {
      if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i]) {
        duplicate = true;
        break;
      }
    }
    // The repeated vertex is left out, because m_count is not increased.
    if (duplicate) break;

    ++simplex.m_count;
  }

  simplex.GetWitnessPoints(&output->pointA, &output->pointB);
  output->distance = phDistance(output->pointA, output->pointB);
  output->iterations = iter;

  // The cache is written before radii are applied, so it keeps the core result.
  simplex.WriteCache(cache);

  if (input->useRadii) {
    float32 rA = proxyA->m_radius;
    float32 rB = proxyB->m_radius;
    // When the cores are farther apart than the summed radii, both points move onto the surfaces:
    // a distance of 5 with radii 1 and 0.5 becomes 3.5. Otherwise the shapes overlap and both
    // points meet at the midpoint with distance 0.
    if (output->distance > rA + rB && output->distance > ph_epsilon) {
      // Move the witness points to the outer surfaces.
      output->distance -= rA + rB;
      phVec2 normal = output->pointB - output->pointA;
      normal.Normalize();
      output->pointA += rA * normal;
      output->pointB -= rB * normal;
    } else {
      phVec2 p = 0.5f * (output->pointA + output->pointB);
      output->pointA = p;
      output->pointB = p;
      output->distance = 0.0f;
    }
  }
}
