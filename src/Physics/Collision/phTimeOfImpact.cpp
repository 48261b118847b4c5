#include "Physics/Collision/phTimeOfImpact.h"

#include <initializer_list>

#include "core/assert.h"

namespace {

struct phSeparationFunction {
  enum Type { e_points, e_faceA, e_faceB };

  float32 Initialize(const phSimplexCache* cache, const phDistanceProxy* proxyA, const phSweep& sweepA,
                     const phDistanceProxy* proxyB, const phSweep& sweepB, float32 t1) {
    m_proxyA = proxyA;
    m_proxyB = proxyB;
    int32 count = cache->count;
    ASSERT(0 < count && count < 3);

    m_sweepA = sweepA;
    m_sweepB = sweepB;

    phTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t1);
    m_sweepB.GetTransform(&xfB, t1);

    if (count == 1) {
      m_type = e_points;
      phVec2 localPointA = m_proxyA->GetVertex(cache->indexA[0]);
      phVec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
      phVec2 pointA = phMul(xfA, localPointA);
      phVec2 pointB = phMul(xfB, localPointB);
      m_axis = pointB - pointA;
      float32 s = m_axis.Normalize();
      return s;
    } else if (cache->indexA[0] == cache->indexA[1]) {
      // Two points on B and one on A.
      m_type = e_faceB;
      phVec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
      phVec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);

      m_axis = phCross(localPointB2 - localPointB1, 1.0f);
      m_axis.Normalize();
      phVec2 normal = phMul(xfB.q, m_axis);

      m_localPoint = 0.5f * (localPointB1 + localPointB2);
      phVec2 pointB = phMul(xfB, m_localPoint);

      phVec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
      phVec2 pointA = phMul(xfA, localPointA);

      float32 s = phDot(pointA - pointB, normal);
      if (s < 0.0f) {
        m_axis = -m_axis;
        s = -s;
      }
      return s;
    } else {
      // Two points on A and one or two points on B.
      m_type = e_faceA;
      phVec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
      phVec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);

      m_axis = phCross(localPointA2 - localPointA1, 1.0f);
      m_axis.Normalize();
      phVec2 normal = phMul(xfA.q, m_axis);

      m_localPoint = 0.5f * (localPointA1 + localPointA2);
      phVec2 pointA = phMul(xfA, m_localPoint);

      phVec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
      phVec2 pointB = phMul(xfB, localPointB);

      float32 s = phDot(pointB - pointA, normal);
      if (s < 0.0f) {
        m_axis = -m_axis;
        s = -s;
      }
      return s;
    }
  }

  float32 FindMinSeparation(int32* indexA, int32* indexB, float32 t) const {
    phTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    switch (m_type) {
      case e_points: {
        phVec2 axisA = phMulT(xfA.q, m_axis);
        phVec2 axisB = phMulT(xfB.q, -m_axis);
        *indexA = m_proxyA->GetSupport(axisA);
        *indexB = m_proxyB->GetSupport(axisB);
        phVec2 pointA = phMul(xfA, m_proxyA->GetVertex(*indexA));
        phVec2 pointB = phMul(xfB, m_proxyB->GetVertex(*indexB));
        return phDot(pointB - pointA, m_axis);
      }
      case e_faceA: {
        phVec2 normal = phMul(xfA.q, m_axis);
        phVec2 pointA = phMul(xfA, m_localPoint);
        phVec2 axisB = phMulT(xfB.q, -normal);
        *indexA = -1;
        *indexB = m_proxyB->GetSupport(axisB);
        phVec2 pointB = phMul(xfB, m_proxyB->GetVertex(*indexB));
        return phDot(pointB - pointA, normal);
      }
      case e_faceB: {
        phVec2 normal = phMul(xfB.q, m_axis);
        phVec2 pointB = phMul(xfB, m_localPoint);
        phVec2 axisA = phMulT(xfA.q, -normal);
        *indexB = -1;
        *indexA = m_proxyA->GetSupport(axisA);
        phVec2 pointA = phMul(xfA, m_proxyA->GetVertex(*indexA));
        return phDot(pointA - pointB, normal);
      }
      default:
        ASSERT(false);
        *indexA = -1;
        *indexB = -1;
        return 0.0f;
    }
  }

  float32 Evaluate(int32 indexA, int32 indexB, float32 t) const {
    phTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    switch (m_type) {
      case e_points: {
        phVec2 pointA = phMul(xfA, m_proxyA->GetVertex(indexA));
        phVec2 pointB = phMul(xfB, m_proxyB->GetVertex(indexB));
        return phDot(pointB - pointA, m_axis);
      }
      case e_faceA: {
        phVec2 normal = phMul(xfA.q, m_axis);
        phVec2 pointA = phMul(xfA, m_localPoint);
        phVec2 pointB = phMul(xfB, m_proxyB->GetVertex(indexB));
        return phDot(pointB - pointA, normal);
      }
      case e_faceB: {
        phVec2 normal = phMul(xfB.q, m_axis);
        phVec2 pointB = phMul(xfB, m_localPoint);
        phVec2 pointA = phMul(xfA, m_proxyA->GetVertex(indexA));
        return phDot(pointA - pointB, normal);
      }
      default:
        ASSERT(false);
        return 0.0f;
    }
  }

  const phDistanceProxy* m_proxyA;
  const phDistanceProxy* m_proxyB;
  phSweep m_sweepA, m_sweepB;
  Type m_type;
  phVec2 m_localPoint;
  phVec2 m_axis;
};

}  // namespace

