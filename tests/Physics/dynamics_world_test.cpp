// World stepping: island building, sleeping, time of impact, the step's
// bookkeeping and the queries.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/Common/phDraw.h"
#include "Physics/Dynamics/Joints/phDistanceJoint.h"
#include "Physics/Dynamics/Joints/phRopeJoint.h"
#include "Physics/dynamics_scenes.h"
#include "Physics/test_alloc.h"

namespace Physics_dynamics_world_test {

namespace {

using namespace scenes;

// Five unit boxes start exactly stacked on the ground under gravity 10; the loop takes at most 600
// steps of 0.01 and records the first step after which all five are asleep.
TEST(PhysicsWorld, StackComesToRestAndSleeps) {
  phWorld world(phVec2(0.0f, -10.0f));
  ground(world);
  std::vector<phBody*> boxes;
  for (int i = 0; i < 5; ++i) {
    phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f + 1.0f * i));
    box(b, 0.5f, 0.5f);
    boxes.push_back(b);
  }
  int slept_at = -1;
  for (int i = 0; i < 600 && slept_at < 0; ++i) {
    world.Step(0.01f, 10, 10);
    bool all_asleep = true;
    for (phBody* b : boxes) all_asleep = all_asleep && !b->IsAwake();
    if (all_asleep) slept_at = i;
  }
  // 50 steps of 0.01 make the half second the message names; the upper bound of 300 catches a
  // stack that keeps jittering and never settles.
  ASSERT_GE(slept_at, 50) << "the stack needs half a second of rest";
  ASSERT_LT(slept_at, 300);
  // Worked target for the top box, i = 4: 0.5 + 4 + 0.015 * 4 = 4.56, allowed to miss by 0.02.
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(boxes[i]->GetPosition().x, 0.0f, 0.01f);
    // Each polygon's skin of 0.01 lifts the boxes above it.
    EXPECT_NEAR(boxes[i]->GetPosition().y, 0.5f + 1.0f * i + 0.015f * i, 0.02f);
    // Exact zero rather than near: once asleep the velocities are expected to be cleared, not
    // merely small.
    EXPECT_EQ(boxes[i]->GetLinearVelocity(), phVec2(0.0f, 0.0f));
  }
  // A sleeping island is not touched by further steps.
  phVec2 before = boxes[4]->GetPosition();
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(boxes[4]->GetPosition(), before);
}

}  // namespace

