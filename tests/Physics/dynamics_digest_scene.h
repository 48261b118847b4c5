/*
 * Builds one fixed physics scene from a seeded random sequence, steps it, and reduces the run to a
 * SHA-1 hex string, so any change in results changes the digest. Hasher feeds the raw bytes of
 * floats and ints into one SHA-1 state. ImpulseHasher writes into that same Hasher from inside
 * each step, so contact events and body snapshots interleave in the exact order they happen.
 * world_digest draws every random value in a fixed order, builds the scene, and then, after every
 * tenth step, hashes each body's state and the contact count. It ends by hashing each joint's
 * reaction force and optionally collecting the final dynamic positions.
 */
#pragma once
// A seeded world with every shape kind, every joint kind, a vehicle-like
// pair of wheels on a spring, thrust, a collected (deactivated) body and
// fast bodies, stepped 1000 times at the simulation's step; every body's
// state and every reported impulse is hashed bit for bit. Shared by the
// "physics-world" digest suite and its golden-value test; the caller
// provides the engine's memory hooks.
#include <string>
#include <vector>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Dynamics/Joints/phDistanceJoint.h"
#include "Physics/Dynamics/Joints/phFrictionJoint.h"
#include "Physics/Dynamics/Joints/phGearJoint.h"
#include "Physics/Dynamics/Joints/phMotorJoint.h"
#include "Physics/Dynamics/Joints/phMouseJoint.h"
#include "Physics/Dynamics/Joints/phPrismaticJoint.h"
#include "Physics/Dynamics/Joints/phPulleyJoint.h"
#include "Physics/Dynamics/Joints/phRevoluteJoint.h"
#include "Physics/Dynamics/Joints/phRopeJoint.h"
#include "Physics/Dynamics/Joints/phWeldJoint.h"
#include "Physics/Dynamics/Joints/phWheelJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "core/random.h"
#include "core/sha1.h"

