/*
 * Turns local manifolds into world contact data and compares the point ids of two manifolds to
 * classify each point. It also casts rays against boxes by slabs, clips segments against a line
 * for the colliders' manifold building, and tests two shape children for overlap through
 * phDistance with radii.
 */
#include "Physics/Collision/phCollision.h"

#include "Physics/Collision/phDistance.h"

void phWorldManifold::Initialize(const phManifold* manifold, const phTransform& xfA, float32 radiusA,
                                 const phTransform& xfB, float32 radiusB) {
  // An empty manifold leaves normal and points untouched.
  if (manifold->pointCount == 0) return;

  switch (manifold->type) {
    case phManifold::e_circles: {
      // (1,0) is used when the two centres are within ph_epsilon of each other, where no direction
      // can be derived.
      normal.Set(1.0f, 0.0f);
      phVec2 pointA = phMul(xfA, manifold->localPoint);
      phVec2 pointB = phMul(xfB, manifold->points[0].localPoint);
      if (phDistanceSquared(pointA, pointB) > ph_epsilon * ph_epsilon) {
        normal = pointB - pointA;
        normal.Normalize();
      }
      phVec2 cA = pointA + radiusA * normal;
      phVec2 cB = pointB - radiusB * normal;
      points[0] = 0.5f * (cA + cB);
    } break;

    case phManifold::e_faceA: {
      normal = phMul(xfA.q, manifold->localNormal);
      phVec2 planePoint = phMul(xfA, manifold->localPoint);
      for (int32 i = 0; i < manifold->pointCount; ++i) {
        phVec2 clipPoint = phMul(xfB, manifold->points[i].localPoint);
        // The clip point is moved along the normal onto the reference plane and then radiusA
        // outward. Example: plane through the origin with normal (0,1), clip point (1,-0.05) and
        // both radii 0.01: cA=(1,0.01), cB=(1,-0.06), midpoint (1,-0.025).
        phVec2 cA = clipPoint + (radiusA - phDot(clipPoint - planePoint, normal)) * normal;
        phVec2 cB = clipPoint - radiusB * normal;
        points[i] = 0.5f * (cA + cB);
      }
    } break;

    case phManifold::e_faceB: {
      normal = phMul(xfB.q, manifold->localNormal);
      phVec2 planePoint = phMul(xfB, manifold->localPoint);
      for (int32 i = 0; i < manifold->pointCount; ++i) {
        phVec2 clipPoint = phMul(xfA, manifold->points[i].localPoint);
        phVec2 cB = clipPoint + (radiusB - phDot(clipPoint - planePoint, normal)) * normal;
        phVec2 cA = clipPoint - radiusA * normal;
        points[i] = 0.5f * (cA + cB);
      }
      // Keep the normal pointing from A to B.
      normal = -normal;
    } break;
  }
}

// Points are matched by their whole id key: a manifold1 point is persist if manifold2 has the same
// key and remove otherwise, and a manifold2 point is add or persist the same way. Slots beyond
// each pointCount stay null.
void phGetPointStates(phPointState state1[ph_maxManifoldPoints], phPointState state2[ph_maxManifoldPoints],
                      const phManifold* manifold1, const phManifold* manifold2) {
  for (int32 i = 0; i < ph_maxManifoldPoints; ++i) {
    state1[i] = ph_nullState;
    state2[i] = ph_nullState;
  }
  for (int32 i = 0; i < manifold1->pointCount; ++i) {
    phContactID id = manifold1->points[i].id;
    state1[i] = ph_removeState;
    for (int32 j = 0; j < manifold2->pointCount; ++j) {
      if (manifold2->points[j].id.key == id.key) {
        state1[i] = ph_persistState;
        break;
      }
    }
  }
  for (int32 i = 0; i < manifold2->pointCount; ++i) {
    phContactID id = manifold2->points[i].id;
    state2[i] = ph_addState;
    for (int32 j = 0; j < manifold1->pointCount; ++j) {
      if (manifold1->points[j].id.key == id.key) {
        state2[i] = ph_persistState;
        break;
      }
    }
  }
}