void phTimeOfImpact(phTOIOutput* output, const phTOIInput* input) {
  output->state = phTOIOutput::e_unknown;
  output->t = input->tMax;

  const phDistanceProxy* proxyA = &input->proxyA;
  const phDistanceProxy* proxyB = &input->proxyB;

  phSweep sweepA = input->sweepA;
  phSweep sweepB = input->sweepB;
  // Large rotations would make the root finder hard to bracket.
  sweepA.Normalize();
  sweepB.Normalize();

  float32 tMax = input->tMax;

  float32 totalRadius = proxyA->m_radius + proxyB->m_radius;
  float32 target = phMax(ph_linearSlop, totalRadius - 3.0f * ph_linearSlop);
  float32 tolerance = 0.25f * ph_linearSlop;
  ASSERT(target > tolerance);

  float32 t1 = 0.0f;
  const int32 k_maxIterations = 20;
  int32 iter = 0;

  phSimplexCache cache;
  cache.count = 0;
  phDistanceInput distanceInput;
  distanceInput.proxyA = input->proxyA;
  distanceInput.proxyB = input->proxyB;
  distanceInput.useRadii = false;

  // The outer loop closes the gap; the inner loop advances along the
  // current separating axis.
  for (;;) {
    phTransform xfA, xfB;
    sweepA.GetTransform(&xfA, t1);
    sweepB.GetTransform(&xfB, t1);

    distanceInput.transformA = xfA;
    distanceInput.transformB = xfB;
    phDistanceOutput distanceOutput;
    phDistance(&distanceOutput, &cache, &distanceInput);

    if (distanceOutput.distance <= 0.0f) {
      output->state = phTOIOutput::e_overlapped;
      output->t = 0.0f;
      break;
    }
    if (distanceOutput.distance < target + tolerance) {
      output->state = phTOIOutput::e_touching;
      output->t = t1;
      break;
    }

    phSeparationFunction fcn;
    fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

    bool done = false;
    float32 t2 = tMax;
    int32 pushBackIter = 0;
    for (;;) {
      int32 indexA, indexB;
      float32 s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

      if (s2 > target + tolerance) {
        output->state = phTOIOutput::e_separated;
        output->t = tMax;
        done = true;
        break;
      }
      if (s2 > target - tolerance) {
        t1 = t2;
        break;
      }

      float32 s1 = fcn.Evaluate(indexA, indexB, t1);
      if (s1 < target - tolerance) {
        output->state = phTOIOutput::e_failed;
        output->t = t1;
        done = true;
        break;
      }
      if (s1 <= target + tolerance) {
        output->state = phTOIOutput::e_touching;
        output->t = t1;
        done = true;
        break;
      }

      // Mix secant and bisection to bracket the root.
      int32 rootIterCount = 0;
      float32 a1 = t1, a2 = t2;
      for (;;) {
        float32 t;
        if (rootIterCount & 1) {
          t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
        } else {
          t = 0.5f * (a1 + a2);
        }
        ++rootIterCount;

        float32 s = fcn.Evaluate(indexA, indexB, t);
        if (phAbs(s - target) < tolerance) {
          t2 = t;
          break;
        }
        if (s > target) {
          a1 = t;
          s1 = s;
        } else {
          a2 = t;
          s2 = s;
        }
        if (rootIterCount == 50) break;
      }

      ++pushBackIter;
      if (pushBackIter == ph_maxPolygonVertices) break;
    }

    ++iter;
    if (done) break;
    if (iter == k_maxIterations) {
      output->state = phTOIOutput::e_failed;
      output->t = t1;
      break;
    }
  }
}