namespace {

using namespace scenes;

// A small fast body thrown at a thin static edge stops on it instead of
// passing through in one step; it would move 2 per step without the
// time-of-impact phase.
TEST(PhysicsWorld, FastBodyDoesNotTunnelThroughThinEdge) {
  // Each case picks the shape, the speed along +x and whether the world runs its continuous phase;
  // the expected side of the edge is the continuous flag itself.
  struct Case {
    const char* name;
    bool circle;
    float32 speed;
    bool continuous;
  } cases[] = {{"circle", true, 200.0f, true},
               {"box", false, 200.0f, true},
               {"slow circle", true, 50.0f, true},
               {"control: without time of impact it tunnels", true, 200.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phWorld world(phVec2(0.0f, 0.0f));
    phBody* wall = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
    edge(wall, phVec2(0.0f, -5.0f), phVec2(0.0f, 5.0f));
    // From x = -3 at 200 per second and 0.01 per step the body goes -3, -1, 1, jumping over the
    // zero-thickness edge at x = 0 unless time of impact stops it; the slow case moves 0.5 per
    // step.
    phBody* b = body(world, ph_dynamicBody, phVec2(-3.0f, 0.3f));
    if (c.circle) {
      circle(b, 0.1f);
    } else {
      box(b, 0.1f, 0.1f);
    }
    b->SetLinearVelocity(phVec2(c.speed, 0.0f));
    world.m_continuousPhysics = c.continuous;
    for (int i = 0; i < 20; ++i) world.Step(0.01f, 10, 10);
    // x < 0 means the body stayed on its starting side; the control case expects it on the far
    // side after 20 steps.
    EXPECT_EQ(b->GetPosition().x < 0.0f, c.continuous);
  }
}

}  // namespace

namespace {

using namespace scenes;

// A Step with dt 0 must move nothing and leave m_inv_dt0 at 0, yet still run the collision pass,
// so the box resting on the ground already has its one touching contact.
TEST(PhysicsWorld, ZeroStepOnlyUpdatesContacts) {
  phWorld world(phVec2(0.0f, -10.0f));
  ground(world);
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(b, 0.5f, 0.5f);
  EXPECT_EQ(world.m_inv_dt0, 0.0f);
  world.Step(0.0f, 10, 10);
  EXPECT_EQ(world.m_inv_dt0, 0.0f);
  EXPECT_EQ(b->GetPosition(), phVec2(0.0f, 0.5f));
  EXPECT_EQ(b->GetLinearVelocity(), phVec2(0.0f, 0.0f));
  ASSERT_EQ(world.GetContactCount(), 1);
  EXPECT_TRUE(world.GetContactList()->IsTouching());
  // After a real step of 0.01, m_inv_dt0 holds 1 / 0.01 = 100.
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(world.m_inv_dt0, 100.0f);
  // The world must be unlocked on return so bodies and fixtures can be changed between steps.
  EXPECT_FALSE(world.IsLocked());
}

// A fixture created between steps is paired before the contacts update, so
// it reports touching in the very next step.
TEST(PhysicsWorld, NewFixtureTouchesInTheNextStep) {
  // The box lies exactly on the ground, so ground against box is the only pair that can begin.
  struct Begins : phContactListener {
    int n = 0;
    void BeginContact(phContact*) override { ++n; }
  } begins;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetContactListener(&begins);
  ground(world);
  phBody* b = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  // This first step runs while the body has no fixture, so no contact can exist yet.
  world.Step(0.01f, 10, 10);
  box(b, 0.5f, 0.5f);
  // The test relies on this flag making the next Step pair the new fixture before contacts update,
  // which yields exactly one BeginContact.
  EXPECT_EQ(world.m_flags & phWorld::e_newFixture, phWorld::e_newFixture);
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(begins.n, 1);
}

// Two non-bullet dynamic bodies are left to the discrete solver; a bullet
// gets time-of-impact handling against dynamic bodies too.
TEST(PhysicsWorld, OnlyBulletsGetTimeOfImpactAgainstDynamicBodies) {
  // The plate is dynamic and dense (half extents 0.05 by 5, density 1000), so the shot, moving 2
  // per step, is the only fast body and only bullet handling can stop it.
  for (bool bullet : {false, true}) {
    SCOPED_TRACE(bullet ? "bullet" : "not a bullet");
    phWorld world(phVec2(0.0f, 0.0f));
    phBody* plate = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
    box(plate, 0.05f, 5.0f, 1000.0f);
    phBodyDef bd;
    bd.type = ph_dynamicBody;
    bd.position = phVec2(-3.0f, 0.3f);
    bd.linearVelocity = phVec2(200.0f, 0.0f);
    bd.bullet = bullet;
    phBody* shot = world.CreateBody(&bd);
    circle(shot, 0.1f);
    for (int i = 0; i < 10; ++i) world.Step(0.01f, 10, 10);
    // Comparing with the plate's current x rather than 0 allows for the plate being shoved by the
    // hit.
    EXPECT_EQ(shot->GetPosition().x < plate->GetPosition().x, bullet);
  }
}

TEST(PhysicsWorld, RayCastReportsHitsInTreeOrderAndObeysTheCallback) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* near = body(world, ph_staticBody, phVec2(2.0f, 0.0f));
  box(near, 0.5f, 0.5f);
  phBody* far = body(world, ph_staticBody, phVec2(6.0f, 0.0f));
  box(far, 0.5f, 0.5f);

