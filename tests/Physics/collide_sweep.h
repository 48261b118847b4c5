/*
 * Turns the collision code's results into one SHA-1 digest. collide_digest seeds one MT19937 and
 * builds a fixed set of shapes. It then runs 20000 trials, each picking one of nine kinds of
 * query, and writes the query's inputs' outcomes into a Hasher as raw bytes. broadphase then
 * drives a broad phase with the same generator and adds the reported pairs and the tree's shape.
 * The digest therefore depends on the exact order of every draw and every hash call, so inserting,
 * dropping or reordering either one changes it.
 */
#pragma once
// A seeded sweep of shape pairs and poses through every collider, the
// distance, the time of impact, ray casts, boxes and the overlap test, then
// a random run of the broad phase, hashed bit for bit. Shared by the
// "physics-collide" digest suite and its golden-value test; the caller
// provides the engine's memory hooks.
#include <cstring>
#include <string>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phBroadPhase.h"
#include "Physics/Collision/phDistance.h"
#include "Physics/Collision/phTimeOfImpact.h"
#include "core/random.h"
#include "core/sha1.h"

namespace physics_sweep {

// Each method appends the value's bytes as they lie in memory. The digest therefore follows exact
// bit patterns and the machine's byte order.
struct Hasher {
  Sha1 sha;
  Hasher() { sha.init(); }
  // Raw bits tell 0.0 from -0.0, and they expose any change in the last rounded bit.
  void f(float32 v) { sha.update(&v, sizeof(v)); }
  void i(int32 v) { sha.update(&v, sizeof(v)); }
  void u(uint32 v) { sha.update(&v, sizeof(v)); }
  void v(const phVec2& p) {
    f(p.x);
    f(p.y);
  }
  // Finalizing consumes the hash state, so the result is read once, at the end.
  std::string hex() {
    uint8_t d[20];
    sha.final(d);
    return sha1_hex(d);
  }
};

// Draws an integer from -range to range and scales it to thousandths. For example, range 1500
// gives values between -1.5 and 1.5 in steps of 0.001.
inline float32 coord(MT19937& rng, int32 range) { return float32(randInt<MT19937, int32>(rng, -range, range)) / 1000.0f; }

// Two draws in a fixed order: the order in which a function's arguments are
// evaluated differs between compilers.
inline phVec2 point(MT19937& rng, int32 range) {
  float32 x = coord(rng, range);
  float32 y = coord(rng, range);
  return phVec2(x, y);
}

// Position within 1.5 of the origin on each axis; the angle, from range 3142, spans about one turn
// either way.
inline phTransform pose(MT19937& rng) {
  phTransform xf;
  phVec2 p = point(rng, 1500);
  xf.Set(p, coord(rng, 3142));
  return xf;
}

// B near A, so that a good share of the pairs touch.
inline phTransform near(MT19937& rng, const phTransform& xfA) {
  phTransform xf;
  // B lies within 1.2 of A on each axis, with an independent angle.
  phVec2 p = xfA.p + point(rng, 1200);
  xf.Set(p, coord(rng, 3142));
  return xf;
}

// Centres lie within 3 on each axis, the start angle within 20, and the turn within 3. alpha0 is
// 0, so each sweep starts at its beginning.
inline phSweep motion(MT19937& rng) {
  phSweep s;
  s.localCenter = point(rng, 200);
  s.c0 = point(rng, 3000);
  s.c = point(rng, 3000);
  s.a0 = coord(rng, 20000);
  s.a = s.a0 + coord(rng, 3000);
  s.alpha0 = 0.0f;
  return s;
}

inline void hashManifold(Hasher& h, const phManifold& m, const phTransform& xfA, float32 rA, const phTransform& xfB,
                         float32 rB) {
  h.i(m.pointCount);
  // With no contact only the count is hashed, so the unused fields cannot sway the digest.
  if (m.pointCount == 0) return;
  h.i(int32(m.type));
  h.v(m.localNormal);
  h.v(m.localPoint);
  for (int32 k = 0; k < m.pointCount; ++k) {
    h.v(m.points[k].localPoint);
    h.u(m.points[k].id.key);
  }
  phWorldManifold wm;
  // Also covers the world-space conversion, which uses both radii.
  wm.Initialize(&m, xfA, rA, xfB, rB);
  h.v(wm.normal);
  for (int32 k = 0; k < m.pointCount; ++k) h.v(wm.points[k]);
}

// Proxies created, moved and destroyed at random: the ids, the pairs in
// the order they are reported and the shape of the tree.
inline void broadphase(MT19937& rng, Hasher& h) {
  struct Recorder {
    Hasher* h;
    void AddPair(void* a, void* b) {
      // The user data is the slot number, so pairs are hashed by slot, not by proxy id.
      h->i(int32(reinterpret_cast<intptr_t>(a)));
      h->i(int32(reinterpret_cast<intptr_t>(b)));
    }
  } rec{&h};
  phBroadPhase bp;
  // -1 marks a free slot; boxes[k] means something only while ids[k] is not negative.
  int32 ids[64];
  phAABB boxes[64];
  for (int32 k = 0; k < 64; ++k) ids[k] = -1;
  for (int32 step = 0; step < 400; ++step) {
    for (int32 j = 0; j < 8; ++j) {
      // 400 steps of 8 picks each: 3200 operations between the updates.
      int32 k = randInt<MT19937, int32>(rng, 0, 63);
      // The short circuit draws the second number only for an occupied slot; that slot is then
      // destroyed one time in ten.
      if (ids[k] >= 0 && randInt<MT19937, int32>(rng, 0, 9) == 0) {
        bp.DestroyProxy(ids[k]);
        ids[k] = -1;
        continue;
      }
      phVec2 lower = point(rng, 8000);
      // Each side is 0.8 give or take 0.7, so it lies between 0.1 and 1.5.
      phVec2 size = phVec2(0.8f, 0.8f) + point(rng, 700);
      phAABB aabb{lower, lower + size};
      if (ids[k] < 0) {
        // The user data names the proxy's slot, so the digest sees the pairs.
        ids[k] = bp.CreateProxy(aabb, reinterpret_cast<void*>(intptr_t(k)));
        h.i(ids[k]);
      } else {
        // An occupied slot moves one eighth of the way toward the newly drawn corner and takes the
        // new size. Example: old lower (0, 0), drawn (8, 0), gives shift (1, 0). The shift is
        // passed on as the displacement.
        phVec2 shift = (1.0f / 8.0f) * (aabb.lowerBound - boxes[k].lowerBound);
        phAABB moved{boxes[k].lowerBound + shift, boxes[k].lowerBound + shift + size};
        bp.MoveProxy(ids[k], moved, shift);
        aabb = moved;
      }
      boxes[k] = aabb;
    }
    // Pairs are gathered once per step, after up to 8 changes; the tree's height, balance and
    // quality are then hashed.
    bp.UpdatePairs(&rec);
    h.i(bp.GetTreeHeight());
    h.i(bp.GetTreeBalance());
    h.f(bp.GetTreeQuality());
  }
  bp.GetTree().Validate();
  // The surviving fat boxes are hashed in slot order, and every proxy is destroyed, so the broad
  // phase ends empty.
  for (int32 k = 0; k < 64; ++k) {
    if (ids[k] >= 0) {
      h.v(bp.GetFatAABB(ids[k]).lowerBound);
      h.v(bp.GetFatAABB(ids[k]).upperBound);
      bp.DestroyProxy(ids[k]);
    }
  }
}

inline std::string collide_digest() {
  // The fixed seed makes every run draw the same sequence.
  MT19937 rng(20261212);
  Hasher h;

  phCircleShape circle;
  circle.m_radius = 0.3f;
  // The centre is off the origin, so the circle's local position enters every result.
  circle.m_p.Set(0.1f, -0.05f);
  phPolygonShape box;
  box.SetAsBox(0.5f, 0.4f);
  phPolygonShape hexagon;
  phVec2 hexPts[6] = {{0.6f, 0.0f}, {0.3f, 0.5f}, {-0.3f, 0.55f}, {-0.65f, 0.0f}, {-0.25f, -0.5f}, {0.35f, -0.45f}};
  hexagon.Set(hexPts, 6);
  phPolygonShape tilted;
  // The offset, rotated box exercises polygon code beyond an axis-aligned box at the origin.
  tilted.SetAsBox(0.2f, 0.7f, phVec2(0.1f, 0.2f), 0.3f);
  const phPolygonShape* polygons[3] = {&box, &hexagon, &tilted};
  phChainShape loop;
  phVec2 loopPts[5] = {{-1.0f, -0.5f}, {0.0f, -0.8f}, {1.0f, -0.5f}, {0.8f, 0.7f}, {-0.9f, 0.6f}};
  loop.CreateLoop(loopPts, 5);
  phEdgeShape edge;
  edge.Set(phVec2(-1.2f, 0.1f), phVec2(1.1f, -0.2f));

  // Indices 0 to 4 here serve the ray-cast and overlap kinds.
  const phShape* shapes[5] = {&circle, &box, &hexagon, &loop, &edge};

  for (int32 n = 0; n < 20000; ++n) {
    int32 kind = randInt<MT19937, int32>(rng, 0, 8);
    // Both poses and poly are drawn on every trial, even when the kind does not use them, so the
    // draw pattern always starts the same way.
    phTransform xfA = pose(rng);
    phTransform xfB = near(rng, xfA);
    const phPolygonShape* poly = polygons[randInt<MT19937, int32>(rng, 0, 2)];
    phManifold m{};
    // The kind is hashed first, so even a trial that adds little else still marks its place.
    h.i(kind);
    switch (kind) {
      case 0:
        phCollideCircles(&m, &circle, xfA, &circle, xfB);
        hashManifold(h, m, xfA, circle.m_radius, xfB, circle.m_radius);
        break;
      case 1:
        phCollidePolygonAndCircle(&m, poly, xfA, &circle, xfB);
        hashManifold(h, m, xfA, poly->m_radius, xfB, circle.m_radius);
        break;
      case 2: {
        const phPolygonShape* other = polygons[randInt<MT19937, int32>(rng, 0, 2)];
        phCollidePolygons(&m, poly, xfA, other, xfB);
        hashManifold(h, m, xfA, poly->m_radius, xfB, other->m_radius);
      } break;
      case 3:
      case 4: {
        // A chain child with its ghosts, or the bare edge.
        phEdgeShape child;
        // A nonzero draw takes a random child edge of the loop; otherwise the lone edge is used.
        if (randInt<MT19937, int32>(rng, 0, 1)) {
          loop.GetChildEdge(&child, randInt<MT19937, int32>(rng, 0, loop.GetChildCount() - 1));
        } else {
          child = edge;
        }
        // Kind 3 tests the edge against the circle; kind 4 tests it against the polygon.
        if (kind == 3) {
          phCollideEdgeAndCircle(&m, &child, xfA, &circle, xfB);
          hashManifold(h, m, xfA, child.m_radius, xfB, circle.m_radius);
        } else {
          phCollideEdgeAndPolygon(&m, &child, xfA, poly, xfB);
          hashManifold(h, m, xfA, child.m_radius, xfB, poly->m_radius);
        }
      } break;
      case 5: {
        phDistanceInput in;
        in.proxyA.Set(poly, 0);
        int32 which = randInt<MT19937, int32>(rng, 0, 2);
        if (which == 0) {
          in.proxyB.Set(&circle, 0);
        } else if (which == 1) {
          in.proxyB.Set(&loop, randInt<MT19937, int32>(rng, 0, loop.GetChildCount() - 1));
        } else {
          in.proxyB.Set(&hexagon, 0);
        }
        in.transformA = xfA;
        in.transformB = xfB;
        // Radii are included in half the trials on average, which covers both distance modes.
        in.useRadii = randInt<MT19937, int32>(rng, 0, 1) == 1;
        phSimplexCache cache;
        // A count of 0 starts the first call cold; the second call below reuses the cache that the
        // first one filled.
        cache.count = 0;
        phDistanceOutput out;
        phDistance(&out, &cache, &in);
        h.v(out.pointA);
        h.v(out.pointB);
        h.f(out.distance);
        h.i(out.iterations);
        // Warm-started again from a nearby pose.
        in.transformB.p += phVec2(0.01f, -0.02f);
        phDistance(&out, &cache, &in);
        h.v(out.pointA);
        h.v(out.pointB);
        h.f(out.distance);
        h.i(out.iterations);
      } break;
      case 6: {
        phTOIInput in;
        in.proxyA.Set(poly, 0);
        int32 which = randInt<MT19937, int32>(rng, 0, 2);
        if (which == 0) {
          in.proxyB.Set(&circle, 0);
        } else if (which == 1) {
          in.proxyB.Set(&loop, randInt<MT19937, int32>(rng, 0, loop.GetChildCount() - 1));
        } else {
          in.proxyB.Set(&tilted, 0);
        }
        in.sweepA = motion(rng);
        in.sweepB = motion(rng);
        // The whole sweep of both bodies is searched.
        in.tMax = 1.0f;
        phTOIOutput out;
        phTimeOfImpact(&out, &in);
        h.i(int32(out.state));
        h.f(out.t);
      } break;
      case 7: {
        // Ray cast and box of one child of any shape.
        const phShape* shape = shapes[randInt<MT19937, int32>(rng, 0, 4)];
        int32 child = randInt<MT19937, int32>(rng, 0, shape->GetChildCount() - 1);
        phRayCastInput in;
        // The ray starts at B's origin and aims near A's origin. maxFraction takes 0.5, 1.0, 1.5
        // or 2.0, so some rays end short of p2 and some run past it.
        in.p1 = xfB.p;
        in.p2 = xfA.p + point(rng, 600);
        in.maxFraction = float32(randInt<MT19937, int32>(rng, 1, 4)) * 0.5f;
        phRayCastOutput out;
        bool hit = shape->RayCast(&out, in, xfA, child);
        h.i(hit);
        // The normal and fraction are hashed only on a hit, so an output left unset on a miss
        // never enters the digest.
        if (hit) {
          h.v(out.normal);
          h.f(out.fraction);
        }
        phAABB aabb;
        shape->ComputeAABB(&aabb, xfA, child);
        h.v(aabb.lowerBound);
        h.v(aabb.upperBound);
        phRayCastOutput boxOut;
        // The same ray is cast against the child's box, so shape and box ray casts are both
        // covered under identical input.
        hit = aabb.RayCast(&boxOut, in);
        h.i(hit);
        if (hit) {
          h.v(boxOut.normal);
          h.f(boxOut.fraction);
        }
        // The point test uses the ray's end point in A's pose.
        h.i(shape->TestPoint(xfA, in.p2));
      } break;
      case 8: {
        // The sensor overlap test between any two shape children.
        const phShape* a = shapes[randInt<MT19937, int32>(rng, 0, 4)];
        const phShape* b = shapes[randInt<MT19937, int32>(rng, 0, 4)];
        int32 childA = randInt<MT19937, int32>(rng, 0, a->GetChildCount() - 1);
        int32 childB = randInt<MT19937, int32>(rng, 0, b->GetChildCount() - 1);
        // Children are drawn from each shape's own child count, so both the chain's edges and
        // single-child shapes are reached.
        h.i(phTestOverlap(a, childA, b, childB, xfA, xfB));
      } break;
    }
  }
  // The broad phase continues from the state the trials left behind, so any change in the trials
  // also changes its sequence.
  broadphase(rng, h);
  return h.hex();
}

}  // namespace physics_sweep
