// Shapes: hulls, rejection of degenerate data, mass, ray casts and boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"

namespace Physics_shapes_test {

namespace {

// Returns a transform reset with SetIdentity, for tests whose shape coordinates are already world
// coordinates.
phTransform identity() {
  phTransform xf;
  xf.SetIdentity();
  return xf;
}

// Eight points around a square with a midpoint on each side. Each midpoint lies on the line
// through its neighbours, so the hull keeps only the four corners. Normal i belongs to the edge
// from vertex i to vertex i+1: edge 0 runs from (1,-1) to (1,1), so its outward normal is (1,0).
TEST(PhysicsPolygon, CollinearMidpointsAreDropped) {
  phVec2 pts[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  phPolygonShape p;
  p.Set(pts, 8);
  // ASSERT rather than EXPECT, so the checks below never index past the vertex count.
  ASSERT_EQ(p.m_count, 4);
  // Starts at the rightmost, then lowest point, counter-clockwise.
  EXPECT_EQ(p.m_vertices[0], phVec2(1, -1));
  EXPECT_EQ(p.m_vertices[1], phVec2(1, 1));
  EXPECT_EQ(p.m_vertices[2], phVec2(-1, 1));
  EXPECT_EQ(p.m_vertices[3], phVec2(-1, -1));
  EXPECT_EQ(p.m_normals[0], phVec2(1, 0));
  EXPECT_EQ(p.m_normals[1], phVec2(0, 1));
  EXPECT_EQ(p.m_normals[2], phVec2(-1, 0));
  EXPECT_EQ(p.m_normals[3], phVec2(0, -1));
  EXPECT_EQ(p.m_centroid, phVec2(0, 0));
  EXPECT_TRUE(p.Validate());
}

// The input runs clockwise, up the left side first, and Set must reverse it. The start (3,0)
// follows the rightmost-then-lowest rule: x = 3 is the largest, and of (3,0) and (3,2) the lower
// is taken. A 3 by 2 rectangle at the origin has its centroid at (1.5, 1).
TEST(PhysicsPolygon, ClockwiseInputComesOutCounterClockwise) {
  phVec2 pts[4] = {{0, 0}, {0, 2}, {3, 2}, {3, 0}};
  phPolygonShape p;
  p.Set(pts, 4);
  ASSERT_EQ(p.m_count, 4);
  EXPECT_EQ(p.m_vertices[0], phVec2(3, 0));
  EXPECT_EQ(p.m_vertices[1], phVec2(3, 2));
  EXPECT_EQ(p.m_vertices[2], phVec2(0, 2));
  EXPECT_EQ(p.m_vertices[3], phVec2(0, 0));
  EXPECT_EQ(p.m_centroid, phVec2(1.5f, 1.0f));
}

// (1,1) lies inside the triangle (0,0), (4,0), (0,4) because 1 + 1 < 4, so the hull keeps three
// points.
TEST(PhysicsPolygon, InteriorPointIsDropped) {
  phVec2 pts[4] = {{0, 0}, {4, 0}, {1, 1}, {0, 4}};
  phPolygonShape p;
  p.Set(pts, 4);
  EXPECT_EQ(p.m_count, 3);
}

// Every case must make TrySet return false and leave the previously set shape as it was, where Set
// would assert. "two points" reuses line with a count of 2. "nine points" is one more than the 8
// the death test below shows Set allows. "zero area" encloses only 5e-11. "overflowing area" would
// be about 5e39, beyond a float's largest value.
TEST(PhysicsPolygon, DegenerateDataIsRejectedNotAsserted) {
  phVec2 many[9] = {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {-0.5f, 0.2f}};
  phVec2 line[3] = {{0, 0}, {1, 1}, {2, 2}};
  phVec2 same[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  phVec2 tiny[3] = {{0, 0}, {1e-5f, 0}, {0, 1e-5f}};
  phVec2 nan[3] = {{0, 0}, {1, 0}, {NAN, 1}};
  phVec2 inf[3] = {{0, 0}, {INFINITY, 0}, {0, 1}};
  phVec2 huge[3] = {{0, 0}, {1e20f, 0}, {0, 1e20f}};
  struct Case {
    const char* name;
    const phVec2* pts;
    int32 count;
  } cases[] = {{"two points", line, 2}, {"nine points", many, 9}, {"collinear", line, 3},
               {"coincident", same, 4}, {"zero area", tiny, 3},  {"nan", nan, 3},
               {"infinite", inf, 3},  {"overflowing area", huge, 3}};
  for (const Case& c : cases) {
    phPolygonShape p;
    // A 4-vertex box set first makes an untouched shape detectable by its m_count.
    p.SetAsBox(1, 1);
    EXPECT_FALSE(p.TrySet(c.pts, c.count)) << c.name;
    EXPECT_EQ(p.m_count, 4) << c.name << " left the shape unchanged";
  }
  // Accepted data gives exactly the polygon Set gives.
  phVec2 ok[6] = {{0.6f, 0.0f}, {0.3f, 0.5f}, {-0.3f, 0.55f}, {-0.65f, 0.0f}, {-0.25f, -0.5f}, {0.2f, 0.1f}};
  // The sixth point (0.2, 0.1) lies inside the other five, so both paths should drop it and agree
  // on five vertices.
  phPolygonShape tried, set;
  ASSERT_TRUE(tried.TrySet(ok, 6));
  set.Set(ok, 6);
  ASSERT_EQ(tried.m_count, 5);
  // Exact EXPECT_EQ on floats: TrySet must produce the same bits as Set, not merely close values.
  ASSERT_EQ(tried.m_count, set.m_count);
  for (int32 i = 0; i < set.m_count; ++i) {
    EXPECT_EQ(tried.m_vertices[i], set.m_vertices[i]);
    EXPECT_EQ(tried.m_normals[i], set.m_normals[i]);
  }
  EXPECT_EQ(tried.m_centroid, set.m_centroid);
}

// Every case goes to both TryCreateLoop and TryCreateChain, and the two flags show which checks
// apply to which. A loop also joins the last point back to the first, so "closing pair too close"
// ((0.001,0.001) next to (0,0)) fails only as a loop. Two points make a valid chain but too short
// a loop. One point fails both. (1,0) next to (1.003,0.003) fails both.
TEST(PhysicsChain, DegenerateDataIsRejectedNotAsserted) {
  phVec2 closeSeam[4] = {{0, 0}, {1, 0}, {1, 1}, {0.001f, 0.001f}};
  phVec2 closeMiddle[4] = {{0, 0}, {1, 0}, {1.003f, 0.003f}, {0, 1}};
  phVec2 nan[3] = {{0, 0}, {1, 0}, {NAN, 1}};
  phVec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    const char* name;
    const phVec2* pts;
    int32 count;
    bool loop, chain;
  } cases[] = {
      {"loop of two", square, 2, false, true},
      {"chain of one", square, 1, false, false},
      {"closing pair too close", closeSeam, 4, false, true},
      {"neighbours too close", closeMiddle, 4, false, false},
      {"nan", nan, 3, false, false},
      {"square", square, 4, true, true},
  };
  for (const Case& c : cases) {
    phChainShape loop, chain;
    EXPECT_EQ(loop.TryCreateLoop(c.pts, c.count), c.loop) << c.name;
    EXPECT_EQ(chain.TryCreateChain(c.pts, c.count), c.chain) << c.name;
    // An accepted loop stores one vertex more than it was given, the one that closes it (5 for the
    // square, as the clone check below also shows). Any refused input leaves m_count at 0.
    EXPECT_EQ(loop.m_count, c.loop ? c.count + 1 : 0) << c.name;
    EXPECT_EQ(chain.m_count, c.chain ? c.count : 0) << c.name;
  }
  // An accepted loop survives the clone a fixture makes of it.
  phBlockAllocator allocator;
  phChainShape loop;
  ASSERT_TRUE(loop.TryCreateLoop(square, 4));
  phShape* clone = loop.Clone(&allocator);
  EXPECT_EQ(static_cast<phChainShape*>(clone)->m_count, 5);
  // The clone keeps the 0.01 radius, the same skin that widens edge and polygon boxes in
  // BoxesOfEachKind.
  EXPECT_EQ(clone->m_radius, 0.01f);
  clone->~phShape();
  allocator.Free(clone, sizeof(phChainShape));
}

// Set asserts where TrySet would only return false, and the expected message names the 3 to 8
// bound on the count.
TEST(PhysicsPolygonDeathTest, SetAssertsOnTooManyPoints) {
  phVec2 many[9] = {};
  phPolygonShape p;
  EXPECT_DEATH(p.Set(many, 9), "3 <= count && count <= 8");
}

// Half extents 1 and 0.5 give a 2 by 1 box of area 2, so density 2 gives mass 4.
TEST(PhysicsPolygon, BoxMass) {
  phPolygonShape p;
  p.SetAsBox(1.0f, 0.5f);
  phMassData md;
  p.ComputeMass(&md, 2.0f);
  EXPECT_EQ(md.mass, 4.0f);
  EXPECT_EQ(md.center, phVec2(0, 0));
  // m (w^2 + h^2) / 12 with w = 2, h = 1
  EXPECT_FLOAT_EQ(md.I, 4.0f * 5.0f / 12.0f);

  phPolygonShape q;
  // The same box moved to (2,0) at density 1 has mass 2. Its inertia about the origin adds m d^2 =
  // 2 * 4 to its inertia about its own centre.
  q.SetAsBox(1.0f, 0.5f, phVec2(2.0f, 0.0f), 0.0f);
  q.ComputeMass(&md, 1.0f);
  EXPECT_FLOAT_EQ(md.mass, 2.0f);
  EXPECT_NEAR(md.center.x, 2.0f, 1e-6f);
  // About the origin: I_c + m d^2.
  EXPECT_FLOAT_EQ(md.I, 2.0f * 5.0f / 12.0f + 2.0f * 4.0f);
}

// Both cases give inertia about the origin. Triangle: mass = density 3 * area 2 = 6; each leg is
// 2, so Ixx = Iyy = 2^4 / 12 per unit density, and the polar moment is twice that, times 3.
// Square: 1/6 is the polar moment of a unit square about its centre, plus the squared distance
// 3.5^2 + 4.5^2.
TEST(PhysicsPolygon, MassOfATriangleAndAnOffsetSquare) {
  struct Case {
    const char* name;
    phVec2 pts[4];
    int32 count;
    float32 density, mass;
    phVec2 center;
    float32 I;  // about the origin
  } cases[] = {
      // Area 2, centroid (2/3, 2/3), Ixx = Iyy = 2^4 / 12 per unit density.
      {"right triangle", {{0, 0}, {2, 0}, {0, 2}}, 3, 3.0f, 6.0f, {2.0f / 3.0f, 2.0f / 3.0f}, 3.0f * (2.0f * 16.0f / 12.0f)},
      // Unit square centred at (3.5, 4.5): I = m (1/6 + 3.5^2 + 4.5^2).
      {"offset square", {{3, 4}, {4, 4}, {4, 5}, {3, 5}}, 4, 2.0f, 2.0f, {3.5f, 4.5f},
       2.0f * (1.0f / 6.0f + 3.5f * 3.5f + 4.5f * 4.5f)},
  };
  for (const Case& c : cases) {
    phPolygonShape p;
    p.Set(c.pts, c.count);
    phMassData md;
    p.ComputeMass(&md, c.density);
    EXPECT_FLOAT_EQ(md.mass, c.mass) << c.name;
    EXPECT_NEAR(md.center.x, c.center.x, 1e-5f) << c.name;
    EXPECT_NEAR(md.center.y, c.center.y, 1e-5f) << c.name;
    EXPECT_NEAR(md.I, c.I, 1e-5f * c.I) << c.name;
    EXPECT_NEAR(p.m_centroid.x, c.center.x, 1e-5f) << c.name;
    EXPECT_NEAR(p.m_centroid.y, c.center.y, 1e-5f) << c.name;
  }
}

// The expected vertex is worked out by hand from the same phRot(0.5), in the same order of
// operations: corner (-1,-2) is rotated, then the centre (3,4) is added. Exact equality holds only
// if SetAsBox does the rotation the same way. Normal 1 is the rotated +x axis.
TEST(PhysicsPolygon, RotatedBoxUsesDeterministicRotation) {
  phPolygonShape p;
  p.SetAsBox(1.0f, 2.0f, phVec2(3.0f, 4.0f), 0.5f);
  phRot q(0.5f);
  EXPECT_EQ(p.m_centroid, phVec2(3.0f, 4.0f));
  EXPECT_EQ(p.m_vertices[0].x, (q.c * -1.0f - q.s * -2.0f) + 3.0f);
  EXPECT_EQ(p.m_normals[1], phMul(q, phVec2(1.0f, 0.0f)));
}

// Mass = density * pi * r^2 = pi / 16 for r = 0.25, and I = m * r^2 / 2 = m * 0.03125 about the
// centre at the origin. TestPoint counts a point exactly on the rim as inside; 0.01 above it lies
// at a distance of about 0.2502, outside.
TEST(PhysicsCircle, MassAndPoint) {
  phCircleShape c;
  c.m_radius = 0.25f;
  phMassData md;
  c.ComputeMass(&md, 1.0f);
  EXPECT_EQ(md.mass, 1.0f * ph_pi * 0.25f * 0.25f);
  EXPECT_FLOAT_EQ(md.mass, 3.1415927f / 16.0f);
  EXPECT_EQ(md.I, md.mass * 0.03125f);
  EXPECT_TRUE(c.TestPoint(identity(), phVec2(0.25f, 0.0f)));
  EXPECT_FALSE(c.TestPoint(identity(), phVec2(0.25f, 0.01f)));
}

// Edges and chains have no area, so mass and inertia are zero at any density. The edge still
// reports its midpoint (1,2) as its centre; the chain reports (0,0).
TEST(PhysicsShapes, EdgeAndChainMassAreEmpty) {
  phEdgeShape e;
  e.Set(phVec2(0, 0), phVec2(2, 4));
  phMassData md;
  e.ComputeMass(&md, 5.0f);
  EXPECT_EQ(md.mass, 0.0f);
  EXPECT_EQ(md.center, phVec2(1, 2));
  EXPECT_EQ(md.I, 0.0f);
  phChainShape ch;
  phVec2 v[2] = {{0, 0}, {1, 0}};
  ch.CreateChain(v, 2);
  ch.ComputeMass(&md, 5.0f);
  EXPECT_EQ(md.mass, 0.0f);
  EXPECT_EQ(md.center, phVec2(0, 0));
}

// One expected ray result; fraction and normal matter only when a hit is expected.
struct RayCase {
  const char* name;
  phVec2 p1, p2;
  bool hit;
  float32 fraction;
  phVec2 normal;
};

// Casts each ray against child 0 with maxFraction 1. out.fraction starts at -7, outside the 0 to 1
// range a hit reports, so a miss that writes to the output is caught.
void checkRays(const phShape& shape, const phTransform& xf, std::initializer_list<RayCase> cases) {
  for (const RayCase& c : cases) {
    phRayCastInput in;
    in.p1 = c.p1;
    in.p2 = c.p2;
    in.maxFraction = 1.0f;
    phRayCastOutput out;
    out.fraction = -7.0f;
    bool hit = shape.RayCast(&out, in, xf, 0);
    EXPECT_EQ(hit, c.hit) << c.name;
    // Only a hit that was both expected and found has its values compared. Every other outcome
    // also requires the output to be untouched.
    if (hit && c.hit) {
      EXPECT_NEAR(out.fraction, c.fraction, 1e-6f) << c.name;
      EXPECT_NEAR(out.normal.x, c.normal.x, 1e-6f) << c.name;
      EXPECT_NEAR(out.normal.y, c.normal.y, 1e-6f) << c.name;
    } else {
      EXPECT_EQ(out.fraction, -7.0f) << c.name << " touched the output";
    }
  }
}

// A unit circle at (5,0): the ray from 0 to 10 reaches x = 4 at fraction 0.4. "too short" stops at
// x = 3. "from inside" starts at the centre and must report a miss.
TEST(PhysicsRayCast, Circle) {
  phCircleShape c;
  c.m_radius = 1.0f;
  phTransform xf;
  xf.Set(phVec2(5, 0), 0.0f);
  checkRays(c, xf,
            {{"head on", {0, 0}, {10, 0}, true, 0.4f, {-1, 0}},
             {"from above", {5, 5}, {5, -5}, true, 0.4f, {0, 1}},
             {"miss", {0, 2}, {10, 2}, false, 0, {}},
             {"too short", {0, 0}, {3, 0}, false, 0, {}},
             {"from inside", {5, 0}, {10, 0}, false, 0, {}}});
}

// A box of half width 1 at (5,0): the left face x = 4 and the top face y = 1 are both reached at
// fraction 0.4 along a ray of length 10. A ray along y = 1.5 runs parallel to the faces and
// outside them, so it misses.
TEST(PhysicsRayCast, Polygon) {
  phPolygonShape p;
  p.SetAsBox(1, 1);
  phTransform xf;
  xf.Set(phVec2(5, 0), 0.0f);
  checkRays(p, xf,
            {{"left face", {0, 0}, {10, 0}, true, 0.4f, {-1, 0}},
             {"top face", {5, 5}, {5, -5}, true, 0.4f, {0, 1}},
             {"miss", {0, 2}, {10, 2}, false, 0, {}},
             {"from inside", {5, 0}, {10, 0}, false, 0, {}},
             {"parallel outside", {0, 1.5f}, {10, 1.5f}, false, 0, {}}});
}

// An edge is hit from either side, and the normal points back toward the side the ray starts on. A
// ray lying along the edge's own line is a miss.
TEST(PhysicsRayCast, EdgeFromBothSides) {
  phEdgeShape e;
  e.Set(phVec2(-1, 0), phVec2(1, 0));
  checkRays(e, identity(),
            {{"from above", {0, 1}, {0, -1}, true, 0.5f, {0, 1}},
             {"from below", {0, -1}, {0, 1}, true, 0.5f, {0, -1}},
             {"past the end", {2, 1}, {2, -1}, false, 0, {}},
             {"parallel", {-2, 0}, {2, 0}, false, 0, {}}});
}

// Child 0 is the edge (0,0)-(2,0), which the ray along y = 1 never meets. Child 1 is (2,0)-(2,2),
// crossed at x = 2, halfway from x = 3 to x = 1. For the box, the ray from x = -1 to x = 3 enters
// at x = 0, a quarter of the way along. The downward ray from y = 3 to y = -1 enters at y = 1,
// halfway.
TEST(PhysicsRayCast, ChainChildAndBox) {
  phChainShape ch;
  phVec2 v[3] = {{0, 0}, {2, 0}, {2, 2}};
  ch.CreateChain(v, 3);
  phRayCastInput in{phVec2(3, 1), phVec2(1, 1), 1.0f};
  phRayCastOutput out;
  EXPECT_FALSE(ch.RayCast(&out, in, identity(), 0));
  ASSERT_TRUE(ch.RayCast(&out, in, identity(), 1));
  EXPECT_EQ(out.fraction, 0.5f);
  EXPECT_EQ(out.normal, phVec2(1, 0));

  phAABB box{phVec2(0, 0), phVec2(1, 1)};
  phRayCastInput r{phVec2(-1, 0.5f), phVec2(3, 0.5f), 1.0f};
  ASSERT_TRUE(box.RayCast(&out, r));
  EXPECT_EQ(out.fraction, 0.25f);
  EXPECT_EQ(out.normal, phVec2(-1, 0));
  phRayCastInput down{phVec2(0.5f, 3), phVec2(0.5f, -1), 1.0f};
  ASSERT_TRUE(box.RayCast(&out, down));
  EXPECT_EQ(out.fraction, 0.5f);
  EXPECT_EQ(out.normal, phVec2(0, 1));
  phRayCastInput away{phVec2(2, 2), phVec2(3, 3), 1.0f};
  EXPECT_FALSE(box.RayCast(&out, away));
}

// Translation (1,2) without rotation. The circle's centre moves from (1,0) to (2,2), with 0.5 on
// each side. The edge ends move to (1,2) and (3,1), and its box is widened by 0.01. The chain
// child with the same points is not widened. The unit box around (1,2) is widened by 0.01 as well.
TEST(PhysicsAABB, BoxesOfEachKind) {
  phTransform xf;
  xf.Set(phVec2(1, 2), 0.0f);
  phAABB b;

  phCircleShape c;
  c.m_radius = 0.5f;
  c.m_p.Set(1, 0);
  c.ComputeAABB(&b, xf, 0);
  EXPECT_EQ(b.lowerBound, phVec2(1.5f, 1.5f));
  EXPECT_EQ(b.upperBound, phVec2(2.5f, 2.5f));

  phEdgeShape e;
  e.Set(phVec2(0, 0), phVec2(2, -1));
  e.ComputeAABB(&b, xf, 0);
  EXPECT_EQ(b.lowerBound, phVec2(1 - 0.01f, 1 - 0.01f));
  EXPECT_EQ(b.upperBound, phVec2(3 + 0.01f, 2 + 0.01f));

  // A chain child's box has no skin.
  phChainShape ch;
  phVec2 v[2] = {{0, 0}, {2, -1}};
  ch.CreateChain(v, 2);
  ch.ComputeAABB(&b, xf, 0);
  EXPECT_EQ(b.lowerBound, phVec2(1, 1));
  EXPECT_EQ(b.upperBound, phVec2(3, 2));

  phPolygonShape p;
  p.SetAsBox(1, 1);
  p.ComputeAABB(&b, xf, 0);
  EXPECT_EQ(b.lowerBound, phVec2(0.0f - 0.01f, 1.0f - 0.01f));
  EXPECT_EQ(b.upperBound, phVec2(2.0f + 0.01f, 3.0f + 0.01f));
}

// On a triangle loop each child edge takes ghost vertices from its neighbours, wrapping at the
// seam. Child 0, from (0,0) to (1,0), has (0,1) both before it and after it. Child 2, from (0,1)
// to (0,0), closes the loop, and its vertex3 wraps round to (1,0). An open chain has no ghost
// before its first edge or after its last.
TEST(PhysicsChain, LoopGhostsCloseTheSeam) {
  phChainShape ch;
  phVec2 v[3] = {{0, 0}, {1, 0}, {0, 1}};
  ch.CreateLoop(v, 3);
  ASSERT_EQ(ch.GetChildCount(), 3);
  phEdgeShape e;
  ch.GetChildEdge(&e, 0);
  EXPECT_TRUE(e.m_hasVertex0);
  EXPECT_EQ(e.m_vertex0, phVec2(0, 1));
  EXPECT_EQ(e.m_vertex3, phVec2(0, 1));
  ch.GetChildEdge(&e, 2);
  EXPECT_EQ(e.m_vertex1, phVec2(0, 1));
  EXPECT_EQ(e.m_vertex2, phVec2(0, 0));
  EXPECT_TRUE(e.m_hasVertex3);
  EXPECT_EQ(e.m_vertex3, phVec2(1, 0));
  EXPECT_EQ(e.m_radius, 0.01f);

  phChainShape open;
  open.CreateChain(v, 3);
  open.GetChildEdge(&e, 0);
  EXPECT_FALSE(e.m_hasVertex0);
  open.GetChildEdge(&e, 1);
  EXPECT_FALSE(e.m_hasVertex3);
}

// CreateLoop accepts a closing pair that TryCreateLoop refuses, but Clone checks it and asserts,
// with phDistanceSquared in the message.
TEST(PhysicsChainDeathTest, CloneOfLoopRetestsTheClosingPair) {
  phBlockAllocator allocator;
  phChainShape ch;
  phVec2 v[4] = {{0, 0}, {1, 0}, {1, 1}, {0.001f, 0.001f}};
  ch.CreateLoop(v, 4);  // the closing pair is not tested here
  EXPECT_DEATH(ch.Clone(&allocator), "phDistanceSquared");
}

}  // namespace

}  // namespace Physics_shapes_test