// Slab test per axis. For a ray from (0,0) to (4,0) and a box spanning x in [1,2] and y in [-1,1],
// x gives t1=0.25 and t2=0.5, y is parallel and inside, so the fraction is 0.25 and the normal is
// (-1,0).
bool phAABB::RayCast(phRayCastOutput* output, const phRayCastInput& input) const {
  float32 tmin = -ph_maxFloat;
  float32 tmax = ph_maxFloat;

  phVec2 p = input.p1;
  phVec2 d = input.p2 - input.p1;
  phVec2 absD = phAbs(d);
  phVec2 normal;

  for (int32 i = 0; i < 2; ++i) {
    if (absD(i) < ph_epsilon) {
      // Parallel to this slab.
      if (p(i) < lowerBound(i) || upperBound(i) < p(i)) return false;
    } else {
      float32 inv_d = 1.0f / d(i);
      float32 t1 = (lowerBound(i) - p(i)) * inv_d;
      float32 t2 = (upperBound(i) - p(i)) * inv_d;
      // The normal sign starts at -1 for entry through the lower bound and becomes +1 when the
      // swap shows entry through the upper bound.
      float32 s = -1.0f;
      if (t1 > t2) {
        phSwap(t1, t2);
        s = 1.0f;
      }
      if (t1 > tmin) {
        normal.SetZero();
        normal(i) = s;
        tmin = t1;
      }
      tmax = phMin(tmax, t2);
      if (tmin > tmax) return false;
    }
  }

  // A ray that starts inside the box (tmin < 0) or hits beyond maxFraction reports no hit.
  if (tmin < 0.0f || input.maxFraction < tmin) return false;
  output->fraction = tmin;
  output->normal = normal;
  return true;
}

// Keeps each end point with distance <= 0 and adds the crossing point only when the ends lie
// strictly on opposite sides, so 0, 1 or 2 points come out. A new point takes vertexIndexA as a
// vertex of A and keeps vIn[0]'s indexB as a face of B.
int32 phClipSegmentToLine(phClipVertex vOut[2], const phClipVertex vIn[2], const phVec2& normal, float32 offset,
                          int32 vertexIndexA) {
  int32 numOut = 0;
  float32 distance0 = phDot(normal, vIn[0].v) - offset;
  float32 distance1 = phDot(normal, vIn[1].v) - offset;

  if (distance0 <= 0.0f) vOut[numOut++] = vIn[0];
  if (distance1 <= 0.0f) vOut[numOut++] = vIn[1];

  if (distance0 * distance1 < 0.0f) {
    // Fraction of the way from vIn[0] to vIn[1]; distances -1 and 3 give 0.25.
    float32 interp = distance0 / (distance0 - distance1);
    vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
    vOut[numOut].id.cf.indexA = (uint8)vertexIndexA;
    vOut[numOut].id.cf.indexB = vIn[0].id.cf.indexB;
    vOut[numOut].id.cf.typeA = phContactFeature::e_vertex;
    vOut[numOut].id.cf.typeB = phContactFeature::e_face;
    ++numOut;
  }
  return numOut;
}

bool phTestOverlap(const phShape* shapeA, int32 indexA, const phShape* shapeB, int32 indexB, const phTransform& xfA,
                   const phTransform& xfB) {
  phDistanceInput input;
  input.proxyA.Set(shapeA, indexA);
  input.proxyB.Set(shapeB, indexB);
  input.transformA = xfA;
  input.transformB = xfB;
  input.useRadii = true;

  phSimplexCache cache;
  // An empty cache makes phDistance start from scratch.
  cache.count = 0;

  phDistanceOutput output;
  phDistance(&output, &cache, &input);
  // Distance includes both radii, so shapes count as overlapping when their surfaces come within
  // 10*ph_epsilon of each other.
  return output.distance < 10.0f * ph_epsilon;
}
