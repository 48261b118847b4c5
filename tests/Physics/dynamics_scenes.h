/*
 * Thin builders that turn one call into a body or a body with a single fixture in a phWorld, so
 * each dynamics test can state its scene briefly. Every shape helper fills a local shape and a
 * phFixtureDef and hands both to the body's CreateFixture, returning the fixture made. ground
 * chains body and edge into a static floor, and count_contacts walks the world's contact list
 * after the tests have stepped.
 */
#pragma once
// Small builders of bodies and fixtures for the engine's dynamics tests.
#include <vector>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"

namespace scenes {

// Every phBodyDef field not set here keeps the definition's default, so velocities, damping and
// flags start as the definition initialises them.
inline phBody* body(phWorld& world, phBodyType type, phVec2 pos, float32 angle = 0.0f) {
  phBodyDef bd;
  bd.type = type;
  bd.position = pos;
  bd.angle = angle;
  return world.CreateBody(&bd);
}

// v1 and v2 are given in the body's own coordinates, so the edge moves with its body; no density
// is set, as edges here only serve static ground and walls.
inline phFixture* edge(phBody* b, phVec2 v1, phVec2 v2, float32 friction = 0.2f) {
  phEdgeShape shape;
  shape.Set(v1, v2);
  phFixtureDef fd;
  fd.shape = &shape;
  fd.friction = friction;
  return b->CreateFixture(&fd);
}

// hx and hy are half extents: box(b, 0.5f, 0.5f) makes a 1 by 1 square centred on the body origin.
inline phFixture* box(phBody* b, float32 hx, float32 hy, float32 density = 1.0f, float32 friction = 0.2f,
                      float32 restitution = 0.0f) {
  phPolygonShape shape;
  shape.SetAsBox(hx, hy);
  phFixtureDef fd;
  fd.shape = &shape;
  fd.density = density;
  fd.friction = friction;
  fd.restitution = restitution;
  return b->CreateFixture(&fd);
}

// Only the radius is set, so the circle keeps the shape's default centre; density feeds the body's
// mass as in box.
inline phFixture* circle(phBody* b, float32 radius, float32 density = 1.0f, float32 friction = 0.2f,
                         float32 restitution = 0.0f) {
  phCircleShape shape;
  shape.m_radius = radius;
  phFixtureDef fd;
  fd.shape = &shape;
  fd.density = density;
  fd.friction = friction;
  fd.restitution = restitution;
  return b->CreateFixture(&fd);
}

// CreateLoop closes the chain back to its first vertex, so four corners give four edges.
inline phFixture* loop(phBody* b, const std::vector<phVec2>& vertices) {
  phChainShape shape;
  shape.CreateLoop(vertices.data(), (int32)vertices.size());
  phFixtureDef fd;
  fd.shape = &shape;
  return b->CreateFixture(&fd);
}

// A static ground: an edge from (-half, 0) to (half, 0).
inline phBody* ground(phWorld& world, float32 half = 40.0f) {
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  edge(g, phVec2(-half, 0.0f), phVec2(half, 0.0f));
  return g;
}

// With touching_only false every contact in the list counts, touching or not.
inline int count_contacts(phWorld& world, bool touching_only) {
  int n = 0;
  for (phContact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!touching_only || c->IsTouching()) ++n;
  }
  return n;
}

}  // namespace scenes
