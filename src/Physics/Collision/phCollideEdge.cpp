/*
 * Builds contact manifolds for an edge against a circle and for an edge against a polygon. The
 * circle case splits the segment into vertex regions and an interior region and writes at most one
 * point. The polygon case goes through phEPCollider: Collide moves the polygon into the edge's
 * frame, fills the fields that ComputeEdgeSeparation and ComputePolygonSeparation read, picks a
 * reference face, clips the incident segment against its side planes and keeps the points within
 * m_radius. Both separation methods must therefore run only after that setup in Collide.
 */
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phCollision.h"
#include "Physics/Collision/phEPCollider.h"
#include "core/assert.h"

// Edge A against circle B. A ghost neighbour owns the circle when the
// circle lies in its region, so a circle rolling across a chain's seam
// gets one contact, not two.
void phCollideEdgeAndCircle(phManifold* manifold, const phEdgeShape* edgeA, const phTransform& xfA,
                            const phCircleShape* circleB, const phTransform& xfB) {
  manifold->pointCount = 0;

  // Circle centre taken from B's frame to world and then into edge A's frame, so every test below
  // works in A's local coordinates.
  phVec2 Q = phMulT(xfA, phMul(xfB, circleB->m_p));
  phVec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
  phVec2 e = B - A;

  // u and v are unnormalised weights of B and A's projection: v <= 0 means Q lies before A and u
  // <= 0 means Q lies past B. With A=(0,0), B=(2,0) and Q=(3,1), u = 2*(-1) = -2, so region B is
  // chosen.
  float32 u = phDot(e, B - Q);
  float32 v = phDot(e, Q - A);
  float32 radius = edgeA->m_radius + circleB->m_radius;

  phContactFeature cf;
  cf.indexB = 0;
  cf.typeB = phContactFeature::e_vertex;

  // Region A
  if (v <= 0.0f) {
    phVec2 d = Q - A;
    if (phDot(d, d) > radius * radius) return;
    if (edgeA->m_hasVertex0) {
      // A positive dot means Q lies back along the previous edge's direction, where that neighbour
      // reports the contact.
      if (phDot(A - edgeA->m_vertex0, A - Q) > 0.0f) return;
    }
    cf.indexA = 0;
    cf.typeA = phContactFeature::e_vertex;
    manifold->pointCount = 1;
    // A circles manifold stores vertex A as localPoint and the circle centre in B's frame; the
    // world normal is later rebuilt from these two points.
    manifold->type = phManifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->localPoint = A;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
    return;
  }

  // Region B
  if (u <= 0.0f) {
    phVec2 d = Q - B;
    if (phDot(d, d) > radius * radius) return;
    if (edgeA->m_hasVertex3) {
      // A positive dot means Q lies along the next edge past B, so that neighbour reports the
      // contact.
      if (phDot(edgeA->m_vertex3 - B, Q - B) > 0.0f) return;
    }
    cf.indexA = 1;
    cf.typeA = phContactFeature::e_vertex;
    manifold->pointCount = 1;
    manifold->type = phManifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->localPoint = B;
    manifold->points[0].id.key = 0;
    manifold->points[0].id.cf = cf;
    manifold->points[0].localPoint = circleB->m_p;
    return;
  }

  // Region AB
  float32 den = phDot(e, e);
  // The edge must have nonzero length, or the projection below divides by zero.
  ASSERT(den > 0.0f);
  // Projection of Q onto the segment. With A=(0,0), B=(2,0) and Q=(0.5,1): u=3, v=1 and den=4, so
  // P=(0.5,0).
  phVec2 P = (1.0f / den) * (u * A + v * B);
  phVec2 d = Q - P;
  if (phDot(d, d) > radius * radius) return;

  phVec2 n(-e.y, e.x);
  // The edge is two-sided, so the normal is flipped toward Q before it is normalised.
  if (phDot(n, Q - A) < 0.0f) n.Set(-n.x, -n.y);
  n.Normalize();

  cf.indexA = 0;
  cf.typeA = phContactFeature::e_face;
  manifold->pointCount = 1;
  manifold->type = phManifold::e_faceA;
  manifold->localNormal = n;
  manifold->localPoint = A;
  manifold->points[0].id.key = 0;
  manifold->points[0].id.cf = cf;
  manifold->points[0].localPoint = circleB->m_p;
}