namespace physics_world {

struct Hasher {
  Sha1 sha;
  Hasher() { sha.init(); }
  // The float's bytes in host representation are hashed, so any bit-level difference, including
  // the sign of zero, changes the digest.
  void f(float32 v) { sha.update(&v, sizeof(v)); }
  void i(int32 v) { sha.update(&v, sizeof(v)); }
  void v(const phVec2& p) {
    f(p.x);
    f(p.y);
  }
  // Finalises the SHA-1 state, so it is called once, after all updates.
  std::string hex() {
    uint8_t d[20];
    sha.final(d);
    return sha1_hex(d);
  }
};

// Hashes the begin/end events and every solved impulse, in call order.
struct ImpulseHasher : phContactListener {
  // Must point at the shared Hasher before the world steps, since every callback writes through
  // it.
  Hasher* h = nullptr;
  void BeginContact(phContact*) override { h->i(1); }
  void EndContact(phContact*) override { h->i(2); }
  void PostSolve(phContact*, const phContactImpulse* impulse) override {
    h->i(impulse->count);
    for (int32 k = 0; k < impulse->count; ++k) {
      h->f(impulse->normalImpulses[k]);
      h->f(impulse->tangentImpulses[k]);
    }
  }
};

// Draws an integer between lo × 100 and hi × 100 and divides it by 100, so values move in steps of
// 0.01; for lo 3 and hi 25, the integer lies between 300 and 2500.
inline float32 uniform(MT19937& rng, int32 lo, int32 hi) {
  return float32(randInt<MT19937, int32>(rng, lo * 100, hi * 100)) / 100.0f;
}

inline phBody* make_body(phWorld& world, phBodyType type, phVec2 pos, float32 angle, phVec2 gravity,
                         bool bullet = false) {
  phBodyDef bd;
  bd.type = type;
  bd.position = pos;
  bd.angle = angle;
  bd.gravity = gravity;
  bd.bullet = bullet;
  return world.CreateBody(&bd);
}

// Density, friction, restitution and the sensor flag are copied into a fixture definition and
// handed to the body.
inline phFixture* attach(phBody* b, const phShape* shape, float32 density, float32 friction, float32 restitution,
                         bool sensor = false) {
  phFixtureDef fd;
  fd.shape = shape;
  fd.density = density;
  fd.friction = friction;
  fd.restitution = restitution;
  fd.isSensor = sensor;
  return b->CreateFixture(&fd);
}

// With `positions`, also returns the final positions of the dynamic bodies.
inline std::string world_digest(std::vector<phVec2>* positions = nullptr) {
  Hasher h;
  ImpulseHasher listener;
  listener.h = &h;
  // A fixed seed makes every draw, and so the whole scene and its digest, repeat from run to run.
  MT19937 rng(20261212u);
  const phVec2 down(0.0f, -5.0f);

  // World gravity is zero, and each dynamic body falls by the per-body gravity `down`.
  phWorld world(phVec2(0.0f, 0.0f));
  world.SetContactListener(&listener);

  // Static geometry: a closed chain around the arena with a bumpy floor, a
  // thin edge wall, a static polygon.
  phBody* ground = make_body(world, ph_staticBody, phVec2(0.0f, 0.0f), 0.0f, phVec2(0.0f, 0.0f));
  {
    std::vector<phVec2> outline;
    // 21 floor points from x = −20 to 20, 2 apart, each at a random height between 0 and 1. The
    // two top corners follow, and the loop closes back to the first point.
    for (int32 k = 0; k <= 20; ++k) outline.push_back(phVec2(-20.0f + 2.0f * k, uniform(rng, 0, 1)));
    outline.push_back(phVec2(20.0f, 30.0f));
    outline.push_back(phVec2(-20.0f, 30.0f));
    phChainShape chain;
    chain.CreateLoop(outline.data(), (int32)outline.size());
    attach(ground, &chain, 0.0f, 0.6f, 0.0f);

    phEdgeShape wall;
    wall.Set(phVec2(12.0f, 2.0f), phVec2(12.0f, 12.0f));
    attach(ground, &wall, 0.0f, 0.2f, 0.0f);

    phPolygonShape shelf;
    shelf.SetAsBox(3.0f, 0.25f, phVec2(-8.0f, 8.0f), 0.2f);
    attach(ground, &shelf, 0.0f, 0.4f, 0.0f);

    // A sensor over the middle of the arena.
    phCircleShape zone;
    zone.m_p = phVec2(0.0f, 5.0f);
    zone.m_radius = 2.0f;
    attach(ground, &zone, 0.0f, 0.2f, 0.0f, true);
  }

  // Loose bodies: boxes, random convex polygons and circles.
  std::vector<phBody*> loose;
  for (int32 k = 0; k < 24; ++k) {
    // One draw per statement: argument order is up to the compiler.
    float32 x = uniform(rng, -17, 10);
    float32 y = uniform(rng, 3, 25);
    float32 angle = uniform(rng, -3, 3);
    phBody* b = make_body(world, ph_dynamicBody, phVec2(x, y), angle, down);
    // Picks one of three shape kinds per body, consuming one more draw.
    int32 kind = randInt<MT19937, int32>(rng, 0, 2);
    if (kind == 0) {
      phPolygonShape s;
      float32 hx = uniform(rng, 1, 8) / 10.0f;
      float32 hy = uniform(rng, 1, 8) / 10.0f;
      s.SetAsBox(hx, hy);
      attach(b, &s, 1.0f, 0.3f, 0.1f);
    } else if (kind == 1) {
      phVec2 points[6];
      for (phVec2& p : points) {
        p.x = uniform(rng, -7, 7) / 10.0f;
        p.y = uniform(rng, -7, 7) / 10.0f;
      }
      phPolygonShape s;
      // Six random points may not form a valid polygon. The fallback box still gives the body a
      // shape, and the draws used stay the same either way.
      if (!s.TrySet(points, 6)) s.SetAsBox(0.5f, 0.3f);
      attach(b, &s, 2.0f, 0.5f, 0.0f);
    } else {
      phCircleShape s;
      s.m_radius = uniform(rng, 2, 6) / 10.0f;
      attach(b, &s, 1.0f, 0.8f, 0.5f);
    }
    // Joints below refer to these bodies by index in creation order.
    loose.push_back(b);
  }

  // The vehicle: two wheels with their own mass data on an undamped 2 Hz
  // spring, as the simulation builds it.
  phBody* front = make_body(world, ph_dynamicBody, phVec2(-10.0f, 3.0f), 0.0f, down);
  phBody* back = make_body(world, ph_dynamicBody, phVec2(-11.0f, 3.0f), 0.0f, down);
  for (phBody* w : {front, back}) {
    phCircleShape s;
    s.m_radius = 0.25f;
    attach(w, &s, 1.0f, 1.0f, 0.5f);
    // Set after attaching the fixture, so it replaces the mass computed from density.
    phMassData md = {2.0f, phVec2(0.0f, 0.0f), 0.1f};
    w->SetMassData(&md);
    w->SetLinearVelocity(phVec2(2.0f, 0.0f));
  }
  {
    phDistanceJointDef spring;
    // The spring's rest length is the current distance between the wheel centres, 1.
    spring.Initialize(front, back, front->GetWorldCenter(), back->GetWorldCenter());
    spring.frequencyHz = 2.0f;
    spring.dampingRatio = 0.0f;
    spring.collideConnected = true;
    world.CreateJoint(&spring);
  }

  // Joints of every kind between loose bodies and the ground.
  {
    phRevoluteJointDef pin;
    pin.Initialize(loose[0], loose[1], 0.5f * (loose[0]->GetPosition() + loose[1]->GetPosition()));
    pin.collideConnected = true;
    world.CreateJoint(&pin);

    phRevoluteJointDef hinge;
    hinge.Initialize(ground, loose[2], loose[2]->GetPosition() + phVec2(0.5f, 0.0f));
    hinge.enableLimit = true;
    hinge.lowerAngle = -0.7f;
    hinge.upperAngle = 0.9f;
    hinge.enableMotor = true;
    hinge.motorSpeed = 1.0f;
    hinge.maxMotorTorque = 5.0f;
    phJoint* hingeJoint = world.CreateJoint(&hinge);

    phRopeJointDef rope;
    rope.bodyA = ground;
    rope.bodyB = loose[3];
    rope.localAnchorA = phVec2(0.0f, 28.0f);
    rope.localAnchorB = phVec2(0.0f, 0.0f);
    // The ground sits at the origin with no rotation, so its local anchor is also a world point.
    // The rope starts at full length.
    rope.maxLength = (loose[3]->GetPosition() - rope.localAnchorA).Length();
    rope.collideConnected = true;
    world.CreateJoint(&rope);

    phDistanceJointDef rod;
    rod.Initialize(loose[4], loose[5], loose[4]->GetPosition(), loose[5]->GetPosition());
    rod.collideConnected = true;
    world.CreateJoint(&rod);

    phPrismaticJointDef slider;
    slider.Initialize(ground, loose[6], loose[6]->GetPosition(), phVec2(1.0f, 1.0f));
    slider.enableLimit = true;
    slider.lowerTranslation = -2.0f;
    slider.upperTranslation = 1.0f;
    slider.enableMotor = true;
    slider.maxMotorForce = 10.0f;
    slider.motorSpeed = -0.5f;
    phJoint* sliderJoint = world.CreateJoint(&slider);

    phGearJointDef gear;
    gear.bodyA = loose[2];
    gear.bodyB = loose[6];
    // Couples the hinge and the slider that were kept above, on loose[2] and loose[6].
    gear.joint1 = hingeJoint;
    gear.joint2 = sliderJoint;
    gear.ratio = 0.5f;
    world.CreateJoint(&gear);

    phPulleyJointDef pulley;
    // Ground anchors near the top of the arena at y = 29, with ratio 1.5.
    pulley.Initialize(loose[7], loose[8], phVec2(-3.0f, 29.0f), phVec2(3.0f, 29.0f), loose[7]->GetWorldCenter(),
                      loose[8]->GetWorldCenter(), 1.5f);
    world.CreateJoint(&pulley);

    phWheelJointDef wheel;
    wheel.Initialize(loose[9], loose[10], loose[10]->GetPosition(), phVec2(0.0f, 1.0f));
    wheel.enableMotor = true;
    wheel.maxMotorTorque = 2.0f;
    wheel.motorSpeed = 4.0f;
    world.CreateJoint(&wheel);

    phWeldJointDef weld;
    weld.Initialize(loose[11], loose[12], loose[11]->GetPosition());
    world.CreateJoint(&weld);

    phWeldJointDef softWeld;
    softWeld.Initialize(loose[13], loose[14], loose[14]->GetPosition());
    softWeld.frequencyHz = 3.0f;
    softWeld.dampingRatio = 0.3f;
    world.CreateJoint(&softWeld);

    phFrictionJointDef friction;
    friction.Initialize(ground, loose[15], loose[15]->GetWorldCenter());
    friction.maxForce = 3.0f;
    friction.maxTorque = 1.0f;
    friction.collideConnected = true;  // it rests on the floor
    world.CreateJoint(&friction);

    phMotorJointDef motor;
    motor.Initialize(ground, loose[16]);
    // Adds (1, 2) to the offset Initialize computed, so the motor pulls the body away from where
    // it starts.
    motor.linearOffset = motor.linearOffset + phVec2(1.0f, 2.0f);
    motor.maxForce = 50.0f;
    motor.maxTorque = 5.0f;
    world.CreateJoint(&motor);

    phMouseJointDef mouse;
    mouse.bodyA = ground;
    mouse.bodyB = loose[17];
    mouse.target = loose[17]->GetWorldCenter() + phVec2(2.0f, 1.0f);
    mouse.maxForce = 40.0f;
    world.CreateJoint(&mouse);
  }

  // Fast bodies: a bullet and a plain fast box against the thin wall.
  phBody* bullet = make_body(world, ph_dynamicBody, phVec2(5.0f, 6.0f), 0.0f, down, true);
  {
    phCircleShape s;
    s.m_radius = 0.1f;
    attach(bullet, &s, 5.0f, 0.2f, 0.3f);
    // At 150 units per second the bullet covers 1.5 per step, reaching the thin wall at x = 12 in
    // about five steps.
    bullet->SetLinearVelocity(phVec2(150.0f, 3.0f));
  }
  phBody* fast = make_body(world, ph_dynamicBody, phVec2(5.0f, 9.0f), 0.3f, down);
  {
    phPolygonShape s;
    s.SetAsBox(0.1f, 0.1f);
    attach(fast, &s, 1.0f, 0.2f, 0.0f);
    // The fast box is not a bullet, so it crosses the same wall without the bullet flag.
    fast->SetLinearVelocity(phVec2(120.0f, -10.0f));
  }

  for (int32 step = 0; step < 1000; ++step) {
    // Thrust on the wheels, switched by the seeded sequence.
    int32 control = randInt<MT19937, int32>(rng, 0, 8);
    // control % 3 − 1 and control / 3 % 3 − 1 each give −1, 0 or 1. For control 5, this is (1, 0),
    // a thrust of (12, 0).
    phVec2 thrust(float32(control % 3 - 1) * 12.0f, float32(control / 3 % 3 - 1) * 12.0f);
    front->ApplyForce(thrust, front->GetWorldCenter(), true);
    back->ApplyForce(thrust, back->GetWorldCenter(), true);

    // A collected body leaves the world's collisions.
    if (step == 300) loose[20]->SetActive(false);
    if (step == 500) bullet->SetLinearVelocity(phVec2(-150.0f, 20.0f));

    world.Step(0.01f, 10, 10);

    // Snapshots at steps 9, 19, … 999, 100 in all.
    if (step % 10 == 9 || step == 999) {
      // The body list's order is fixed by creation order, so the hashed sequence is too.
      for (phBody* b = world.GetBodyList(); b; b = b->GetNext()) {
        h.v(b->GetPosition());
        h.f(b->GetAngle());
        h.v(b->GetLinearVelocity());
        h.f(b->GetAngularVelocity());
        h.i(b->IsAwake() ? 1 : 0);
      }
      h.i(world.GetContactCount());
    }
  }
  // 100 is the inverse of the 0.01 step.
  for (phJoint* j = world.GetJointList(); j; j = j->GetNext()) h.v(j->GetReactionForce(100.0f));
  if (positions) {
    for (phBody* b = world.GetBodyList(); b; b = b->GetNext()) {
      // Only dynamic bodies are collected, in body-list order.
      if (b->GetType() == ph_dynamicBody) positions->push_back(b->GetPosition());
    }
  }
  // Finalises the digest after every event and snapshot has been fed in.
  return h.hex();
}

}  // namespace physics_world
