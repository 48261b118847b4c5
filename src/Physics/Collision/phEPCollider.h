#pragma once
// The edge/polygon collider. Its fields stay in place after Collide, so the
// level editor's simulation view can inspect how a contact was found.
#include "Physics/Collision/phCollision.h"

// Polygon B in the edge's frame.
struct phTempPolygon {
  phVec2 vertices[ph_maxPolygonVertices];
  phVec2 normals[ph_maxPolygonVertices];
  int32 count;
};

struct phReferenceFace {
  int32 i1, i2;
  phVec2 v1, v2;
  phVec2 normal;
  phVec2 sideNormal1;
  float32 sideOffset1;
  phVec2 sideNormal2;
  float32 sideOffset2;
};

struct phEPAxis {
  enum Type { e_unknown, e_edgeA, e_edgeB };
  Type type;
  int32 index;
  float32 separation;
};

class phEPCollider {
 public:
  void Collide(phManifold* manifold, const phEdgeShape* edgeA, const phTransform& xfA, const phPolygonShape* polygonB,
               const phTransform& xfB);
  phEPAxis ComputeEdgeSeparation();
  phEPAxis ComputePolygonSeparation();

  phTempPolygon m_polygonB;
  phTransform m_xf;
  phVec2 m_centroidB;
  phVec2 m_v0, m_v1, m_v2, m_v3;
  phVec2 m_normal0, m_normal1, m_normal2;
  phVec2 m_normal;
  phVec2 m_lowerLimit, m_upperLimit;
  float32 m_radius;
  bool m_front;
};