void phCollideEdgeAndPolygon(phManifold* manifold, const phEdgeShape* edgeA, const phTransform& xfA,
                             const phPolygonShape* polygonB, const phTransform& xfB) {
  // A fresh collider per call; Collide overwrites every field it later reads.
  phEPCollider collider;
  collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}

// Every edge collides as a two-sided segment whose side is chosen by the
// polygon's centroid; the ghost normals are computed for inspection only.
void phEPCollider::Collide(phManifold* manifold, const phEdgeShape* edgeA, const phTransform& xfA,
                           const phPolygonShape* polygonB, const phTransform& xfB) {
  // m_xf maps points from B's frame into A's frame.
  m_xf = phMulT(xfA, xfB);
  m_centroidB = phMul(m_xf, polygonB->m_centroid);

  m_v0 = edgeA->m_vertex0;
  m_v1 = edgeA->m_vertex1;
  m_v2 = edgeA->m_vertex2;
  m_v3 = edgeA->m_vertex3;

  bool hasVertex0 = edgeA->m_hasVertex0;
  bool hasVertex3 = edgeA->m_hasVertex3;

  phVec2 edge1 = m_v2 - m_v1;
  edge1.Normalize();
  // Right-hand perpendicular of the edge. For v1=(0,0) and v2=(1,0) it is (0,-1), and a centroid
  // at (0,-2) gives offset1 = 2, the front side.
  m_normal1.Set(edge1.y, -edge1.x);
  float32 offset1 = phDot(m_normal1, m_centroidB - m_v1);

  if (hasVertex0) {
    phVec2 edge0 = m_v1 - m_v0;
    edge0.Normalize();
    m_normal0.Set(edge0.y, -edge0.x);
  }
  if (hasVertex3) {
    phVec2 edge2 = m_v3 - m_v2;
    edge2.Normalize();
    m_normal2.Set(edge2.y, -edge2.x);
  }

  // In both branches the two limits equal -m_normal.
  m_front = offset1 >= 0.0f;
  if (m_front) {
    m_normal = m_normal1;
    m_lowerLimit = -m_normal1;
    m_upperLimit = -m_normal1;
  } else {
    m_normal = -m_normal1;
    m_lowerLimit = m_normal1;
    m_upperLimit = m_normal1;
  }

  // Polygon B in frame A.
  m_polygonB.count = polygonB->m_count;
  for (int32 i = 0; i < polygonB->m_count; ++i) {
    m_polygonB.vertices[i] = phMul(m_xf, polygonB->m_vertices[i]);
    m_polygonB.normals[i] = phMul(m_xf.q, polygonB->m_normals[i]);
  }

  // Separations up to this value still produce contact points.
  m_radius = 2.0f * ph_polygonRadius;

  manifold->pointCount = 0;

  phEPAxis edgeAxis = ComputeEdgeSeparation();
  ASSERT(edgeAxis.type == phEPAxis::e_edgeA);
  // The edge axis separation is the deepest polygon vertex along m_normal; if even that vertex is
  // beyond m_radius, the shapes are apart.
  if (edgeAxis.separation > m_radius) return;

  phEPAxis polygonAxis = ComputePolygonSeparation();
  // e_unknown means no polygon normal passed the adjacency test, so only the edge axis is left.
  if (polygonAxis.type != phEPAxis::e_unknown && polygonAxis.separation > m_radius) return;

  // Hysteresis prefers the edge as reference face.
  const float32 k_relativeTol = 0.98f;
  const float32 k_absoluteTol = 0.001f;

  phEPAxis primaryAxis;
  if (polygonAxis.type == phEPAxis::e_unknown) {
    primaryAxis = edgeAxis;
  } else if (polygonAxis.separation > k_relativeTol * edgeAxis.separation + k_absoluteTol) {
    primaryAxis = polygonAxis;
  } else {
    primaryAxis = edgeAxis;
  }

  phClipVertex ie[2];
  phReferenceFace rf;
  if (primaryAxis.type == phEPAxis::e_edgeA) {
    manifold->type = phManifold::e_faceA;

    // The incident edge on polygon B.
    int32 bestIndex = 0;
    float32 bestValue = phDot(m_normal, m_polygonB.normals[0]);
    for (int32 i = 1; i < m_polygonB.count; ++i) {
      float32 value = phDot(m_normal, m_polygonB.normals[i]);
      if (value < bestValue) {
        bestValue = value;
        bestIndex = i;
      }
    }

    int32 i1 = bestIndex;
    int32 i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;

    ie[0].v = m_polygonB.vertices[i1];
    ie[0].id.cf.indexA = 0;
    ie[0].id.cf.indexB = (uint8)i1;
    ie[0].id.cf.typeA = phContactFeature::e_face;
    ie[0].id.cf.typeB = phContactFeature::e_vertex;

    ie[1].v = m_polygonB.vertices[i2];
    ie[1].id.cf.indexA = 0;
    ie[1].id.cf.indexB = (uint8)i2;
    ie[1].id.cf.typeA = phContactFeature::e_face;
    ie[1].id.cf.typeB = phContactFeature::e_vertex;

    // On the back side the end points are swapped along with the normal, so the side planes built
    // below still bound the segment between m_v1 and m_v2.
    if (m_front) {
      rf.i1 = 0;
      rf.i2 = 1;
      rf.v1 = m_v1;
      rf.v2 = m_v2;
      rf.normal = m_normal1;
    } else {
      rf.i1 = 1;
      rf.i2 = 0;
      rf.v1 = m_v2;
      rf.v2 = m_v1;
      rf.normal = -m_normal1;
    }
  } else {
    // The edge itself is the incident segment, clipped against the side planes of polygon face
    // primaryAxis.index.
    manifold->type = phManifold::e_faceB;

    ie[0].v = m_v1;
    ie[0].id.cf.indexA = 0;
    ie[0].id.cf.indexB = (uint8)primaryAxis.index;
    ie[0].id.cf.typeA = phContactFeature::e_vertex;
    ie[0].id.cf.typeB = phContactFeature::e_face;

    ie[1].v = m_v2;
    ie[1].id.cf.indexA = 0;
    ie[1].id.cf.indexB = (uint8)primaryAxis.index;
    ie[1].id.cf.typeA = phContactFeature::e_vertex;
    ie[1].id.cf.typeB = phContactFeature::e_face;

    rf.i1 = primaryAxis.index;
    rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
    rf.v1 = m_polygonB.vertices[rf.i1];
    rf.v2 = m_polygonB.vertices[rf.i2];
    rf.normal = m_polygonB.normals[rf.i1];
  }

  // The two side planes face away from each other along the reference face, so clipping keeps only
  // what lies between rf.v1 and rf.v2.
  rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
  rf.sideNormal2 = -rf.sideNormal1;
  rf.sideOffset1 = phDot(rf.sideNormal1, rf.v1);
  rf.sideOffset2 = phDot(rf.sideNormal2, rf.v2);

  phClipVertex clipPoints1[2];
  phClipVertex clipPoints2[2];
  int32 np;

  np = phClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1);
  // The clip returns 0, 1 or 2 points, and the manifold is built only when both points survive
  // each clip.
  if (np < ph_maxManifoldPoints) return;
  np = phClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2);
  if (np < ph_maxManifoldPoints) return;

  if (primaryAxis.type == phEPAxis::e_edgeA) {
    manifold->localNormal = rf.normal;
    manifold->localPoint = rf.v1;
  } else {
    // For face B, the normal and point come from the untransformed polygon, in B's own frame as
    // e_faceB expects.
    manifold->localNormal = polygonB->m_normals[rf.i1];
    manifold->localPoint = polygonB->m_vertices[rf.i1];
  }

  int32 pointCount = 0;
  for (int32 i = 0; i < ph_maxManifoldPoints; ++i) {
    float32 separation = phDot(rf.normal, clipPoints2[i].v - rf.v1);
    if (separation <= m_radius) {
      phManifoldPoint* cp = manifold->points + pointCount;
      if (primaryAxis.type == phEPAxis::e_edgeA) {
        // Clip points are in A's frame: for face A they are polygon points and are stored back in
        // B's frame, while for face B they are edge points and stay in A's frame.
        cp->localPoint = phMulT(m_xf, clipPoints2[i].v);
        cp->id = clipPoints2[i].id;
      } else {
        cp->localPoint = clipPoints2[i].v;
        // Exchanges the A and B halves of the clip id for each kept point.
        cp->id.cf.typeA = clipPoints2[i].id.cf.typeB;
        cp->id.cf.typeB = clipPoints2[i].id.cf.typeA;
        cp->id.cf.indexA = clipPoints2[i].id.cf.indexB;
        cp->id.cf.indexB = clipPoints2[i].id.cf.indexA;
      }
      ++pointCount;
    }
  }
  manifold->pointCount = pointCount;
}