namespace {

// Greatest distance of the proxy's vertices from the sweep's local centre.
float32 reach(const phDistanceProxy& proxy, const phSweep& sweep) {
  float32 reach2 = 0.0f;
  for (int32 i = 0; i < proxy.m_count; ++i) {
    const phVec2 d = proxy.m_vertices[i] - sweep.localCenter;
    reach2 = phMax(reach2, phDot(d, d));
  }
  return phSqrt(reach2);
}

// Bounds of the region a proxy can cover over its sweep from c0 to c. A
// sweep without rotation moves the vertices along with its centre; one
// that turns keeps each vertex within its greatest distance r from the
// local centre of the centre's path.
struct SweptBox {
  phVec2 lower, upper;
};

SweptBox swept_box(const phDistanceProxy& proxy, const phSweep& sweep, float32 r) {
  phVec2 lo(0.0f, 0.0f), hi(0.0f, 0.0f);
  if (sweep.a0 == sweep.a) {
    const phRot q(sweep.a);
    for (int32 i = 0; i < proxy.m_count; ++i) {
      const phVec2 d = phMul(q, proxy.m_vertices[i] - sweep.localCenter);
      if (i == 0) {
        lo = hi = d;
      } else {
        lo = phMin(lo, d);
        hi = phMax(hi, d);
      }
    }
  } else {
    lo = phVec2(-r, -r);
    hi = phVec2(r, r);
  }
  SweptBox box;
  box.lower = phMin(sweep.c0, sweep.c) + lo;
  box.upper = phMax(sweep.c0, sweep.c) + hi;
  return box;
}

// True when the two proxies stay apart by well over the time of impact's
// touching distance for the whole step, so it could only answer "no
// impact". The margin covers rounding in the sweeps, transforms and the
// distance routine many times over.
bool cannot_meet(const phTOIInput& input, float32 rA, float32 rB) {
  const SweptBox a = swept_box(input.proxyA, input.sweepA, rA);
  const SweptBox b = swept_box(input.proxyB, input.sweepB, rB);
  float32 scale = 1.0f;
  for (float32 v : {a.lower.x, a.lower.y, a.upper.x, a.upper.y, b.lower.x, b.lower.y, b.upper.x, b.upper.y})
    scale = phMax(scale, phAbs(v));
  const float32 gap = phMax(phMax(b.lower.x - a.upper.x, a.lower.x - b.upper.x),
                            phMax(b.lower.y - a.upper.y, a.lower.y - b.upper.y));
  const float32 touching = input.proxyA.m_radius + input.proxyB.m_radius + ph_linearSlop;
  return gap > touching + 0.05f + 1e-4f * scale;
}

// True when the projections of the two proxies (without radii) on the
// normal of some edge of either lie more than `needed` apart, which bounds
// their distance from below. Its rounding is far below the margins it is
// compared with.
bool axes_apart(const phDistanceProxy& a, const phTransform& xfA, const phDistanceProxy& b, const phTransform& xfB,
                float32 needed) {
  phVec2 va[ph_maxPolygonVertices], vb[ph_maxPolygonVertices];
  const int32 countA = a.m_count, countB = b.m_count;
  for (int32 i = 0; i < countA; ++i) va[i] = phMul(xfA, a.m_vertices[i]);
  for (int32 i = 0; i < countB; ++i) vb[i] = phMul(xfB, b.m_vertices[i]);
  const float32 needed2 = needed * needed;
  for (int32 side = 0; side < 2; ++side) {
    const phVec2* v = side == 0 ? va : vb;
    const int32 count = side == 0 ? countA : countB;
    // A segment has one edge, a point none.
    const int32 edges = count == 2 ? 1 : (count > 2 ? count : 0);
    for (int32 k = 0; k < edges; ++k) {
      const phVec2 e = v[k + 1 < count ? k + 1 : 0] - v[k];
      const phVec2 n(e.y, -e.x);
      float32 loA = phDot(va[0], n), hiA = loA;
      for (int32 i = 1; i < countA; ++i) {
        const float32 p = phDot(va[i], n);
        loA = phMin(loA, p);
        hiA = phMax(hiA, p);
      }
      float32 loB = phDot(vb[0], n), hiB = loB;
      for (int32 i = 1; i < countB; ++i) {
        const float32 p = phDot(vb[i], n);
        loB = phMin(loB, p);
        hiB = phMax(hiB, p);
      }
      // The gap along n, scaled by the length of n.
      const float32 gap = phMax(loB - hiA, loA - hiB);
      if (gap > 0.0f && gap * gap > needed2 * phDot(n, n)) return true;
    }
  }
  return false;
}

// The distance at the start of the sweeps that proves the proxies stay
// apart: the most any of their points can move over the sweeps (rA and rB
// their reaches) above the time of impact's touching distance. Beyond it
// the time of impact could only answer "no impact", since it reports
// touching only for a distance, or a separation along an axis at the time
// its axis was built (never below the distance then), within tolerance of
// its target. The margin covers rounding in the transforms, in its angle
// normalisation and in the distance routine many times over.
float32 apart_distance(const phTOIInput& input, float32 rA, float32 rB) {
  const phSweep& sA = input.sweepA;
  const phSweep& sB = input.sweepB;
  const float32 motion = (sA.c - sA.c0).Length() + phAbs(sA.a - sA.a0) * rA + (sB.c - sB.c0).Length() +
                         phAbs(sB.a - sB.a0) * rB;
  const float32 target =
      phMax(ph_linearSlop, input.proxyA.m_radius + input.proxyB.m_radius - 3.0f * ph_linearSlop);
  const float32 tolerance = 0.25f * ph_linearSlop;
  float32 scale = (phAbs(sA.a0) + phAbs(sA.a)) * rA + (phAbs(sB.a0) + phAbs(sB.a)) * rB;
  for (float32 v : {sA.c0.x, sA.c0.y, sA.c.x, sA.c.y, sB.c0.x, sB.c0.y, sB.c.x, sB.c.y}) scale += phAbs(v);
  return target + tolerance + 1e-3f + 1e-5f * scale + motion;
}

}  // namespace

bool phTimeOfImpactCannotTouch(const phTOIInput& input, int32 maxDistanceIterations) {
  // Three proofs that the pair stays apart, cheapest and most often
  // decisive first: a separating axis at the start of the sweeps, their
  // swept boxes, and the distance at the start.
  const float32 rA = reach(input.proxyA, input.sweepA);
  const float32 rB = reach(input.proxyB, input.sweepB);
  const float32 needed = apart_distance(input, rA, rB);
  phDistanceInput d;
  input.sweepA.GetTransform(&d.transformA, 0.0f);
  input.sweepB.GetTransform(&d.transformB, 0.0f);
  if (axes_apart(input.proxyA, d.transformA, input.proxyB, d.transformB, needed)) return true;
  if (cannot_meet(input, rA, rB)) return true;
  d.proxyA = input.proxyA;
  d.proxyB = input.proxyB;
  d.useRadii = false;
  phSimplexCache cache;
  cache.count = 0;
  phDistanceOutput out;
  phDistance(&out, &cache, &d, maxDistanceIterations);
  // A search that ran out of iterations may not have reached the closest
  // features: its distance proves nothing.
  return out.iterations < maxDistanceIterations && out.distance > needed;
}
