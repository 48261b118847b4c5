#pragma once
// A seeded sweep of shape pairs and poses through every collider, the
// distance and the time of impact, hashed bit for bit. Shared by the
// "physics-collide" digest suite and its golden-value test; the caller
// provides the engine's memory hooks.
#include <cstring>
#include <string>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phDistance.h"
#include "Physics/Collision/phTimeOfImpact.h"
#include "core/random.h"
#include "core/sha1.h"

namespace physics_sweep {

struct Hasher {
  Sha1 sha;
  Hasher() { sha.init(); }
  void f(float32 v) { sha.update(&v, sizeof(v)); }
  void i(int32 v) { sha.update(&v, sizeof(v)); }
  void u(uint32 v) { sha.update(&v, sizeof(v)); }
  void v(const phVec2& p) {
    f(p.x);
    f(p.y);
  }
  std::string hex() {
    uint8_t d[20];
    sha.final(d);
    return sha1_hex(d);
  }
};

inline float32 coord(MT19937& rng, int32 range) { return float32(randInt<MT19937, int32>(rng, -range, range)) / 1000.0f; }

inline phTransform pose(MT19937& rng) {
  phTransform xf;
  xf.Set(phVec2(coord(rng, 1500), coord(rng, 1500)), coord(rng, 3142));
  return xf;
}

inline phSweep motion(MT19937& rng) {
  phSweep s;
  s.localCenter.Set(coord(rng, 200), coord(rng, 200));
  s.c0.Set(coord(rng, 3000), coord(rng, 3000));
  s.c.Set(coord(rng, 3000), coord(rng, 3000));
  s.a0 = coord(rng, 20000);
  s.a = s.a0 + coord(rng, 3000);
  s.alpha0 = 0.0f;
  return s;
}

inline void hashManifold(Hasher& h, const phManifold& m, const phTransform& xfA, float32 rA, const phTransform& xfB,
                         float32 rB) {
  h.i(m.pointCount);
  if (m.pointCount == 0) return;
  h.i(int32(m.type));
  h.v(m.localNormal);
  h.v(m.localPoint);
  for (int32 k = 0; k < m.pointCount; ++k) {
    h.v(m.points[k].localPoint);
    h.u(m.points[k].id.key);
  }
  phWorldManifold wm;
  wm.Initialize(&m, xfA, rA, xfB, rB);
  h.v(wm.normal);
  for (int32 k = 0; k < m.pointCount; ++k) h.v(wm.points[k]);
}

inline std::string collide_digest() {
  MT19937 rng(20261212);
  Hasher h;

  phCircleShape circle;
  circle.m_radius = 0.3f;
  circle.m_p.Set(0.1f, -0.05f);
  phPolygonShape box;
  box.SetAsBox(0.5f, 0.4f);
  phPolygonShape hexagon;
  phVec2 hexPts[6] = {{0.6f, 0.0f}, {0.3f, 0.5f}, {-0.3f, 0.55f}, {-0.65f, 0.0f}, {-0.25f, -0.5f}, {0.35f, -0.45f}};
  hexagon.Set(hexPts, 6);
  phPolygonShape tilted;
  tilted.SetAsBox(0.2f, 0.7f, phVec2(0.1f, 0.2f), 0.3f);
  const phPolygonShape* polygons[3] = {&box, &hexagon, &tilted};
  phChainShape loop;
  phVec2 loopPts[5] = {{-1.0f, -0.5f}, {0.0f, -0.8f}, {1.0f, -0.5f}, {0.8f, 0.7f}, {-0.9f, 0.6f}};
  loop.CreateLoop(loopPts, 5);
  phEdgeShape edge;
  edge.Set(phVec2(-1.2f, 0.1f), phVec2(1.1f, -0.2f));

  for (int32 n = 0; n < 3000; ++n) {
    int32 kind = randInt<MT19937, int32>(rng, 0, 6);
    phTransform xfA = pose(rng);
    phTransform xfB = pose(rng);
    const phPolygonShape* poly = polygons[randInt<MT19937, int32>(rng, 0, 2)];
    phManifold m{};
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
        if (randInt<MT19937, int32>(rng, 0, 1)) {
          loop.GetChildEdge(&child, randInt<MT19937, int32>(rng, 0, loop.GetChildCount() - 1));
        } else {
          child = edge;
        }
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
        in.useRadii = randInt<MT19937, int32>(rng, 0, 1) == 1;
        phSimplexCache cache;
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
        if (randInt<MT19937, int32>(rng, 0, 1)) {
          in.proxyB.Set(&circle, 0);
        } else {
          in.proxyB.Set(&loop, randInt<MT19937, int32>(rng, 0, loop.GetChildCount() - 1));
        }
        in.sweepA = motion(rng);
        in.sweepB = motion(rng);
        in.tMax = 1.0f;
        phTOIOutput out;
        phTimeOfImpact(&out, &in);
        h.i(int32(out.state));
        h.f(out.t);
      } break;
    }
  }
  return h.hex();
}

}  // namespace physics_sweep
