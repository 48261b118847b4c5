#pragma once
// Narrow-phase records shared across the engine: contact manifolds, world
// manifolds, clip vertices, boxes and ray-cast records, and the colliders
// for each pair of shape kinds.
#include <climits>

#include "Physics/Common/phMath.h"

class phShape;
class phCircleShape;
class phEdgeShape;
class phPolygonShape;

constexpr uint8 ph_nullFeature = UCHAR_MAX;

// Which features of the two shapes meet at a contact point.
struct phContactFeature {
  enum Type { e_vertex = 0, e_face = 1 };
  uint8 indexA;
  uint8 indexB;
  uint8 typeA;
  uint8 typeB;
};

// The feature seen as one key; indexA is the lowest byte.
union phContactID {
  phContactFeature cf;
  uint32 key;
};

struct phManifoldPoint {
  phVec2 localPoint;
  float32 normalImpulse;
  float32 tangentImpulse;
  phContactID id;
};

// Contact points of two shapes in their local frames, so they stay valid
// while the bodies move a little.
struct phManifold {
  enum Type { e_circles, e_faceA, e_faceB };
  phManifoldPoint points[ph_maxManifoldPoints];
  phVec2 localNormal;
  phVec2 localPoint;
  Type type;
  int32 pointCount;
};

// A manifold in world coordinates: normal from A to B, points midway
// between the two surfaces.
struct phWorldManifold {
  void Initialize(const phManifold* manifold, const phTransform& xfA, float32 radiusA, const phTransform& xfB,
                  float32 radiusB);
  phVec2 normal;
  phVec2 points[ph_maxManifoldPoints];
};

enum phPointState { ph_nullState, ph_addState, ph_persistState, ph_removeState };

void phGetPointStates(phPointState state1[ph_maxManifoldPoints], phPointState state2[ph_maxManifoldPoints],
                      const phManifold* manifold1, const phManifold* manifold2);

struct phClipVertex {
  phVec2 v;
  phContactID id;
};

struct phRayCastInput {
  phVec2 p1, p2;
  float32 maxFraction;
};

struct phRayCastOutput {
  phVec2 normal;
  float32 fraction;
};

struct phAABB {
  bool IsValid() const {
    phVec2 d = upperBound - lowerBound;
    bool valid = d.x >= 0.0f && d.y >= 0.0f;
    return valid && lowerBound.IsValid() && upperBound.IsValid();
  }
  phVec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
  phVec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
  float32 GetPerimeter() const {
    float32 wx = upperBound.x - lowerBound.x;
    float32 wy = upperBound.y - lowerBound.y;
    return 2.0f * (wx + wy);
  }
  void Combine(const phAABB& aabb) {
    lowerBound = phMin(lowerBound, aabb.lowerBound);
    upperBound = phMax(upperBound, aabb.upperBound);
  }
  void Combine(const phAABB& aabb1, const phAABB& aabb2) {
    lowerBound = phMin(aabb1.lowerBound, aabb2.lowerBound);
    upperBound = phMax(aabb1.upperBound, aabb2.upperBound);
  }
  bool Contains(const phAABB& aabb) const {
    return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
           aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
  }
  bool RayCast(phRayCastOutput* output, const phRayCastInput& input) const;

  phVec2 lowerBound;
  phVec2 upperBound;
};

void phCollideCircles(phManifold* manifold, const phCircleShape* circleA, const phTransform& xfA,
                      const phCircleShape* circleB, const phTransform& xfB);
void phCollidePolygonAndCircle(phManifold* manifold, const phPolygonShape* polygonA, const phTransform& xfA,
                               const phCircleShape* circleB, const phTransform& xfB);
void phCollidePolygons(phManifold* manifold, const phPolygonShape* polygonA, const phTransform& xfA,
                       const phPolygonShape* polygonB, const phTransform& xfB);
void phCollideEdgeAndCircle(phManifold* manifold, const phEdgeShape* edgeA, const phTransform& xfA,
                            const phCircleShape* circleB, const phTransform& xfB);
void phCollideEdgeAndPolygon(phManifold* manifold, const phEdgeShape* edgeA, const phTransform& xfA,
                             const phPolygonShape* polygonB, const phTransform& xfB);

// Keeps the part of a segment on the non-positive side of a line.
int32 phClipSegmentToLine(phClipVertex vOut[2], const phClipVertex vIn[2], const phVec2& normal, float32 offset,
                          int32 vertexIndexA);

// Whether two shape children overlap (used for sensors).
bool phTestOverlap(const phShape* shapeA, int32 indexA, const phShape* shapeB, int32 indexB, const phTransform& xfA,
                   const phTransform& xfB);

// Boxes that only touch overlap.
inline bool phTestOverlap(const phAABB& a, const phAABB& b) {
  phVec2 d1 = b.lowerBound - a.upperBound;
  phVec2 d2 = a.lowerBound - b.upperBound;
  if (d1.x > 0.0f || d1.y > 0.0f) return false;
  if (d2.x > 0.0f || d2.y > 0.0f) return false;
  return true;
}
