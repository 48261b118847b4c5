#pragma once
// Closest points of two convex shape children, by an iterative simplex
// search that can be warm-started from a cache.
#include "Physics/Common/phMath.h"

class phShape;

// A shape child reduced to its vertices and skin radius.
struct phDistanceProxy {
  void Set(const phShape* shape, int32 index);
  int32 GetSupport(const phVec2& d) const;
  const phVec2& GetSupportVertex(const phVec2& d) const;
  int32 GetVertexCount() const { return m_count; }
  const phVec2& GetVertex(int32 index) const;

  phVec2 m_buffer[2];
  const phVec2* m_vertices = nullptr;
  int32 m_count = 0;
  float32 m_radius = 0.0f;
};

// The support vertices of the last simplex, to warm-start the next call.
struct phSimplexCache {
  float32 metric;
  uint16 count;
  uint8 indexA[3];
  uint8 indexB[3];
};

struct phDistanceInput {
  phDistanceProxy proxyA;
  phDistanceProxy proxyB;
  phTransform transformA;
  phTransform transformB;
  bool useRadii;
};

struct phDistanceOutput {
  phVec2 pointA;
  phVec2 pointB;
  float32 distance;
  int32 iterations;
};

// The most support points a search adds. A search that reaches the limit
// stops where it is (output.iterations == maxIterations): its points are
// those of the simplex so far, and its distance may be above the true one.
constexpr int32 ph_maxDistanceIterations = 20;

// maxIterations is ph_maxDistanceIterations in the engine; tests lower it
// to see what a search cut short gives.
void phDistance(phDistanceOutput* output, phSimplexCache* cache, const phDistanceInput* input,
                int32 maxIterations = ph_maxDistanceIterations);
