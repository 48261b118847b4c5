#include "Physics/Collision/phTimeOfImpact.h"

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
