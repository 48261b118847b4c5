/*
 * Collides two convex polygons by separating axes. Each polygon's best separating edge is found by
 * hill climbing from the edge facing the other polygon's centroid, and either result above the
 * total radius ends with no points. The reference polygon is chosen with hysteresis, its most
 * opposed edge on the other polygon is clipped to the reference edge's side planes, and the points
 * within the total radius are kept. localNormal and localPoint are in the reference polygon's
 * frame, points are in the incident polygon's frame, and feature ids are swapped when B is the
 * reference.
 */
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phCollision.h"
#include "core/assert.h"

namespace {

// Separation of poly2 from the given edge of poly1.
float32 phEdgeSeparation(const phPolygonShape* poly1, const phTransform& xf1, int32 edge1,
                         const phPolygonShape* poly2, const phTransform& xf2) {
  const phVec2* vertices1 = poly1->m_vertices;
  const phVec2* normals1 = poly1->m_normals;
  int32 count2 = poly2->m_count;
  const phVec2* vertices2 = poly2->m_vertices;
  ASSERT(0 <= edge1 && edge1 < poly1->m_count);

  // The normal is taken to world space and then into poly2's frame, so poly2's vertices can be
  // tested without transforming each one.
  phVec2 normal1World = phMul(xf1.q, normals1[edge1]);
  phVec2 normal1 = phMulT(xf2.q, normal1World);

  int32 index = 0;
  float32 minDot = ph_maxFloat;
  for (int32 i = 0; i < count2; ++i) {
    // The vertex with the smallest dot lies deepest against the edge's normal.
    float32 dot = phDot(vertices2[i], normal1);
    if (dot < minDot) {
      minDot = dot;
      index = i;
    }
  }

  phVec2 v1 = phMul(xf1, vertices1[edge1]);
  phVec2 v2 = phMul(xf2, vertices2[index]);
  // Signed distance of that deepest vertex from the edge's line in world space; a positive value
  // means this normal separates the polygons.
  return phDot(v2 - v1, normal1World);
}

// The edge of poly1 with the largest separation, found by climbing from
// the edge that faces poly2's centroid.
float32 phFindMaxSeparation(int32* edgeIndex, const phPolygonShape* poly1, const phTransform& xf1,
                            const phPolygonShape* poly2, const phTransform& xf2) {
  int32 count1 = poly1->m_count;
  const phVec2* normals1 = poly1->m_normals;

  phVec2 d = phMul(xf2, poly2->m_centroid) - phMul(xf1, poly1->m_centroid);
  phVec2 dLocal1 = phMulT(xf1.q, d);

  int32 edge = 0;
  float32 maxDot = -ph_maxFloat;
  for (int32 i = 0; i < count1; ++i) {
    float32 dot = phDot(normals1[i], dLocal1);
    if (dot > maxDot) {
      maxDot = dot;
      edge = i;
    }
  }

  float32 s = phEdgeSeparation(poly1, xf1, edge, poly2, xf2);
  // Neighbours wrap, so the edge before 0 is count1-1 and the edge after the last one is 0.
  int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
  float32 sPrev = phEdgeSeparation(poly1, xf1, prevEdge, poly2, xf2);
  int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
  float32 sNext = phEdgeSeparation(poly1, xf1, nextEdge, poly2, xf2);

  int32 bestEdge;
  float32 bestSeparation;
  int32 increment;
  // The previous edge is followed only if it beats both the current and the next edge; if neither
  // neighbour improves, the starting edge is returned.
  if (sPrev > s && sPrev > sNext) {
    increment = -1;
    bestEdge = prevEdge;
    bestSeparation = sPrev;
  } else if (sNext > s) {
    increment = 1;
    bestEdge = nextEdge;
    bestSeparation = sNext;
  } else {
    *edgeIndex = edge;
    return s;
  }

  // Steps in one direction while the separation strictly rises. For example, with count1=4, a
  // start at 1 and increment +1, edges 2, 3 and 0 are tried until one fails to improve.
  for (;;) {
    if (increment == -1) {
      edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
    } else {
      edge = bestEdge + 1 < count1 ? bestEdge + 1 : 0;
    }
    s = phEdgeSeparation(poly1, xf1, edge, poly2, xf2);
    if (s > bestSeparation) {
      bestEdge = edge;
      bestSeparation = s;
    } else {
      break;
    }
  }
  *edgeIndex = bestEdge;
  return bestSeparation;
}

void phFindIncidentEdge(phClipVertex c[2], const phPolygonShape* poly1, const phTransform& xf1, int32 edge1,
                        const phPolygonShape* poly2, const phTransform& xf2) {
  const phVec2* normals1 = poly1->m_normals;
  int32 count2 = poly2->m_count;
  const phVec2* vertices2 = poly2->m_vertices;
  const phVec2* normals2 = poly2->m_normals;
  ASSERT(0 <= edge1 && edge1 < poly1->m_count);

  phVec2 normal1 = phMulT(xf2.q, phMul(xf1.q, normals1[edge1]));

  int32 index = 0;
  float32 minDot = ph_maxFloat;
  for (int32 i = 0; i < count2; ++i) {
    // The incident edge is the poly2 edge whose normal is most opposed to the reference normal,
    // compared in poly2's frame.
    float32 dot = phDot(normal1, normals2[i]);
    if (dot < minDot) {
      minDot = dot;
      index = i;
    }
  }

  int32 i1 = index;
  int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

  // Clip vertices are in world space; ids treat the reference edge as face A and the incident
  // vertices as B.
  c[0].v = phMul(xf2, vertices2[i1]);
  c[0].id.cf.indexA = (uint8)edge1;
  c[0].id.cf.indexB = (uint8)i1;
  c[0].id.cf.typeA = phContactFeature::e_face;
  c[0].id.cf.typeB = phContactFeature::e_vertex;

  c[1].v = phMul(xf2, vertices2[i2]);
  c[1].id.cf.indexA = (uint8)edge1;
  c[1].id.cf.indexB = (uint8)i2;
  c[1].id.cf.typeA = phContactFeature::e_face;
  c[1].id.cf.typeB = phContactFeature::e_vertex;
}

}  // namespace

