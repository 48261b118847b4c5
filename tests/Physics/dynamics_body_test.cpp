// Bodies and fixtures: mass data, per-body gravity, list order, activity,
// type changes and proxies.
#include <gtest/gtest.h>

#include "Physics/dynamics_scenes.h"
#include "Physics/test_alloc.h"

namespace Physics_dynamics_body_test {

namespace {

using namespace scenes;

// Each new body and each new fixture becomes the head of its list, so b comes before a and f2
// before f1. Destroying the head (f2, then b) leaves the older entry as the new head, and the
// counts drop by one.
TEST(PhysicsBody, ListsKeepTheNewestFirst) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  phBody* b = body(world, ph_dynamicBody, phVec2(5.0f, 0.0f));
  EXPECT_EQ(world.GetBodyList(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(world.GetBodyCount(), 2);

  phFixture* f1 = box(a, 0.5f, 0.5f, 0.0f);
  phFixture* f2 = circle(a, 0.5f, 0.0f);
  EXPECT_EQ(a->GetFixtureList(), f2);
  EXPECT_EQ(f2->GetNext(), f1);
  EXPECT_EQ(a->m_fixtureCount, 2);

  a->DestroyFixture(f2);
  EXPECT_EQ(a->GetFixtureList(), f1);
  world.DestroyBody(b);
  EXPECT_EQ(world.GetBodyList(), a);
  EXPECT_EQ(world.GetBodyCount(), 1);
}

// A dynamic body whose fixtures all have zero density gets unit mass and unit inverse mass but
// zero inertia. With an inverse inertia of 0, torques and angular impulses have no effect on it.
TEST(PhysicsBody, FixturesWithoutDensityLeaveMassOneAndNoInertia) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* b = body(world, ph_dynamicBody, phVec2(1.0f, 2.0f));
  box(b, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(b->m_mass, 1.0f);
  EXPECT_EQ(b->m_invMass, 1.0f);
  EXPECT_EQ(b->m_I, 0.0f);
  EXPECT_EQ(b->m_invI, 0.0f);

  // With density the mass comes from the shapes.
  box(b, 1.0f, 1.0f, 2.0f);
  // The zero-density box adds nothing. The box with half-extents 1 has area 2 × 2 = 4, so at
  // density 2 it gives 8.
  EXPECT_FLOAT_EQ(b->m_mass, 8.0f);
  EXPECT_GT(b->m_invI, 0.0f);

  // Static bodies keep zero mass and zero inverse mass whatever the density of their fixtures.
  phBody* s = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  box(s, 1.0f, 1.0f, 5.0f);
  EXPECT_EQ(s->m_mass, 0.0f);
  EXPECT_EQ(s->m_invMass, 0.0f);
}

TEST(PhysicsBody, SetMassDataRules) {
  // Each row gives the body set-up, the mass data passed in, and the exact mass, inverse mass,
  // inertia and inverse inertia expected back.
  struct Case {
    const char* name;
    phBodyType type;
    bool fixedRotation;
    phMassData data;
    float32 mass, invMass, I, invI;
  } cases[] = {
      {"plain", ph_dynamicBody, false, {2.0f, phVec2(0.0f, 0.0f), 0.1f}, 2.0f, 0.5f, 0.1f, 1.0f / 0.1f},
      {"zero mass", ph_dynamicBody, false, {0.0f, phVec2(0.0f, 0.0f), 0.5f}, 1.0f, 1.0f, 0.5f, 2.0f},
      {"negative mass", ph_dynamicBody, false, {-3.0f, phVec2(0.0f, 0.0f), 0.5f}, 1.0f, 1.0f, 0.5f, 2.0f},
      {"no inertia", ph_dynamicBody, false, {2.0f, phVec2(0.0f, 0.0f), 0.0f}, 2.0f, 0.5f, 0.0f, 0.0f},
      {"negative inertia", ph_dynamicBody, false, {2.0f, phVec2(0.0f, 0.0f), -1.0f}, 2.0f, 0.5f, 0.0f, 0.0f},
      {"fixed rotation", ph_dynamicBody, true, {2.0f, phVec2(0.0f, 0.0f), 0.1f}, 2.0f, 0.5f, 0.0f, 0.0f},
      {"inertia moves to the centre", ph_dynamicBody, false, {2.0f, phVec2(0.5f, 0.0f), 1.0f}, 2.0f, 0.5f,
       1.0f - 2.0f * 0.25f, 1.0f / (1.0f - 2.0f * 0.25f)},
      {"static ignores it", ph_staticBody, false, {2.0f, phVec2(0.0f, 0.0f), 0.1f}, 0.0f, 0.0f, 0.0f, 0.0f},
      {"kinematic ignores it", ph_kinematicBody, false, {2.0f, phVec2(0.0f, 0.0f), 0.1f}, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  // A fresh world per case keeps the bodies of earlier cases out of the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phWorld world(phVec2(0.0f, 0.0f));
    phBodyDef bd;
    bd.type = c.type;
    bd.fixedRotation = c.fixedRotation;
    phBody* b = world.CreateBody(&bd);
    b->SetMassData(&c.data);
    EXPECT_EQ(b->m_mass, c.mass);
    EXPECT_EQ(b->m_invMass, c.invMass);
    // The inertia is given about the body origin and is moved to the centre by subtracting m ×
    // |c|², so 1 − 2 × 0.5² = 0.5 and invI = 2.
    EXPECT_EQ(b->m_I, c.I);
    EXPECT_EQ(b->m_invI, c.invI);
  }
}

// Changing the mass centre keeps the origin's velocity. The centre's velocity becomes the old one
// plus ω × (new centre − old centre).
TEST(PhysicsBody, MovingTheCentreOfASpinningBodyKeepsTheOriginVelocity) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBodyDef bd;
  bd.type = ph_dynamicBody;
  bd.position = phVec2(1.0f, 1.0f);
  bd.linearVelocity = phVec2(3.0f, 0.0f);
  bd.angularVelocity = 2.0f;
  phBody* b = world.CreateBody(&bd);

  // A centre of (0, 0) leaves everything as it was.
  phMassData md = {2.0f, phVec2(0.0f, 0.0f), 1.0f};
  b->SetMassData(&md);
  EXPECT_EQ(b->GetLinearVelocity(), phVec2(3.0f, 0.0f));
  // With a local centre of (0, 0), the world centre is the body position itself.
  EXPECT_EQ(b->GetWorldCenter(), phVec2(1.0f, 1.0f));

  // Shifted by (0, 0.5): the centre moves on by w x shift = (-1, 0).
  md.center = phVec2(0.0f, 0.5f);
  b->SetMassData(&md);
  EXPECT_EQ(b->GetWorldCenter(), phVec2(1.0f, 1.5f));
  // The velocity changes from 3 to 3 + (−2 × 0.5) = 2 in x, the cross product of ω = 2 with the
  // shift (0, 0.5).
  EXPECT_EQ(b->GetLinearVelocity(), phVec2(2.0f, 0.0f));
}

// The island adds the scaled world gravity to the body's own gravity before
// the force term, then multiplies by h.
TEST(PhysicsBody, EachBodyFallsAlongItsOwnGravity) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBodyDef bd;
  bd.type = ph_dynamicBody;
  bd.gravity = phVec2(0.0f, -5.0f);
  phBody* down = world.CreateBody(&bd);
  // bd is reused, so the second body keeps the dynamic type and differs only in gravity and
  // position.
  bd.gravity = phVec2(5.0f, 0.0f);
  bd.position = phVec2(10.0f, 0.0f);
  phBody* right = world.CreateBody(&bd);
  phMassData md = {2.0f, phVec2(0.0f, 0.0f), 0.5f};
  down->SetMassData(&md);
  right->SetMassData(&md);

  world.Step(0.01f, 10, 10);
  // In single precision, 0.01f × −5 comes out as −0.049999997 rather than −0.05, and the test
  // compares exactly.
  EXPECT_EQ(down->GetLinearVelocity().y, -0.049999997f);
  EXPECT_EQ(down->GetLinearVelocity().x, 0.0f);
  EXPECT_EQ(right->GetLinearVelocity().x, 0.049999997f);
  EXPECT_EQ(right->GetLinearVelocity().y, 0.0f);

  // World gravity joins with the gravity scale, force with the inverse mass.
  phWorld world2(phVec2(0.0f, -10.0f));
  // bd still carries the dynamic type and the gravity changes made above; only the gravity, scale
  // and position are set again.
  bd.gravity = phVec2(0.0f, -5.0f);
  bd.gravityScale = 0.5f;
  bd.position = phVec2(0.0f, 0.0f);
  phBody* both = world2.CreateBody(&bd);
  both->SetMassData(&md);
  both->ApplyForce(phVec2(0.0f, 4.0f), both->GetWorldCenter(), true);
  world2.Step(0.01f, 10, 10);
  float32 h = 0.01f;
  // Gravity gives 0.5 × −10 + −5 = −10 and the force gives invMass 0.5 × 4 = 2, so the velocity is
  // 0.01 × (−8) = −0.08.
  float32 expected = 0.0f + h * ((0.5f * -10.0f + -5.0f) + 0.5f * 4.0f);
  EXPECT_EQ(both->GetLinearVelocity().y, expected);
  // Forces are cleared after every step.
  EXPECT_EQ(both->m_force, phVec2(0.0f, 0.0f));
}

// One step of 0.01 with unit mass and unit inertia. Each case isolates damping, the per-step
// translation cap or the per-step rotation cap.
TEST(PhysicsBody, DampingAndSpeedClamps) {
  struct Case {
    const char* name;
    phVec2 velocity;
    float32 angularVelocity;
    float32 linearDamping;
    phVec2 expectVelocity;
    float32 expectAngular;
  } cases[] = {
      {"damping 100 stops the body", phVec2(3.0f, 0.0f), 0.0f, 100.0f, phVec2(0.0f, 0.0f), 0.0f},
      {"300 per second is cut to 200", phVec2(300.0f, 0.0f), 0.0f, 0.0f, phVec2(200.0f, 0.0f), 0.0f},
      {"200 radians per second is cut", phVec2(0.0f, 0.0f), 200.0f, 0.0f, phVec2(0.0f, 0.0f), 157.07964f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phWorld world(phVec2(0.0f, 0.0f));
    phBodyDef bd;
    bd.type = ph_dynamicBody;
    bd.linearVelocity = c.velocity;
    bd.angularVelocity = c.angularVelocity;
    bd.linearDamping = c.linearDamping;
    phBody* b = world.CreateBody(&bd);
    phMassData md = {1.0f, phVec2(0.0f, 0.0f), 1.0f};
    b->SetMassData(&md);
    // In the first case h × damping is 0.01 × 100 = 1, and the expected velocity is exactly zero.
    // The cap of 200 units per second allows 2 units per step. 157.07964 × 0.01 = 1.5707964, a
    // quarter turn per step.
    world.Step(0.01f, 10, 10);
    EXPECT_EQ(b->GetLinearVelocity(), c.expectVelocity);
    EXPECT_FLOAT_EQ(b->GetAngularVelocity(), c.expectAngular);
  }
}

TEST(PhysicsBody, ChainFixtureHasOneProxyPerEdge) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  // A loop of five vertices has five edges, the last one closing back to the first, and each edge
  // gets its own proxy. The world count matches because this fixture is the only one.
  phFixture* f = loop(g, {phVec2(0, 0), phVec2(4, 0), phVec2(4, 4), phVec2(0, 4), phVec2(-1, 2)});
  EXPECT_EQ(f->GetProxyCount(), 5);
  EXPECT_EQ(world.GetProxyCount(), 5);
}

// Deactivating drops the proxies and contacts (reporting the end of
// touching); reactivating brings the proxies back, and the contact is
// found after the next solve and reports touching again.
TEST(PhysicsBody, SetActiveRecreatesProxiesAndContacts) {
  struct Recorder : phContactListener {
    int begins = 0, ends = 0;
    void BeginContact(phContact*) override { ++begins; }
    void EndContact(phContact*) override { ++ends; }
  } rec;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetContactListener(&rec);
  ground(world);
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(b, 0.5f, 0.5f);
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(rec.begins, 1);

  b->SetActive(false);
  // The end of touching is reported inside SetActive itself, with no step needed.
  EXPECT_EQ(rec.ends, 1);
  EXPECT_EQ(b->GetFixtureList()->GetProxyCount(), 0);
  EXPECT_EQ(world.GetContactCount(), 0);
  // The proxy that remains belongs to the ground.
  EXPECT_EQ(world.GetProxyCount(), 1);

  // An inactive body is not solved: it does not fall.
  phVec2 p = b->GetPosition();
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(b->GetPosition(), p);

  b->SetActive(true);
  EXPECT_EQ(b->GetFixtureList()->GetProxyCount(), 1);
  // This step creates the contact again, but the touching state is only updated in the next step,
  // so begins stays at 1 until then.
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(world.GetContactCount(), 1);  // found after the solve
  EXPECT_EQ(rec.begins, 1);
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(rec.begins, 2);
}

// Setting the current type changes nothing. Making the body static zeroes its velocities and mass.
// Going back to dynamic with no fixtures gives the fallback mass of 1.
TEST(PhysicsBody, SetType) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBodyDef bd;
  bd.type = ph_dynamicBody;
  bd.linearVelocity = phVec2(1.0f, 2.0f);
  bd.angularVelocity = 3.0f;
  phBody* b = world.CreateBody(&bd);
  b->SetType(ph_dynamicBody);
  EXPECT_EQ(b->GetLinearVelocity(), phVec2(1.0f, 2.0f));
  b->SetType(ph_staticBody);
  EXPECT_EQ(b->GetLinearVelocity(), phVec2(0.0f, 0.0f));
  EXPECT_EQ(b->GetAngularVelocity(), 0.0f);
  EXPECT_EQ(b->m_mass, 0.0f);
  b->SetType(ph_dynamicBody);
  EXPECT_EQ(b->m_mass, 1.0f);
}

// A body created asleep seeds no island, but a touching awake body's island
// wakes and solves it.
TEST(PhysicsBody, SleepingBodyIsWokenByATouchingIsland) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBodyDef bd;
  bd.type = ph_dynamicBody;
  bd.awake = false;
  bd.gravity = phVec2(0.0f, -10.0f);
  bd.position = phVec2(0.0f, 0.0f);
  phBody* sleeper = world.CreateBody(&bd);
  box(sleeper, 0.5f, 0.5f);
  // Its own gravity would move it, but an asleep body is not solved, so it stays at the origin.
  world.Step(0.01f, 10, 10);
  EXPECT_FALSE(sleeper->IsAwake());
  EXPECT_EQ(sleeper->GetPosition(), phVec2(0.0f, 0.0f));