  struct Closest : phRayCastCallback {
    phFixture* hit = nullptr;
    phVec2 point;
    int reports = 0;
    float32 answer = -2.0f;  // -2: return the fraction given
    float32 ReportFixture(phFixture* f, const phVec2& p, const phVec2&, float32 fraction) override {
      ++reports;
      hit = f;
      point = p;
      // Returning the fraction clips the ray at this hit, so later fixtures beyond it are not
      // reported.
      return answer == -2.0f ? fraction : answer;
    }
  };
  Closest closest;
  world.RayCast(&closest, phVec2(0.0f, 0.0f), phVec2(10.0f, 0.0f));
  ASSERT_NE(closest.hit, nullptr);
  // The near box spans x 1.5 to 2.5 on a ray from 0 to 10, a hit fraction of 0.15 against the far
  // box's 0.55, so clipping leaves the near box as the last report.
  EXPECT_EQ(closest.hit->GetBody(), near);
  EXPECT_NEAR(closest.point.x, 1.5f, 1e-5f);  // the box face (rays ignore the skin)

  Closest stop;
  stop.answer = 0.0f;
  world.RayCast(&stop, phVec2(0.0f, 0.0f), phVec2(10.0f, 0.0f));
  // Returning 0 ends the cast after the first report, whichever box the tree visits first.
  EXPECT_EQ(stop.reports, 1);

  Closest all;
  all.answer = -1.0f;  // ignore: keep the whole segment
  world.RayCast(&all, phVec2(0.0f, 0.0f), phVec2(10.0f, 0.0f));
  // With -1 neither hit shortens the ray, so both boxes are reported.
  EXPECT_EQ(all.reports, 2);

  Closest miss;
  // A ray at y = 3 passes above both boxes, whose tops are at 0.5.
  world.RayCast(&miss, phVec2(0.0f, 3.0f), phVec2(10.0f, 3.0f));
  EXPECT_EQ(miss.reports, 0);
}

TEST(PhysicsWorld, QueryAABBVisitsOverlappingFixtures) {
  phWorld world(phVec2(0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) box(body(world, ph_staticBody, phVec2(2.0f * i, 0.0f)), 0.5f, 0.5f);
  struct Count : phQueryCallback {
    int n = 0;
    int limit = 100;
    // Returning false once n reaches limit stops the query, so limit 1 yields exactly one report
    // however many fixtures overlap.
    bool ReportFixture(phFixture*) override { return ++n < limit; }
  };
  Count count;
  // Boxes sit at x = 0, 2, 4, 6, 8 with half width 0.5; the query from -0.2 to 4.2 overlaps the
  // first three and misses the fourth, whose left side is at 5.5.
  world.QueryAABB(&count, phAABB{phVec2(-0.2f, -0.2f), phVec2(4.2f, 0.2f)});
  EXPECT_EQ(count.n, 3);
  Count first;
  first.limit = 1;
  world.QueryAABB(&first, phAABB{phVec2(-10.0f, -10.0f), phVec2(10.0f, 10.0f)});
  EXPECT_EQ(first.n, 1);
}

// The world's destructor frees everything at once and calls no listener.
TEST(PhysicsWorld, DestroyingTheWorldFreesEverythingQuietly) {
  // One object serves as both listeners, so any call made during destruction lands in the same
  // counter.
  struct Loud : phContactListener, phDestructionListener {
    int calls = 0;
    void EndContact(phContact*) override { ++calls; }
    void SayGoodbye(phJoint*) override { ++calls; }
    void SayGoodbye(phFixture*) override { ++calls; }
  } loud;
  // The live block count taken before the scope must match the count after it, showing the world's
  // destructor returned every block it took.
  int32 live = test_live_blocks();
  {
    phWorld world(phVec2(0.0f, -10.0f));
    world.SetContactListener(&loud);
    world.SetDestructionListener(&loud);
    phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
    loop(g, {phVec2(-10, 0), phVec2(10, 0), phVec2(10, 10), phVec2(-10, 10)});
    phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
    box(a, 0.5f, 0.5f);
    phBody* b = body(world, ph_dynamicBody, phVec2(1.0f, 0.5f));
    circle(b, 0.5f);
    phDistanceJointDef jd;
    jd.Initialize(a, b, a->GetWorldCenter(), b->GetWorldCenter());
    world.CreateJoint(&jd);
    for (int i = 0; i < 10; ++i) world.Step(0.01f, 10, 10);
    // A contact must exist when the world dies, otherwise zero EndContact calls would prove
    // nothing.
    ASSERT_GT(world.GetContactCount(), 0);
  }
  EXPECT_EQ(loud.calls, 0);
  EXPECT_EQ(test_live_blocks(), live);
}

// DestroyBody takes the body's joints, contacts and fixtures with it and
// tells the destruction listener about the joints and fixtures.
TEST(PhysicsWorld, DestroyBodyTakesItsJointsContactsAndFixtures) {
  struct Goodbyes : phDestructionListener {
    int joints = 0, fixtures = 0;
    void SayGoodbye(phJoint*) override { ++joints; }
    void SayGoodbye(phFixture*) override { ++fixtures; }
  } bye;
  phWorld world(phVec2(0.0f, -10.0f));
  world.SetDestructionListener(&bye);
  ground(world);
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.5f));
  box(a, 0.5f, 0.5f);
  // a carries two fixtures, box and circle, so destroying it must report two fixture goodbyes
  // besides the rope's one joint goodbye.
  circle(a, 0.2f);
  phBody* b = body(world, ph_dynamicBody, phVec2(3.0f, 0.5f));
  box(b, 0.5f, 0.5f);
  phRopeJointDef rd;
  rd.bodyA = a;
  rd.bodyB = b;
  rd.maxLength = 4.0f;
  world.CreateJoint(&rd);
  // One step creates the contacts of a and b with the ground before a is destroyed.
  world.Step(0.01f, 10, 10);
  world.DestroyBody(a);
  EXPECT_EQ(bye.joints, 1);
  EXPECT_EQ(bye.fixtures, 2);
  EXPECT_EQ(world.GetJointCount(), 0);
  EXPECT_EQ(b->GetJointList(), nullptr);
  EXPECT_EQ(world.GetContactCount(), 1);  // b with the ground
  // A further step must run with a's joint, contacts and fixtures gone.
  world.Step(0.01f, 10, 10);
}

}  // namespace

