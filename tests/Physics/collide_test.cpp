// Distance, time of impact and the colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phDistance.h"
#include "Physics/Collision/phEPCollider.h"
#include "Physics/Collision/phTimeOfImpact.h"

namespace Physics_collide_test {

namespace {

phTransform at(float32 x, float32 y, float32 angle = 0.0f) {
  phTransform xf;
  xf.Set(phVec2(x, y), angle);
  return xf;
}

phCircleShape circle(float32 r) {
  phCircleShape c;
  c.m_radius = r;
  return c;
}

phPolygonShape boxShape(float32 hx, float32 hy) {
  phPolygonShape p;
  p.SetAsBox(hx, hy);
  return p;
}

phDistanceOutput distance(const phShape& a, const phTransform& xa, const phShape& b, const phTransform& xb,
                          bool useRadii, phSimplexCache* cache = nullptr) {
  phDistanceInput in;
  in.proxyA.Set(&a, 0);
  in.proxyB.Set(&b, 0);
  in.transformA = xa;
  in.transformB = xb;
  in.useRadii = useRadii;
  phSimplexCache local;
  local.count = 0;
  phDistanceOutput out;
  phDistance(&out, cache ? cache : &local, &in);
  return out;
}

TEST(PhysicsDistance, CirclesWithAndWithoutRadii) {
  phCircleShape c = circle(0.25f);
  phDistanceOutput out = distance(c, at(0, 0), c, at(1, 0), true);
  EXPECT_EQ(out.distance, 0.5f);
  EXPECT_EQ(out.pointA, phVec2(0.25f, 0));
  EXPECT_EQ(out.pointB, phVec2(0.75f, 0));
  out = distance(c, at(0, 0), c, at(1, 0), false);
  EXPECT_EQ(out.distance, 1.0f);
  EXPECT_EQ(out.pointA, phVec2(0, 0));
  EXPECT_EQ(out.pointB, phVec2(1, 0));
  // Overlapping: distance 0, both points at the midpoint.
  out = distance(c, at(0, 0), c, at(0.3f, 0), true);
  EXPECT_EQ(out.distance, 0.0f);
  EXPECT_EQ(out.pointA, out.pointB);
  EXPECT_FLOAT_EQ(out.pointA.x, 0.15f);
}

TEST(PhysicsDistance, BoxesAndWarmStart) {
  phPolygonShape a = boxShape(1, 1), b = boxShape(1, 1);
  phSimplexCache cache;
  cache.count = 0;
  phDistanceOutput first = distance(a, at(0, 0), b, at(3, 0.5f), false, &cache);
  EXPECT_FLOAT_EQ(first.distance, 1.0f);
  EXPECT_GT(cache.count, 0);
  phDistanceOutput again = distance(a, at(0, 0), b, at(3, 0.5f), false, &cache);
  EXPECT_EQ(again.distance, first.distance);
  EXPECT_EQ(again.pointA, first.pointA);
  EXPECT_EQ(again.pointB, first.pointB);
  EXPECT_LE(again.iterations, first.iterations);

  // A corner of B against a face of A: the warm start finds the cached
  // pair again at its first new vertex and stops there.
  const phTransform corner = at(3, 0.5f, 0.7853982f);
  cache.count = 0;
  first = distance(a, at(0, 0), b, corner, false, &cache);
  EXPECT_NEAR(first.distance, 2.0f - std::sqrt(2.0f), 1e-5f);
  EXPECT_EQ(cache.count, 2);
  again = distance(a, at(0, 0), b, corner, false, &cache);
  EXPECT_EQ(again.iterations, 1);
  EXPECT_EQ(again.distance, first.distance);
  EXPECT_EQ(again.pointA, first.pointA);
  EXPECT_EQ(again.pointB, first.pointB);
  // Overlapping cores: the triangle holds the origin.
  phDistanceOutput inside = distance(a, at(0, 0), b, at(0.5f, 0.2f), false);
  EXPECT_EQ(inside.distance, 0.0f);
  // Edge against polygon corner.
  phEdgeShape e;
  e.Set(phVec2(-2, 0), phVec2(2, 0));
  phDistanceOutput ep = distance(e, at(0, 0), a, at(0.5f, 1.5f, 0.7853982f), false);
  EXPECT_NEAR(ep.distance, 1.5f - std::sqrt(2.0f), 1e-5f);
}

TEST(PhysicsDistance, ChainChildUsesItsTwoVertices) {
  phChainShape ch;
  phVec2 v[3] = {{0, 0}, {2, 0}, {2, 2}};
  ch.CreateChain(v, 3);
  phDistanceProxy proxy;
  proxy.Set(&ch, 1);
  EXPECT_EQ(proxy.m_count, 2);
  EXPECT_EQ(proxy.GetVertex(0), phVec2(2, 0));
  EXPECT_EQ(proxy.GetVertex(1), phVec2(2, 2));
  EXPECT_EQ(proxy.m_radius, 0.01f);
  EXPECT_EQ(proxy.GetSupport(phVec2(0, 1)), 1);
  EXPECT_EQ(proxy.GetSupport(phVec2(1, 0)), 0);  // first of equals
}

phSweep sweep(phVec2 c0, phVec2 c, float32 a0 = 0, float32 a = 0) {
  phSweep s;
  s.localCenter.SetZero();
  s.c0 = c0;
  s.c = c;
  s.a0 = a0;
  s.a = a;
  s.alpha0 = 0;
  return s;
}

phTOIOutput toi(const phShape& a, const phSweep& sa, const phShape& b, const phSweep& sb) {
  phTOIInput in;
  in.proxyA.Set(&a, 0);
  in.proxyB.Set(&b, 0);
  in.sweepA = sa;
  in.sweepB = sb;
  in.tMax = 1.0f;
  phTOIOutput out;
  phTimeOfImpact(&out, &in);
  return out;
}

TEST(PhysicsTimeOfImpact, CirclesHeadOnTouchAtTheTarget) {
  phCircleShape c = circle(0.25f);
  phSweep still = sweep(phVec2(0, 0), phVec2(0, 0));
  phSweep moving = sweep(phVec2(2, 0), phVec2(-2, 0));
  phTOIOutput out = toi(c, still, c, moving);
  ASSERT_EQ(out.state, phTOIOutput::e_touching);
  phTransform xf;
  moving.GetTransform(&xf, out.t);
  // Target 0.5 - 0.015, measured between the centres.
  EXPECT_NEAR(xf.p.x, 0.485f, 0.00125f);
}

TEST(PhysicsTimeOfImpact, ResultStates) {
  phCircleShape c = circle(0.25f);
  phSweep still = sweep(phVec2(0, 0), phVec2(0, 0));
  phTOIOutput away = toi(c, still, c, sweep(phVec2(1, 0), phVec2(3, 0)));
  EXPECT_EQ(away.state, phTOIOutput::e_separated);
  EXPECT_EQ(away.t, 1.0f);

  phPolygonShape b = boxShape(1, 1);
  phTOIOutput overlapped = toi(b, still, b, sweep(phVec2(0.5f, 0), phVec2(0.5f, 0)));
  EXPECT_EQ(overlapped.state, phTOIOutput::e_overlapped);
  EXPECT_EQ(overlapped.t, 0.0f);

  // A box falling fast onto a thin edge.
  phEdgeShape e;
  e.Set(phVec2(-5, 0), phVec2(5, 0));
  phTOIOutput fall = toi(e, still, b, sweep(phVec2(0, 3), phVec2(0, -3)));
  ASSERT_EQ(fall.state, phTOIOutput::e_touching);
  // The cores stop about 0.02 - 0.015 apart (target 0.005): box bottom at 1 above centre.
  EXPECT_NEAR(3.0f - 6.0f * fall.t, 1.0f + 0.005f, 0.00125f);
}

TEST(PhysicsTimeOfImpact, SmallRadiiUseTheLinearSlopTarget) {
  phCircleShape c = circle(0.002f);
  phSweep still = sweep(phVec2(0, 0), phVec2(0, 0));
  phSweep moving = sweep(phVec2(1, 0), phVec2(-1, 0));
  phTOIOutput out = toi(c, still, c, moving);
  ASSERT_EQ(out.state, phTOIOutput::e_touching);
  phTransform xf;
  moving.GetTransform(&xf, out.t);
  EXPECT_NEAR(xf.p.x, 0.005f, 0.00125f);
}

TEST(PhysicsTimeOfImpact, SweepAnglesAreNormalisedFirst) {
  phSweep s = sweep(phVec2(0, 0), phVec2(0, 0), 100.0f, 100.5f);
  s.Normalize();
  EXPECT_EQ(s.a0, 100.0f - 6.2831855f * 15.0f);
  EXPECT_NEAR(s.a0, 5.7522f, 1e-4f);
  EXPECT_EQ(s.a, 100.5f - 6.2831855f * 15.0f);
  // A spinning box still finds its impact with the normalised sweep.
  phPolygonShape b = boxShape(0.5f, 0.1f);
  phEdgeShape e;
  e.Set(phVec2(-5, 0), phVec2(5, 0));
  phTOIOutput out = toi(e, sweep(phVec2(0, 0), phVec2(0, 0)), b, sweep(phVec2(0, 2), phVec2(0, -2), 100.0f, 101.0f));
  EXPECT_EQ(out.state, phTOIOutput::e_touching);
  EXPECT_GT(out.t, 0.3f);
  EXPECT_LT(out.t, 0.5f);
}

// Runs the full routine on in and counts its touches; where the gate says
// the shapes cannot touch, the routine must not report a touch.
void check_gate(const phTOIInput& in, int i, int& skipped, int& touching) {
  phTOIOutput out;
  phTimeOfImpact(&out, &in);
  if (out.state == phTOIOutput::e_touching) ++touching;
  if (phTimeOfImpactCannotTouch(in)) {
    ++skipped;
    ASSERT_NE(out.state, phTOIOutput::e_touching) << i;
  }
}

// The shortcut that lets the world skip the time of impact is taken only
// where the call could not have answered touching: random shapes near each
// other, many of them meeting during their sweeps, some far from the origin
// and some turned through many turns.
TEST(PhysicsTimeOfImpact, CannotTouchOnlyWhereNoImpactIsFound) {
  std::mt19937 rng(2026);
  const auto uni = [&rng](float32 lo, float32 hi) { return std::uniform_real_distribution<float32>(lo, hi)(rng); };
  phCircleShape c = circle(0.3f);
  phPolygonShape box = boxShape(0.5f, 0.2f);
  phPolygonShape pent;
  const phVec2 corners[] = {{0.4f, 0.0f}, {0.12f, 0.38f}, {-0.32f, 0.24f}, {-0.32f, -0.24f}, {0.12f, -0.38f}};
  pent.Set(corners, 5);
  phEdgeShape edge;
  edge.Set(phVec2(-1, 0), phVec2(1, 0));
  const phShape* shapes[] = {&c, &box, &pent, &edge};
  int skipped = 0, touching = 0;
  for (int i = 0; i < 20000; ++i) {
    const phVec2 origin = i % 3 == 0 ? phVec2(uni(-500, 500), uni(-500, 500)) : phVec2(0, 0);
    const float32 move = i % 4 == 0 ? 2.0f : 0.1f;
    const auto random_sweep = [&] {
      phSweep s;
      s.localCenter.Set(uni(-0.2f, 0.2f), uni(-0.2f, 0.2f));
      s.c0 = origin + phVec2(uni(-1, 1), uni(-1, 1));
      s.c = s.c0 + phVec2(uni(-move, move), uni(-move, move));
      s.a0 = i % 5 == 0 ? uni(-3000, 3000) : uni(-3, 3);
      s.a = s.a0 + uni(-move, move);
      s.alpha0 = 0;
      return s;
    };
    phTOIInput in;
    in.proxyA.Set(shapes[i % 4], 0);
    in.proxyB.Set(shapes[(i / 4) % 4], 0);
    in.sweepA = random_sweep();
    in.sweepB = random_sweep();
    in.tMax = 1.0f;
    ASSERT_NO_FATAL_FAILURE(check_gate(in, i, skipped, touching));
  }
  EXPECT_GT(skipped, 2000);
  EXPECT_GT(touching, 2000);
}

// Pairs of very different reach: a long bar turning through a wide angle
// while barely moving, and a small shape near the arc its ends sweep,
// inside, along and just beyond the bar's reach. Each body's turn must be
// measured with its own reach; the bar's turn moves its ends far, the
// small shape's turn barely moves it. Odd rounds swap the roles of A and B.
TEST(PhysicsTimeOfImpact, CannotTouchMeasuresEachTurnWithItsOwnReach) {
  std::mt19937 rng(77);
  const auto uni = [&rng](float32 lo, float32 hi) { return std::uniform_real_distribution<float32>(lo, hi)(rng); };
  phCircleShape dot = circle(0.05f);
  phPolygonShape chip = boxShape(0.05f, 0.05f);
  int skipped = 0, touching = 0;
  for (int i = 0; i < 4000; ++i) {
    const float32 half = uni(1.5f, 4.0f);
    phPolygonShape bar = boxShape(half, 0.05f);
    const phVec2 origin = i % 3 == 0 ? phVec2(uni(-100, 100), uni(-100, 100)) : phVec2(0, 0);
    const float32 a0 = uni(-3, 3), turn = (i % 4 < 2 ? 1.0f : -1.0f) * uni(0.3f, 1.5f);
    const phSweep turning = sweep(origin, origin + phVec2(uni(-0.01f, 0.01f), uni(-0.01f, 0.01f)), a0, a0 + turn);
    // Around the arc, from inside it to a little past its ends.
    const float32 along = a0 + turn * uni(-0.3f, 1.3f) + (i % 8 < 4 ? 0.0f : 3.1415927f);
    const float32 dist = half * uni(0.3f, 1.3f);
    const phVec2 at = origin + phVec2(dist * std::cos(along), dist * std::sin(along));
    const phSweep small = sweep(at, at + phVec2(uni(-0.01f, 0.01f), uni(-0.01f, 0.01f)), 0, uni(-2, 2));
    const phShape* other = i % 16 < 8 ? static_cast<const phShape*>(&dot) : &chip;
    const bool swap = i % 2 == 1;
    phTOIInput in;
    in.proxyA.Set(swap ? other : &bar, 0);
    in.proxyB.Set(swap ? &bar : other, 0);
    in.sweepA = swap ? small : turning;
    in.sweepB = swap ? turning : small;
    in.tMax = 1.0f;
    ASSERT_NO_FATAL_FAILURE(check_gate(in, i, skipped, touching));
  }
  EXPECT_GT(skipped, 400);
  EXPECT_GT(touching, 400);
}

// A distance search cut short stops at a point of the shapes' difference
// that is not the closest: its distance can be far above the true one, so
// the shortcut must not take it as proof. A box turning onto another's
// face, with the search's limit lowered below what it needs.
TEST(PhysicsTimeOfImpact, CannotTouchDistrustsASearchAtItsLimit) {
  phPolygonShape box = boxShape(1, 1);
  phTOIInput in;
  in.proxyA.Set(&box, 0);
  in.proxyB.Set(&box, 0);
  in.sweepA = sweep(phVec2(0, 0), phVec2(0, 0));
  in.sweepB = sweep(phVec2(2.6f, 0.4f), phVec2(2.1f, 0.4f), 0.3f, 0.35f);
  in.tMax = 1.0f;
  phTOIOutput out;
  phTimeOfImpact(&out, &in);
  ASSERT_EQ(out.state, phTOIOutput::e_touching);
  EXPECT_FALSE(phTimeOfImpactCannotTouch(in));

  phDistanceInput d;
  d.proxyA = in.proxyA;
  d.proxyB = in.proxyB;
  d.useRadii = false;
  in.sweepA.GetTransform(&d.transformA, 0.0f);
  in.sweepB.GetTransform(&d.transformB, 0.0f);
  phSimplexCache cache;
  cache.count = 0;
  phDistanceOutput full;
  phDistance(&full, &cache, &d);
  ASSERT_GE(full.iterations, 2);
  ASSERT_LT(full.iterations, ph_maxDistanceIterations);
  for (int32 limit = 1; limit < full.iterations; ++limit) {
    SCOPED_TRACE(limit);
    cache.count = 0;
    phDistanceOutput cut;
    phDistance(&cut, &cache, &d, limit);
    EXPECT_EQ(cut.iterations, limit);
    EXPECT_GT(cut.distance, full.distance + 0.5f);
    EXPECT_FALSE(phTimeOfImpactCannotTouch(in, limit));
  }
}

TEST(PhysicsCollide, Circles) {
  phCircleShape c = circle(0.25f);
  phManifold m;
  phCollideCircles(&m, &c, at(0, 0), &c, at(0.5f, 0));
  ASSERT_EQ(m.pointCount, 1);
  EXPECT_EQ(m.type, phManifold::e_circles);
  EXPECT_EQ(m.points[0].id.key, 0u);
  phCollideCircles(&m, &c, at(0, 0), &c, at(0.5001f, 0));
  EXPECT_EQ(m.pointCount, 0);
}

TEST(PhysicsCollide, PolygonAndCircleRegions) {
  phPolygonShape b = boxShape(1, 1);
  phCircleShape c = circle(0.5f);
  struct Case {
    const char* name;
    phVec2 centre;
    int32 points;
    phVec2 normal;
    phVec2 localPoint;
  } cases[] = {
      {"face", {1.4f, 0.3f}, 1, {1, 0}, {1, 0}},
      {"corner", {1.3f, 1.3f}, 1, {0.70710677f, 0.70710677f}, {1, 1}},
      {"centre inside", {0.2f, 0}, 1, {1, 0}, {1, 0}},
      {"apart", {1.6f, 0}, 0, {}, {}},
      {"off the corner", {1.4f, 1.4f}, 0, {}, {}},
  };
  for (const Case& k : cases) {
    phManifold m;
    phCollidePolygonAndCircle(&m, &b, at(0, 0), &c, at(k.centre.x, k.centre.y));
    ASSERT_EQ(m.pointCount, k.points) << k.name;
    if (k.points == 0) continue;
    EXPECT_EQ(m.type, phManifold::e_faceA) << k.name;
    EXPECT_NEAR(m.localNormal.x, k.normal.x, 1e-6f) << k.name;
    EXPECT_NEAR(m.localNormal.y, k.normal.y, 1e-6f) << k.name;
    EXPECT_EQ(m.localPoint, k.localPoint) << k.name;
    EXPECT_EQ(m.points[0].localPoint, phVec2(0, 0)) << k.name;
  }
}

TEST(PhysicsCollide, BoxesFaceToFaceUseA) {
  phPolygonShape a = boxShape(1, 1), b = boxShape(1, 1);
  phManifold m;
  phCollidePolygons(&m, &a, at(0, 0), &b, at(0.3f, 1.99f));
  ASSERT_EQ(m.pointCount, 2);
  EXPECT_EQ(m.type, phManifold::e_faceA);
  EXPECT_EQ(m.localNormal, phVec2(0, 1));
  phWorldManifold wm;
  wm.Initialize(&m, at(0, 0), a.m_radius, at(0.3f, 1.99f), b.m_radius);
  EXPECT_NEAR(wm.normal.y, 1.0f, 1e-6f);
  EXPECT_NEAR(wm.points[0].y, 0.995f, 1e-5f);
  // Apart by more than the skins: nothing.
  phCollidePolygons(&m, &a, at(0, 0), &b, at(0, 2.03f));
  EXPECT_EQ(m.pointCount, 0);
}

// The largest separation of poly2 from any edge of poly1.
float32 maxSeparation(const phPolygonShape& p1, const phTransform& x1, const phPolygonShape& p2,
                      const phTransform& x2) {
  float32 best = -ph_maxFloat;
  for (int32 i = 0; i < p1.m_count; ++i) {
    phVec2 n = phMul(x1.q, p1.m_normals[i]);
    phVec2 v1 = phMul(x1, p1.m_vertices[i]);
    float32 s = ph_maxFloat;
    for (int32 j = 0; j < p2.m_count; ++j) s = phMin(s, phDot(phMul(x2, p2.m_vertices[j]) - v1, n));
    best = phMax(best, s);
  }
  return best;
}

TEST(PhysicsCollide, ReferenceFaceHysteresis) {
  // A tilted box A resting on a level box B: B's face separates a little
  // more, but B becomes the reference only past 0.98 x A's + 0.001.
  phPolygonShape a = boxShape(1, 0.5f), b = boxShape(2, 0.5f);
  phTransform xb = at(0, 0);
  bool sawHysteresis = false, sawFaceB = false;
  for (int k = 1; k <= 40; ++k) {
    float32 angle = 0.0001f * k;
    // Lowest corner of A 0.01 above B's top face, inside the skins.
    float32 lift = 0.5f + 0.5f * det_cosf(angle) + 1.0f * det_sinf(angle) + 0.01f;
    phTransform xa = at(0, lift, angle);
    float32 sepA = maxSeparation(a, xa, b, xb);
    float32 sepB = maxSeparation(b, xb, a, xa);
    if (sepA > 0.02f || sepB > 0.02f) continue;
    phManifold m;
    phCollidePolygons(&m, &a, xa, &b, xb);
    bool expectB = sepB > 0.98f * sepA + 0.001f;
    EXPECT_EQ(m.type, expectB ? phManifold::e_faceB : phManifold::e_faceA) << "angle " << angle;
    if (!expectB && sepB > sepA) sawHysteresis = true;
    if (expectB) {
      sawFaceB = true;
      EXPECT_EQ(m.localNormal, phVec2(0, 1)) << "B's top face, in B's frame";
    }
  }
  EXPECT_TRUE(sawHysteresis);
  EXPECT_TRUE(sawFaceB);
}

// The two children of the chain (-2,0) (0,0) (2,0), with ghosts (-4,0) and
// (4,0) beyond its ends.
void straightChainEdges(phEdgeShape* e0, phEdgeShape* e1) {
  phChainShape ch;
  phVec2 v[3] = {{-2, 0}, {0, 0}, {2, 0}};
  ch.CreateChain(v, 3);
  ch.SetPrevVertex(phVec2(-4, 0));
  ch.SetNextVertex(phVec2(4, 0));
  ch.GetChildEdge(e0, 0);
  ch.GetChildEdge(e1, 1);
}

TEST(PhysicsCollide, GhostVertexGivesTheSeamToOneEdge) {
  phEdgeShape e0, e1;
  straightChainEdges(&e0, &e1);
  phCircleShape c = circle(0.25f);
  phManifold m;
  // Centre projects inside the second edge, near the joint.
  phCollideEdgeAndCircle(&m, &e0, at(0, 0), &c, at(0.1f, 0.2f));
  EXPECT_EQ(m.pointCount, 0) << "the first edge leaves it to its neighbour";
  phCollideEdgeAndCircle(&m, &e1, at(0, 0), &c, at(0.1f, 0.2f));
  ASSERT_EQ(m.pointCount, 1);
  EXPECT_EQ(m.type, phManifold::e_faceA);
  EXPECT_EQ(m.localNormal, phVec2(0, 1));
  EXPECT_EQ(m.points[0].id.cf.typeA, phContactFeature::e_face);

  // The same edge without ghosts catches the circle at its end vertex.
  phEdgeShape bare;
  bare.Set(e0.m_vertex1, e0.m_vertex2);
  phCollideEdgeAndCircle(&m, &bare, at(0, 0), &c, at(0.1f, 0.2f));
  ASSERT_EQ(m.pointCount, 1);
  EXPECT_EQ(m.type, phManifold::e_circles);
  EXPECT_EQ(m.localPoint, phVec2(0, 0));
  EXPECT_EQ(m.points[0].id.cf.indexA, 1);
  EXPECT_EQ(m.points[0].id.cf.typeA, phContactFeature::e_vertex);

  // At a start vertex the previous ghost decides the same way.
  phCollideEdgeAndCircle(&m, &e1, at(0, 0), &c, at(-0.1f, 0.2f));
  EXPECT_EQ(m.pointCount, 0);
  phCollideEdgeAndCircle(&m, &e0, at(0, 0), &c, at(-0.1f, 0.2f));
  EXPECT_EQ(m.pointCount, 1);

  // The seam of a closed loop at its first vertex: the last edge leaves the
  // circle to the first, which has it on its face.
  phChainShape loop;
  phVec2 square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  loop.CreateLoop(square, 4);
  phEdgeShape last, first;
  loop.GetChildEdge(&last, 3);
  loop.GetChildEdge(&first, 0);
  phCollideEdgeAndCircle(&m, &last, at(0, 0), &c, at(0.1f, -0.2f));
  EXPECT_EQ(m.pointCount, 0);
  phCollideEdgeAndCircle(&m, &first, at(0, 0), &c, at(0.1f, -0.2f));
  ASSERT_EQ(m.pointCount, 1);
  EXPECT_EQ(m.type, phManifold::e_faceA);
  EXPECT_EQ(m.localNormal, phVec2(0, -1));
  EXPECT_EQ(m.localPoint, phVec2(0, 0));
}

TEST(PhysicsCollide, EdgeAndPolygonAcrossASeam) {
  phEdgeShape e0, e1;
  straightChainEdges(&e0, &e1);
  phPolygonShape b = boxShape(0.5f, 0.5f);
  // Both edges collide the box on the joint, each as a two-sided segment.
  for (phEdgeShape* e : {&e0, &e1}) {
    phManifold m;
    phEPCollider collider;
    collider.Collide(&m, e, at(0, 0), &b, at(0, 0.49f));
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.type, phManifold::e_faceA);
    EXPECT_EQ(m.localNormal, phVec2(0, 1));
    EXPECT_FALSE(collider.m_front);
    EXPECT_EQ(collider.m_normal0, phVec2(0, -1)) << "ghost normals computed for inspection";
    EXPECT_EQ(collider.m_normal2, phVec2(0, -1));
    EXPECT_EQ(collider.m_radius, 0.02f);
  }
  // Below the edge: pushed out through the other side.
  phManifold m;
  phCollideEdgeAndPolygon(&m, &e1, at(0, 0), &b, at(1, -0.49f));
  ASSERT_EQ(m.pointCount, 2);
  EXPECT_EQ(m.type, phManifold::e_faceA);
  EXPECT_EQ(m.localNormal, phVec2(0, -1));
  // Clear of the skins: nothing.
  phCollideEdgeAndPolygon(&m, &e1, at(0, 0), &b, at(1, 0.53f));
  EXPECT_EQ(m.pointCount, 0);
}

TEST(PhysicsCollide, PolygonFaceAgainstEdgeEnd) {
  // The box's left face meets the edge's end point: the polygon's axis
  // separates most, so the box's face is the reference.
  phEdgeShape e;
  e.Set(phVec2(-2, 0), phVec2(0, 0));
  phPolygonShape b = boxShape(0.5f, 0.5f);
  phManifold m;
  phCollideEdgeAndPolygon(&m, &e, at(0, 0), &b, at(0.49f, 0.2f));
  ASSERT_EQ(m.pointCount, 1);
  EXPECT_EQ(m.type, phManifold::e_faceB);
  EXPECT_EQ(m.localNormal, phVec2(-1, 0));
  EXPECT_EQ(m.localPoint, phVec2(-0.5f, 0.5f));
  EXPECT_EQ(m.points[0].localPoint, phVec2(0, 0));
  EXPECT_EQ(m.points[0].id.cf.indexA, 3);
  EXPECT_EQ(m.points[0].id.cf.indexB, 0);
  EXPECT_EQ(m.points[0].id.cf.typeA, phContactFeature::e_face);
  EXPECT_EQ(m.points[0].id.cf.typeB, phContactFeature::e_vertex);
}

TEST(PhysicsCollide, EdgeReferenceFaceHysteresis) {
  // A box beside the end of the edge (-2,0)-(0,0), its bottom 0.01 below the
  // edge's line and its left face gx right of the end: the edge axis
  // separates by -0.01, the box's left face by gx. The box's face becomes
  // the reference only past 0.98 x (-0.01) + 0.001 = -0.0088.
  phEdgeShape e;
  e.Set(phVec2(-2, 0), phVec2(0, 0));
  phPolygonShape b = boxShape(0.5f, 0.5f);
  struct Case {
    float32 gx;
    phManifold::Type type;
    int32 points;
  } cases[] = {
      {-0.0095f, phManifold::e_faceA, 2}, {-0.0092f, phManifold::e_faceA, 2}, {-0.009f, phManifold::e_faceA, 2},
      {-0.0085f, phManifold::e_faceB, 1}, {-0.005f, phManifold::e_faceB, 1},  {0.0f, phManifold::e_faceB, 1},
      {0.015f, phManifold::e_faceB, 1},   {0.021f, phManifold::e_faceB, 0},
  };
  for (const Case& c : cases) {
    phManifold m;
    phEPCollider collider;
    collider.Collide(&m, &e, at(0, 0), &b, at(0.5f + c.gx, 0.5f - 0.01f));
    EXPECT_EQ(m.pointCount, c.points) << "gx " << c.gx;
    if (c.points == 0) continue;
    EXPECT_EQ(m.type, c.type) << "gx " << c.gx;
    EXPECT_FALSE(collider.m_front) << "the edge's normal points down";
    EXPECT_EQ(m.localNormal, c.type == phManifold::e_faceA ? phVec2(0, 1) : phVec2(-1, 0)) << "gx " << c.gx;
  }
}

TEST(PhysicsCollide, ClipSegmentToLine) {
  phClipVertex in[2];
  in[0].v.Set(-1, 0);
  in[0].id.key = 0x01020304;
  in[1].v.Set(1, 0);
  in[1].id.key = 0x05060708;
  phClipVertex out[2];
  EXPECT_EQ(phClipSegmentToLine(out, in, phVec2(1, 0), 2.0f, 7), 2);
  EXPECT_EQ(out[0].v, in[0].v);
  EXPECT_EQ(out[1].id.key, in[1].id.key);
  EXPECT_EQ(phClipSegmentToLine(out, in, phVec2(1, 0), 0.5f, 7), 2);
  EXPECT_EQ(out[0].v, in[0].v);
  EXPECT_EQ(out[1].v, phVec2(0.5f, 0));
  EXPECT_EQ(out[1].id.cf.indexA, 7);
  EXPECT_EQ(out[1].id.cf.indexB, in[0].id.cf.indexB);
  EXPECT_EQ(out[1].id.cf.typeA, phContactFeature::e_vertex);
  EXPECT_EQ(out[1].id.cf.typeB, phContactFeature::e_face);
  EXPECT_EQ(phClipSegmentToLine(out, in, phVec2(1, 0), -2.0f, 7), 0);
}

TEST(PhysicsCollide, WorldManifoldAndPointStates) {
  phWorldManifold wm;
  wm.normal.Set(3, 4);
  phManifold empty;
  empty.pointCount = 0;
  wm.Initialize(&empty, at(0, 0), 0.1f, at(1, 1), 0.1f);
  EXPECT_EQ(wm.normal, phVec2(3, 4));

  phCircleShape c = circle(0.25f);
  phManifold m;
  phCollideCircles(&m, &c, at(0, 0), &c, at(0, 0.4f));
  wm.Initialize(&m, at(0, 0), 0.25f, at(0, 0.4f), 0.25f);
  EXPECT_EQ(wm.normal, phVec2(0, 1));
  EXPECT_FLOAT_EQ(wm.points[0].y, 0.2f);

  phManifold m1, m2;
  m1.pointCount = 2;
  m1.points[0].id.key = 1;
  m1.points[1].id.key = 2;
  m2.pointCount = 1;
  m2.points[0].id.key = 2;
  phPointState s1[2], s2[2];
  phGetPointStates(s1, s2, &m1, &m2);
  EXPECT_EQ(s1[0], ph_removeState);
  EXPECT_EQ(s1[1], ph_persistState);
  EXPECT_EQ(s2[0], ph_persistState);
  EXPECT_EQ(s2[1], ph_nullState);
}

TEST(PhysicsCollide, ShapeOverlapForSensors) {
  phCircleShape c = circle(0.25f);
  phPolygonShape b = boxShape(1, 1);
  EXPECT_TRUE(phTestOverlap(&c, 0, &b, 0, at(1.2f, 0), at(0, 0)));
  EXPECT_FALSE(phTestOverlap(&c, 0, &b, 0, at(1.3f, 0), at(0, 0)));
}

}  // namespace

}  // namespace Physics_collide_test
