// Contacts and the contact manager: material mixing, filtering, the kinds
// chosen for each pair, and the order of the listener's calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Physics/dynamics_scenes.h"
#include "Physics/test_alloc.h"

namespace Physics_dynamics_contact_test {

namespace {

using namespace scenes;

// Records the listener's calls as "begin", "end", "pre", "post".
struct CallLog : phContactListener {
  // One entry per callback, in the order the world makes them.
  std::vector<std::string> calls;
  bool disable_in_presolve = false;
  void BeginContact(phContact*) override { calls.push_back("begin"); }
  void EndContact(phContact*) override { calls.push_back("end"); }
  void PreSolve(phContact* c, const phManifold*) override {
    calls.push_back("pre");
    // Disabling from inside pre-solve keeps this contact out of the current solve.
    if (disable_in_presolve) c->SetEnabled(false);
  }
  void PostSolve(phContact*, const phContactImpulse*) override { calls.push_back("post"); }
  int count(const std::string& what) const {
    int n = 0;
    // The comparison is a bool, so each match adds 1.
    for (const auto& c : calls) n += c == what;
    return n;
  }
};

TEST(PhysicsContact, MaterialMixing) {
  struct Case {
    float32 frictionA, frictionB, restitutionA, restitutionB;
    float32 friction, restitution;
  } cases[] = {
      {0.2f, 1.0f, 0.5f, 0.9f, 0.4472136f, 0.9f},
      {1.0f, 1.0f, 0.9f, 0.5f, 1.0f, 0.9f},
      {0.0f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    phWorld world(phVec2(0.0f, 0.0f));
    phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
    // Centres 0.5 apart with half-width 0.5 overlap, so the first step creates exactly one
    // contact.
    phBody* b = body(world, ph_dynamicBody, phVec2(0.5f, 0.0f));
    box(a, 0.5f, 0.5f, 1.0f, c.frictionA, c.restitutionA);
    box(b, 0.5f, 0.5f, 1.0f, c.frictionB, c.restitutionB);
    world.Step(0.01f, 10, 10);
    ASSERT_EQ(world.GetContactCount(), 1);
    EXPECT_EQ(world.GetContactList()->GetFriction(), c.friction);
    EXPECT_EQ(world.GetContactList()->GetRestitution(), c.restitution);
  }
}

// The initialisers read {category, mask, group}. A shared group decides alone: positive always
// collides, negative never. Otherwise each category must hit the other's mask, e.g. 2 & 0xFFFB ≠ 0
// collides, while 4 & 0xFFFB = 0 and 2 & 0xFFFD = 0 do not.
TEST(PhysicsContact, DefaultFilter) {
  struct Case {
    const char* name;
    phFilter a, b;
    bool collide;
  } cases[] = {
      {"category 2 against mask without 4", {2, 0xFFFF, 0}, {1, 0xFFFB, 0}, true},
      {"category 4 against mask without 4", {4, 0xFFFF, 0}, {1, 0xFFFB, 0}, false},
      {"shared positive group always", {2, 0x0000, 3}, {4, 0x0000, 3}, true},
      {"shared negative group never", {1, 0xFFFF, -3}, {1, 0xFFFF, -3}, false},
      {"different groups fall back to masks", {1, 0xFFFF, 3}, {1, 0xFFFF, -3}, true},
      {"different groups, masks refuse", {2, 0xFFFF, 3}, {1, 0xFFFD, -3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phWorld world(phVec2(0.0f, 0.0f));
    phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
    phBody* b = body(world, ph_dynamicBody, phVec2(0.5f, 0.0f));
    box(a, 0.5f, 0.5f)->SetFilterData(c.a);
    box(b, 0.5f, 0.5f)->SetFilterData(c.b);
    // The filter is checked directly and then through a step, so the contact manager must reach
    // the same answer.
    EXPECT_EQ(ph_defaultFilter.ShouldCollide(a->GetFixtureList(), b->GetFixtureList()), c.collide);
    world.Step(0.01f, 10, 10);
    EXPECT_EQ(world.GetContactCount(), c.collide ? 1 : 0);
  }
}

TEST(PhysicsContact, RefilteringDestroysARefusedContact) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  phBody* b = body(world, ph_dynamicBody, phVec2(0.5f, 0.0f));
  box(a, 0.5f, 0.5f);
  phFixture* fb = box(b, 0.5f, 0.5f);
  world.Step(0.01f, 10, 10);
  ASSERT_EQ(world.GetContactCount(), 1);
  phFilter refuse;
  // Both fixtures get the same negative group, which refuses the pair whatever the masks say.
  refuse.groupIndex = -1;
  a->GetFixtureList()->SetFilterData(refuse);
  fb->SetFilterData(refuse);
  // The existing contact is destroyed at the next step once the new filter refuses the pair.
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(world.GetContactCount(), 0);
}

// The kind is chosen by shape types; fixture A is the shape named first.
TEST(PhysicsContact, CircleMeetingPolygonGivesPolygonAsFixtureA) {
  // The circle is created first, but the contact still puts the polygon in A, so the order of the
  // kind's shapes wins over creation order.
  phWorld world(phVec2(0.0f, 0.0f));
  // The circle's proxy is created first.
  phBody* c = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  phFixture* fc = circle(c, 0.5f);
  phBody* p = body(world, ph_dynamicBody, phVec2(0.8f, 0.0f));
  phFixture* fp = box(p, 0.5f, 0.5f);
  world.Step(0.01f, 10, 10);
  ASSERT_EQ(world.GetContactCount(), 1);
  phContact* contact = world.GetContactList();
  EXPECT_EQ(contact->GetFixtureA(), fp);
  EXPECT_EQ(contact->GetFixtureB(), fc);
  EXPECT_EQ(contact->GetChildIndexA(), 0);
}

TEST(PhysicsContact, ChainContactsKeepTheEdgeIndex) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  // Edge 0 runs from (−10, 0) to (10, 0), the floor under the circle.
  loop(g, {phVec2(-10, 0), phVec2(10, 0), phVec2(10, 10), phVec2(-10, 10)});
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.3f));
  circle(b, 0.25f);
  world.Step(0.01f, 10, 10);
  ASSERT_EQ(world.GetContactCount(), 1);
  phContact* contact = world.GetContactList();
  EXPECT_EQ(contact->GetFixtureA()->GetType(), phShape::e_chain);
  EXPECT_EQ(contact->GetChildIndexA(), 0);
  for (int i = 0; i < 20; ++i) world.Step(0.01f, 10, 10);
  EXPECT_TRUE(world.GetContactList()->IsTouching());
  // The circle's centre comes to rest about one radius above the floor edge.
  EXPECT_NEAR(b->GetPosition().y, 0.25f + 0.01f, 0.01f);
}

// Both fixtures share body a, so no contact is created between them.
TEST(PhysicsContact, FixturesOfOneBodyNeverCollide) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  box(a, 0.5f, 0.5f);
  circle(a, 0.5f);
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(PhysicsContact, OverlappingBoxesWithoutTouchingMakeNoCalls) {
  CallLog log;
  phWorld world(phVec2(0.0f, 0.0f));
  world.SetContactListener(&log);
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  // The faces are 1.1 − 1.0 = 0.1 apart. The contact exists only because the enlarged broad-phase
  // bounds overlap, and with no manifold points nothing is reported.
  phBody* b = body(world, ph_dynamicBody, phVec2(1.1f, 0.0f));  // fat boxes overlap
  box(a, 0.5f, 0.5f);
  box(b, 0.5f, 0.5f);
  world.Step(0.01f, 10, 10);
  world.Step(0.01f, 10, 10);
  ASSERT_EQ(world.GetContactCount(), 1);
  EXPECT_FALSE(world.GetContactList()->IsTouching());
  EXPECT_EQ(world.GetContactList()->GetManifold()->pointCount, 0);
  EXPECT_TRUE(log.calls.empty());
}

// Begin comes before pre-solve in the update where touching starts; the
// island reports afterwards; destroying a touching contact ends it.
TEST(PhysicsContact, ListenerOrder) {
  CallLog log;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetContactListener(&log);
  ground(world);
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(b, 0.5f, 0.5f);
  // On the first step the box already touches, so begin and pre-solve come from the contact update
  // and post-solve from the island.
  world.Step(0.01f, 10, 10);
  ASSERT_GE(log.calls.size(), 3u);
  EXPECT_EQ(log.calls[0], "begin");
  EXPECT_EQ(log.calls[1], "pre");
  EXPECT_EQ(log.calls[2], "post");
  world.Step(0.01f, 10, 10);
  // Continued touching does not report a second begin.
  EXPECT_EQ(log.count("begin"), 1);
  log.calls.clear();
  world.DestroyBody(b);
  // Destroying a body with a touching contact reports exactly one end and nothing else.
  EXPECT_EQ(log.calls, std::vector<std::string>{"end"});
}

TEST(PhysicsContact, SensorReportsBeginAndEndButNeverPreSolve) {
  CallLog log;
  phWorld world(phVec2(0.0f, 0.0f));
  world.SetContactListener(&log);
  phBody* s = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  box(s, 1.0f, 1.0f)->SetSensor(true);
  phBodyDef bd;
  bd.type = ph_dynamicBody;
  bd.position = phVec2(-3.0f, 0.0f);
  bd.linearVelocity = phVec2(10.0f, 0.0f);
  phBody* b = world.CreateBody(&bd);
  circle(b, 0.25f);
  // At 10 units per second over 100 steps, the ball covers about 10 units from x = −3, crossing
  // the sensor box between −1 and 1 once.
  for (int i = 0; i < 100; ++i) world.Step(0.01f, 10, 10);
  EXPECT_EQ(log.count("begin"), 1);
  EXPECT_EQ(log.count("end"), 1);
  // Sensor contacts report touching but are never solved, so neither pre-solve nor post-solve is
  // called.
  EXPECT_EQ(log.count("pre"), 0);
  EXPECT_EQ(log.count("post"), 0);
  EXPECT_GT(b->GetPosition().x, 3.0f);  // passed straight through
}

// A contact disabled in pre-solve stays out of the step's solve and is
// enabled again by the next update.
TEST(PhysicsContact, DisabledContactIsNotSolvedForThatStep) {
  CallLog log;
  log.disable_in_presolve = true;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetContactListener(&log);
  ground(world);
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(b, 0.5f, 0.5f);
  // Every contact is disabled in pre-solve, so none is solved and gravity carries the box through
  // the ground.
  for (int i = 0; i < 50; ++i) world.Step(0.01f, 10, 10);
  EXPECT_EQ(log.count("post"), 0);
  EXPECT_LT(b->GetPosition().y, 0.0f);  // fell through the ground

  log.disable_in_presolve = false;
  phWorld world2(phVec2(0.0f, -10.0f));
  world2.SetContactListener(&log);
  ground(world2);
  phBody* b2 = body(world2, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(b2, 0.5f, 0.5f);
  log.disable_in_presolve = true;
  world2.Step(0.01f, 10, 10);
  // The flag was set for this step only, so the contact ends the step disabled.
  EXPECT_FALSE(world2.GetContactList()->IsEnabled());
  log.disable_in_presolve = false;
  world2.Step(0.01f, 10, 10);
  // The next update enables the contact again before pre-solve, and with the flag now off it stays
  // enabled.
  EXPECT_TRUE(world2.GetContactList()->IsEnabled());
}

TEST(PhysicsContact, RestingContactBetweenSleepingAndStaticBodyIsLeftAlone) {
  CallLog log;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetContactListener(&log);
  ground(world);
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(b, 0.5f, 0.5f);
  // Steps until the box falls asleep, at most 200 steps.
  for (int i = 0; i < 200 && b->IsAwake(); ++i) world.Step(0.01f, 10, 10);
  ASSERT_FALSE(b->IsAwake());
  log.calls.clear();
  world.Step(0.01f, 10, 10);
  // The only contact pairs an asleep body with a static one and is not updated or solved, so no
  // callback fires, yet it stays touching.
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(world.GetContactCount(), 1);
  EXPECT_TRUE(world.GetContactList()->IsTouching());
}

// Restitution needs an approach faster than 1: a ball landing at 10 bounces
// back at about restitution x 10, one landing slowly does not bounce.
TEST(PhysicsContact, RestitutionAboveTheVelocityThreshold) {
  struct Case {
    float32 speed;
    float32 restitution;
    float32 rebound_min, rebound_max;
  } cases[] = {{10.0f, 0.5f, 4.5f, 5.5f}, {10.0f, 0.0f, -0.01f, 0.01f}, {0.8f, 1.0f, -0.01f, 0.01f}};
  for (const Case& c : cases) {
    phWorld world(phVec2(0.0f, 0.0f));
    ground(world);
    phBodyDef bd;
    bd.type = ph_dynamicBody;
    // The start height is the radius 0.5, plus 0.01, plus the distance one step covers at this
    // speed, so the ball reaches the ground during the first step.
    bd.position = phVec2(0.0f, 0.5f + 0.01f + c.speed * 0.01f);
    bd.linearVelocity = phVec2(0.0f, -c.speed);
    phBody* b = world.CreateBody(&bd);
    circle(b, 0.5f, 1.0f, 0.0f, c.restitution);
    float32 rebound = -1.0f;
    for (int i = 0; i < 5; ++i) {
      world.Step(0.01f, 10, 10);
      // The velocity after the fifth step is kept as the rebound.
      rebound = b->GetLinearVelocity().y;
    }
    // At 10 with restitution 0.5, the rebound lies near 5. At 0.8 the approach is below the
    // threshold of 1, so even restitution 1 gives no bounce.
    EXPECT_GE(rebound, c.rebound_min) << c.speed << " " << c.restitution;
    EXPECT_LE(rebound, c.rebound_max) << c.speed << " " << c.restitution;
  }
}

}  // namespace

namespace {

using namespace scenes;

// What the island reports after each solve, with the manifold beside it.
struct Reports : phContactListener {
  // One report per post-solve call: the solved point count, the manifold's point count, the
  // impulses per solved point, and the mixed friction. Slots past count stay 0.
  struct Report {
    int32 count;
    int32 manifoldPoints;
    float32 normal[2];
    float32 tangent[2];
    float32 friction;
  };
  std::vector<Report> reports;
  void PostSolve(phContact* c, const phContactImpulse* impulse) override {
    Report r{impulse->count, c->GetManifold()->pointCount, {0, 0}, {0, 0}, c->GetFriction()};
    for (int32 k = 0; k < impulse->count; ++k) {
      r.normal[k] = impulse->normalImpulses[k];
      r.tangent[k] = impulse->tangentImpulses[k];
    }
    reports.push_back(r);
  }
};

// Two points of one contact are solved as a block when their matrix is well
// conditioned; two points almost at one place are solved as one.
TEST(PhysicsContactSolver, NearlyCoincidentPointsAreSolvedAsOne) {
  struct Case {
    const char* name;
    float32 halfWidth;
    int32 reported;
  } cases[] = {{"wide box", 0.5f, 2}, {"needle", 0.0004f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports rep;
    phWorld world(phVec2(0.0f, -10.0f));
    world.SetContactListener(&rep);
    ground(world);
    phBodyDef bd;
    bd.type = ph_dynamicBody;
    bd.position = phVec2(0.0f, 0.5f + 0.01f);
    phBody* b = world.CreateBody(&bd);
    box(b, c.halfWidth, 0.5f);
    for (int i = 0; i < 5; ++i) world.Step(0.01f, 10, 10);
    ASSERT_FALSE(rep.reports.empty());
    const Reports::Report& last = rep.reports.back();
    EXPECT_EQ(last.manifoldPoints, 2);
    EXPECT_EQ(last.count, c.reported);
    // Every solved point pushes the box away from the ground.
    for (int32 k = 0; k < last.count; ++k) EXPECT_GT(last.normal[k], 0.0f);
  }
}

// Friction is bounded by the point's normal impulse: a box pushed across
// the ground slides, its friction impulse at the Coulomb bound.
TEST(PhysicsContactSolver, FrictionNeverExceedsItsBound) {
  Reports rep;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetContactListener(&rep);
  ground(world);
  phBodyDef bd;
  bd.type = ph_dynamicBody;
  bd.position = phVec2(0.0f, 0.51f);
  bd.linearVelocity = phVec2(5.0f, 0.0f);
  phBody* b = world.CreateBody(&bd);
  // With friction 0.3 under gravity 10, the sliding box loses about 3 units per second each
  // second. From 5, it should still be moving at about 4.1 after 0.3 s.
  box(b, 0.5f, 0.5f, 1.0f, 0.3f);
  for (int i = 0; i < 30; ++i) world.Step(0.01f, 10, 10);
  ASSERT_FALSE(rep.reports.empty());
  for (const Reports::Report& r : rep.reports) {
    for (int32 k = 0; k < r.count; ++k) {
      EXPECT_GE(r.normal[k], 0.0f);
      // The 1.000001 factor allows for float rounding at the bound itself.
      EXPECT_LE(phAbs(r.tangent[k]), r.friction * r.normal[k] * 1.000001f);
    }
  }
  EXPECT_GT(b->GetLinearVelocity().x, 0.0f);
  EXPECT_LT(b->GetLinearVelocity().x, 5.0f);
}

}  // namespace

}  // namespace Physics_dynamics_contact_test