namespace {

using namespace scenes;

// The debug draw gets one call per shape (a chain one per edge), joint
// segments, and boxes and centres by its flags.
TEST(PhysicsWorld, DebugDrawFollowsItsFlags) {
  struct Counter : phDraw {
    int polygons = 0, solidPolygons = 0, circles = 0, segments = 0, transforms = 0;
    void DrawPolygon(const phVec2*, int32, const phColor&) override { ++polygons; }
    void DrawSolidPolygon(const phVec2*, int32, const phColor&) override { ++solidPolygons; }
    void DrawCircle(const phVec2&, float32, const phColor&) override { ++circles; }
    void DrawSolidCircle(const phVec2&, float32, const phVec2&, const phColor&) override { ++circles; }
    void DrawSegment(const phVec2&, const phVec2&, const phColor&) override { ++segments; }
    void DrawTransform(const phTransform&) override { ++transforms; }
  } draw;
  phWorld world(phVec2(0.0f, 0.0f));
  world.DrawDebugData();  // nothing installed: nothing happens
  world.SetDebugDraw(&draw);
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  loop(g, {phVec2(-10, 0), phVec2(10, 0), phVec2(10, 10), phVec2(-10, 10)});
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 2.0f));
  box(a, 0.5f, 0.5f);
  phBody* b = body(world, ph_dynamicBody, phVec2(2.0f, 2.0f));
  circle(b, 0.5f);
  phRopeJointDef rd;
  rd.bodyA = a;
  rd.bodyB = b;
  rd.maxLength = 3.0f;
  world.CreateJoint(&rd);

  // Shapes and joints: the four loop edges and the rope give 4 + 1 segments, the box one solid
  // polygon and the circle one circle call.
  draw.SetFlags(phDraw::e_shapeBit | phDraw::e_jointBit);
  world.DrawDebugData();
  EXPECT_EQ(draw.segments, 4 + 1);
  EXPECT_EQ(draw.solidPolygons, 1);
  EXPECT_EQ(draw.circles, 1);
  // Bounding boxes are drawn per child: the loop's four edges plus the box and the circle make 6
  // polygons, and each of the three bodies draws one transform for its centre of mass.
  draw.SetFlags(phDraw::e_aabbBit | phDraw::e_centerOfMassBit);
  world.DrawDebugData();
  EXPECT_EQ(draw.polygons, 6);
  EXPECT_EQ(draw.transforms, 3);
}

}  // namespace

}  // namespace Physics_dynamics_world_test