void phCollidePolygons(phManifold* manifold, const phPolygonShape* polyA, const phTransform& xfA,
                       const phPolygonShape* polyB, const phTransform& xfB) {
  manifold->pointCount = 0;
  float32 totalRadius = polyA->m_radius + polyB->m_radius;

  int32 edgeA = 0;
  float32 separationA = phFindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
  if (separationA > totalRadius) return;

  int32 edgeB = 0;
  float32 separationB = phFindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
  if (separationB > totalRadius) return;

  const phPolygonShape* poly1;
  const phPolygonShape* poly2;
  phTransform xf1, xf2;
  int32 edge1;
  uint8 flip;
  // Hysteresis keeps the reference face from flipping between frames.
  const float32 k_relativeTol = 0.98f;
  const float32 k_absoluteTol = 0.001f;

  // Hysteresis example: with separationA = -0.1 the threshold is -0.098+0.001 = -0.097, so
  // separationB = -0.095 makes B the reference and -0.099 keeps A.
  if (separationB > k_relativeTol * separationA + k_absoluteTol) {
    poly1 = polyB;
    poly2 = polyA;
    xf1 = xfB;
    xf2 = xfA;
    edge1 = edgeB;
    manifold->type = phManifold::e_faceB;
    flip = 1;
  } else {
    poly1 = polyA;
    poly2 = polyB;
    xf1 = xfA;
    xf2 = xfB;
    edge1 = edgeA;
    manifold->type = phManifold::e_faceA;
    flip = 0;
  }

  phClipVertex incidentEdge[2];
  phFindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

  int32 count1 = poly1->m_count;
  const phVec2* vertices1 = poly1->m_vertices;

  int32 iv1 = edge1;
  int32 iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

  phVec2 v11 = vertices1[iv1];
  phVec2 v12 = vertices1[iv2];

  phVec2 localTangent = v12 - v11;
  localTangent.Normalize();

  phVec2 localNormal = phCross(localTangent, 1.0f);
  // The edge midpoint in poly1's frame becomes the manifold's localPoint.
  phVec2 planePoint = 0.5f * (v11 + v12);

  phVec2 tangent = phMul(xf1.q, localTangent);
  phVec2 normal = phCross(tangent, 1.0f);

  v11 = phMul(xf1, v11);
  v12 = phMul(xf1, v12);

  float32 frontOffset = phDot(normal, v11);
  // Both side planes are pushed out by totalRadius. With v11 at tangent coordinate 0 and a total
  // radius of 0.02, points down to coordinate -0.02 are kept.
  float32 sideOffset1 = -phDot(tangent, v11) + totalRadius;
  float32 sideOffset2 = phDot(tangent, v12) + totalRadius;

  phClipVertex clipPoints1[2];
  phClipVertex clipPoints2[2];
  int32 np;

  np = phClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
  // A contact is built only if both incident points survive each clip.
  if (np < 2) return;
  np = phClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
  if (np < 2) return;

  manifold->localNormal = localNormal;
  manifold->localPoint = planePoint;

  int32 pointCount = 0;
  for (int32 i = 0; i < ph_maxManifoldPoints; ++i) {
    // Distance from the reference edge's line; points up to totalRadius in front of it are kept.
    float32 separation = phDot(normal, clipPoints2[i].v) - frontOffset;
    if (separation <= totalRadius) {
      phManifoldPoint* cp = manifold->points + pointCount;
      // Stored in the incident polygon's frame, since xf2 belongs to poly2.
      cp->localPoint = phMulT(xf2, clipPoints2[i].v);
      cp->id = clipPoints2[i].id;
      // Ids were built with the reference polygon as A; swapping makes A refer to polyA again when
      // B was the reference.
      if (flip) {
        phContactFeature cf = cp->id.cf;
        cp->id.cf.indexA = cf.indexB;
        cp->id.cf.indexB = cf.indexA;
        cp->id.cf.typeA = cf.typeB;
        cp->id.cf.typeB = cf.typeA;
      }
      ++pointCount;
    }
  }
  manifold->pointCount = pointCount;
}