// Minimum signed distance of the polygon's vertices along m_normal, where negative means overlap.
// With m_normal=(0,-1), v1=(0,0) and vertex y values -1 and 0.2, the values are 1 and -0.2, so
// -0.2 is returned.
phEPAxis phEPCollider::ComputeEdgeSeparation() {
  phEPAxis axis;
  axis.type = phEPAxis::e_edgeA;
  axis.index = m_front ? 0 : 1;
  axis.separation = ph_maxFloat;
  for (int32 i = 0; i < m_polygonB.count; ++i) {
    float32 s = phDot(m_normal, m_polygonB.vertices[i] - m_v1);
    if (s < axis.separation) axis.separation = s;
  }
  return axis;
}

// Tests each reversed polygon normal against both edge end points. A value above m_radius is
// returned at once as a separating axis; otherwise the largest value among the normals that pass
// the adjacency test wins, and the type stays e_unknown if none pass.
phEPAxis phEPCollider::ComputePolygonSeparation() {
  phEPAxis axis;
  axis.type = phEPAxis::e_unknown;
  axis.index = -1;
  axis.separation = -ph_maxFloat;

  // The sign of n against perp decides which limit n is compared with.
  phVec2 perp(-m_normal.y, m_normal.x);

  for (int32 i = 0; i < m_polygonB.count; ++i) {
    phVec2 n = -m_polygonB.normals[i];

    float32 s1 = phDot(n, m_polygonB.vertices[i] - m_v1);
    float32 s2 = phDot(n, m_polygonB.vertices[i] - m_v2);
    float32 s = phMin(s1, s2);

    if (s > m_radius) {
      // No collision.
      axis.type = phEPAxis::e_edgeB;
      axis.index = i;
      axis.separation = s;
      return axis;
    }

    // Adjacency
    if (phDot(n, perp) >= 0.0f) {
      if (phDot(n - m_upperLimit, m_normal) < -ph_angularSlop) continue;
    } else {
      if (phDot(n - m_lowerLimit, m_normal) < -ph_angularSlop) continue;
    }

    if (s > axis.separation) {
      axis.type = phEPAxis::e_edgeB;
      axis.index = i;
      axis.separation = s;
    }
  }
  return axis;
}