  bd.awake = true;
  bd.gravity = phVec2(0.0f, 0.0f);
  bd.position = phVec2(2.0f, 0.0f);
  bd.linearVelocity = phVec2(-3.0f, 0.0f);
  phBody* mover = world.CreateBody(&bd);
  box(mover, 0.5f, 0.5f);
  // The faces are 1 apart and the mover closes the gap at 3 per second, about 33 steps. The
  // 60-step bound leaves a margin and the loop stops as soon as the sleeper wakes.
  for (int i = 0; i < 60 && !sleeper->IsAwake(); ++i) world.Step(0.01f, 10, 10);
  EXPECT_TRUE(sleeper->IsAwake());
  // One more step so the woken body is solved and pushed left by the mover.
  world.Step(0.01f, 10, 10);
  EXPECT_LT(sleeper->GetPosition().x, 0.0f);
}

TEST(PhysicsBody, ShouldCollideNeedsADynamicBody) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* s1 = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* s2 = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* k = body(world, ph_kinematicBody, phVec2(0.0f, 0.0f));
  phBody* d = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  // A pair collides only when at least one body is dynamic: static with static and static with
  // kinematic are refused, and dynamic with kinematic is accepted.
  EXPECT_FALSE(s1->ShouldCollide(s2));
  EXPECT_FALSE(s1->ShouldCollide(k));
  EXPECT_TRUE(s1->ShouldCollide(d));
  EXPECT_TRUE(d->ShouldCollide(k));
}

}  // namespace

}  // namespace Physics_dynamics_body_test
