// Joints: the factory for every kind, collide-connected filtering, and the
// behaviour of the kinds the simulation uses (pin, rope, rod, wheel spring)
// and of the others.
#include <gtest/gtest.h>

#include <cmath>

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
#include "Physics/dynamics_scenes.h"
#include "Physics/test_alloc.h"

namespace Physics_joints_kinds_test {

namespace {

using namespace scenes;

// Square dynamic body of side 2 * half, 0.5 by default, with the box helper's density 1.
phBody* dynamic_box(phWorld& world, phVec2 pos, float32 half = 0.25f) {
  phBody* b = body(world, ph_dynamicBody, pos);
  box(b, half, half);
  return b;
}

// Checks position, angle and linear velocity for non-finite values; angular velocity is not
// checked.
bool finite(const phBody* b) {
  return b->GetPosition().IsValid() && phIsValid(b->GetAngle()) && b->GetLinearVelocity().IsValid();
}

// Every kind is built from its definition by the factory, stepped, and
// destroyed through the world.
TEST(PhysicsJoints, FactoryBuildsAndDestroysEveryKind) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* a = dynamic_box(world, phVec2(0.0f, 5.0f));
  phBody* b = dynamic_box(world, phVec2(2.0f, 5.0f));
  phBody* c = dynamic_box(world, phVec2(4.0f, 5.0f));

  phRevoluteJointDef revolute;
  // Initialize takes world points and derives local anchors from the bodies' current poses, so
  // every definition is built before any step moves them.
  revolute.Initialize(g, a, phVec2(0.0f, 5.0f));
  phPrismaticJointDef prismatic;
  prismatic.Initialize(g, b, phVec2(2.0f, 5.0f), phVec2(1.0f, 0.0f));
  phDistanceJointDef distance;
  distance.Initialize(a, b, a->GetWorldCenter(), b->GetWorldCenter());
  phPulleyJointDef pulley;
  pulley.Initialize(a, c, phVec2(0.0f, 8.0f), phVec2(4.0f, 8.0f), a->GetWorldCenter(), c->GetWorldCenter(), 1.0f);
  phMouseJointDef mouse;
  mouse.bodyA = g;
  mouse.bodyB = c;
  mouse.target = c->GetWorldCenter();
  mouse.maxForce = 100.0f;
  phWheelJointDef wheel;
  wheel.Initialize(b, c, c->GetWorldCenter(), phVec2(0.0f, 1.0f));
  phWeldJointDef weld;
  weld.Initialize(a, c, phVec2(2.0f, 5.0f));
  phFrictionJointDef friction;
  friction.Initialize(g, c, c->GetWorldCenter());
  phRopeJointDef rope;
  rope.bodyA = a;
  rope.bodyB = c;
  rope.maxLength = 5.0f;
  phMotorJointDef motor;
  motor.Initialize(g, a);

  // The gear is kept out of this list because its definition needs the revolute and prismatic
  // joints to exist; it is built afterwards from joints[0] and joints[1].
  const phJointDef* defs[] = {&revolute, &prismatic, &distance, &pulley, &mouse, &wheel,
                              &weld,     &friction,  &rope,     &motor};
  std::vector<phJoint*> joints;
  for (const phJointDef* def : defs) {
    phJoint* j = world.CreateJoint(def);
    // The factory must yield the kind the definition names and keep bodyA as given.
    EXPECT_EQ(j->GetType(), def->type);
    EXPECT_EQ(j->GetBodyA(), def->bodyA);
    joints.push_back(j);
  }
  // The gear couples the revolute and the prismatic joint.
  phGearJointDef gear;
  gear.bodyA = a;
  gear.bodyB = b;
  gear.joint1 = joints[0];
  gear.joint2 = joints[1];
  gear.ratio = 2.0f;
  phJoint* gj = world.CreateJoint(&gear);
  EXPECT_EQ(gj->GetType(), e_gearJoint);
  joints.push_back(gj);
  EXPECT_EQ(world.GetJointCount(), 11);
  // The gear, created last, heads the world's joint list, so the list is expected newest first.
  EXPECT_EQ(world.GetJointList(), gj);

  for (int i = 0; i < 30; ++i) world.Step(0.01f, 10, 10);
  // After 30 steps with all eleven joints acting at once, no body may hold a NaN or infinite
  // state.
  EXPECT_TRUE(finite(a) && finite(b) && finite(c));
  for (phJoint* j : joints) {
    EXPECT_TRUE(j->GetAnchorA().IsValid());
    // 100 is passed as the inverse step, 1 / 0.01, matching the steps just taken.
    EXPECT_TRUE(j->GetReactionForce(100.0f).IsValid());
  }

  // The gear goes first: it refers to the other two.
  world.DestroyJoint(gj);
  for (phJoint* j : joints) {
    if (j != gj) world.DestroyJoint(j);
  }
  // Destroying each joint must unlink it from both bodies' joint lists as well as the world's.
  EXPECT_EQ(world.GetJointCount(), 0);
  EXPECT_EQ(a->GetJointList(), nullptr);
  EXPECT_EQ(g->GetJointList(), nullptr);
  // A step with no joints left checks that the world runs after all the removals.
  world.Step(0.01f, 10, 10);
}

// Each EXPECT_DEATH matches the text of the failed assertion: a plain phJointDef names no kind the
// factory builds, a joint needs two distinct bodies, limits need lower <= upper, and a pulley's
// ratio must be nonzero.
TEST(PhysicsJointsDeathTest, BadDefinitionsStop) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = dynamic_box(world, phVec2(0.0f, 0.0f));
  phBody* b = dynamic_box(world, phVec2(1.0f, 0.0f));
  phJointDef unknown;
  unknown.bodyA = a;
  unknown.bodyB = b;
  EXPECT_DEATH(world.CreateJoint(&unknown), "false");
  phRevoluteJointDef same;
  same.bodyA = a;
  same.bodyB = a;
  EXPECT_DEATH(world.CreateJoint(&same), "def->bodyA != def->bodyB");
  phRevoluteJointDef rd;
  rd.Initialize(a, b, phVec2(0.5f, 0.0f));
  // The cast holds because rd is a revolute definition.
  phRevoluteJoint* rj = (phRevoluteJoint*)world.CreateJoint(&rd);
  EXPECT_DEATH(rj->SetLimits(1.0f, 0.0f), "lower <= upper");
  phPulleyJointDef pd;
  pd.bodyA = a;
  pd.bodyB = b;
  pd.ratio = 0.0f;
  EXPECT_DEATH(world.CreateJoint(&pd), "def->ratio != 0.0f");
}

// With collide-connected false the joined bodies never collide; a contact
// they had before the joint goes at the next collision pass. The joint's
// other body follows the joint edges in ShouldCollide.
TEST(PhysicsJoints, CollideConnectedDecidesWhetherJoinedBodiesCollide) {
  for (bool collide : {false, true}) {
    SCOPED_TRACE(collide ? "collide connected" : "not connected");
    phWorld world(phVec2(0.0f, 0.0f));
    phBody* a = dynamic_box(world, phVec2(0.0f, 0.0f), 0.5f);
    // Half extents 0.5 at x 0 and 0.9 overlap by 0.1, so the first step yields the single contact
    // asserted next.
    phBody* b = dynamic_box(world, phVec2(0.9f, 0.0f), 0.5f);
    world.Step(0.01f, 10, 10);
    ASSERT_EQ(world.GetContactCount(), 1);
    phRopeJointDef rd;
    rd.bodyA = a;
    rd.bodyB = b;
    rd.maxLength = 3.0f;
    rd.collideConnected = collide;
    world.CreateJoint(&rd);
    // Checked from both bodies, since either one must find the joint along its joint edges.
    EXPECT_EQ(a->ShouldCollide(b), collide);
    EXPECT_EQ(b->ShouldCollide(a), collide);
    world.Step(0.01f, 10, 10);
    // The contact from before the joint survives only when collide is true; otherwise the next
    // collision pass removes it.
    EXPECT_EQ(world.GetContactCount(), collide ? 1 : 0);
  }
}

// A pin made at the midpoint of two points holds the anchors together while
// the pendulum swings; without limit or motor only the point rows act.
TEST(PhysicsJoints, PinHoldsItsAnchorTogether) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* bob = dynamic_box(world, phVec2(3.0f, 0.0f));
  phRevoluteJointDef rd;
  // The expression evaluates to the origin, three from the bob's centre, so the bob swings on a
  // radius of 3.
  rd.Initialize(g, bob, 0.5f * (phVec2(0.0f, 0.0f) + phVec2(0.0f, 0.0f)));
  rd.collideConnected = true;
  phRevoluteJoint* pin = (phRevoluteJoint*)world.CreateJoint(&rd);
  float32 lowest = 0.0f;
  for (int i = 0; i < 300; ++i) {
    world.Step(0.01f, 10, 10);
    // The anchors must stay within 0.01 of each other at every step, not just at the end.
    EXPECT_LT((pin->GetAnchorB() - pin->GetAnchorA()).Length(), 0.01f) << i;
    lowest = phMin(lowest, bob->GetPosition().y);
    EXPECT_EQ(pin->GetLimitState(), e_inactiveLimit);
  }
  EXPECT_NEAR(lowest, -3.0f, 0.05f);  // it swung through the bottom
  // At the end the bob is still 3 from the pivot, the arm length set when the pin was made.
  EXPECT_NEAR(bob->GetPosition().Length(), 3.0f, 0.01f);
}

TEST(PhysicsJoints, RevoluteLimitsAndMotor) {
  // Equal limits hold the angle.
  {
    phWorld world(phVec2(0.0f, -10.0f));
    phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
    phBody* bar = dynamic_box(world, phVec2(1.0f, 0.0f));
    phRevoluteJointDef rd;
    // With enableLimit and the definition's default angles, the expected e_equalLimits shows both
    // bounds are equal, so the bar is held horizontal against gravity.
    rd.Initialize(g, bar, phVec2(0.0f, 0.0f));
    rd.enableLimit = true;
    phRevoluteJoint* j = (phRevoluteJoint*)world.CreateJoint(&rd);
    for (int i = 0; i < 100; ++i) world.Step(0.01f, 10, 10);
    EXPECT_EQ(j->GetLimitState(), e_equalLimits);
    EXPECT_NEAR(j->GetJointAngle(), 0.0f, 0.01f);
  }
  // At the lower limit the limit impulse only pushes.
  {
    phWorld world(phVec2(0.0f, -10.0f));
    phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
    phBody* bar = dynamic_box(world, phVec2(1.0f, 0.0f));
    phRevoluteJointDef rd;
    rd.Initialize(g, bar, phVec2(0.0f, 0.0f));
    rd.enableLimit = true;
    // Gravity swings the bar, hanging to the right of the pivot, towards negative angles until it
    // rests on the -0.5 limit.
    rd.lowerAngle = -0.5f;
    rd.upperAngle = 0.5f;
    phRevoluteJoint* j = (phRevoluteJoint*)world.CreateJoint(&rd);
    for (int i = 0; i < 200; ++i) {
      world.Step(0.01f, 10, 10);
      if (j->GetLimitState() == e_atLowerLimit) {
        // z is the limit row of the accumulated impulse; at the lower limit it may be zero or
        // positive only, so the limit never pulls the bar off it.
        EXPECT_GE(j->m_impulse.z, 0.0f);
      }
    }
    EXPECT_EQ(j->GetLimitState(), e_atLowerLimit);
    // The tolerance allows the angular slop the position pass leaves plus 0.01.
    EXPECT_NEAR(j->GetJointAngle(), -0.5f, ph_angularSlop + 0.01f);
  }
  // A motor drives the relative speed, up to its torque.
  {
    phWorld world(phVec2(0.0f, 0.0f));
    phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
    phBody* wheel = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
    circle(wheel, 0.5f);
    phRevoluteJointDef rd;
    rd.Initialize(g, wheel, phVec2(0.0f, 0.0f));
    rd.enableMotor = true;
    rd.motorSpeed = 3.0f;
    rd.maxMotorTorque = 1000.0f;
    phRevoluteJoint* j = (phRevoluteJoint*)world.CreateJoint(&rd);
    // A single step suffices because the torque needed to reach 3 within 0.01 stays under the 1000
    // cap, so the velocity row sets the speed outright.
    world.Step(0.01f, 10, 10);
    EXPECT_NEAR(j->GetJointSpeed(), 3.0f, 1e-3f);
  }
}

// A rope never pushes: with slack the bodies move freely; stretched it pulls
// them back to its length.
TEST(PhysicsJoints, RopeOnlyPulls) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = dynamic_box(world, phVec2(0.0f, 0.0f));
  phBody* b = dynamic_box(world, phVec2(1.0f, 0.0f));
  phRopeJointDef rd;
  rd.bodyA = a;
  rd.bodyB = b;
  rd.localAnchorA = phVec2(0.0f, 0.0f);
  rd.localAnchorB = phVec2(0.0f, 0.0f);
  // Anchors at the centres make the rope measure centre to centre, 1 at the start against a
  // maximum of 3.
  rd.maxLength = 3.0f;
  rd.collideConnected = true;
  phRopeJoint* rope = (phRopeJoint*)world.CreateJoint(&rd);

  // Approaching: no impulse.
  b->SetLinearVelocity(phVec2(-0.5f, 0.0f));
  world.Step(0.01f, 10, 10);
  // Closing the gap leaves the rope slack, so its impulse stays 0 and b's velocity is untouched
  // exactly.
  EXPECT_EQ(rope->m_impulse, 0.0f);
  EXPECT_EQ(b->GetLinearVelocity(), phVec2(-0.5f, 0.0f));
  EXPECT_EQ(rope->GetLimitState(), e_inactiveLimit);

  // Separating slowly with slack: still nothing.
  b->SetLinearVelocity(phVec2(1.0f, 0.0f));
  // At 1 per second the gap grows 0.01 per step, nowhere near 3.
  world.Step(0.01f, 10, 10);
  EXPECT_EQ(rope->m_impulse, 0.0f);

  // Flying apart: the rope catches them at its length and never pushes.
  b->SetLinearVelocity(phVec2(20.0f, 0.0f));
  // At 20 per second the gap grows 0.2 per step and reaches 3 after about 10 steps; 3.21 allows
  // one step's travel plus 0.01 past the length.
  for (int i = 0; i < 100; ++i) {
    world.Step(0.01f, 10, 10);
    // A non-positive impulse is the pull direction here; any positive value would be the rope
    // pushing.
    EXPECT_LE(rope->m_impulse, 0.0f);
    EXPECT_LT((b->GetPosition() - a->GetPosition()).Length(), 3.0f + 0.21f) << i;
  }
  EXPECT_EQ(rope->GetMaxLength(), 3.0f);
  // A rope passes no torque, so its reaction torque is 0 at any inverse step.
  EXPECT_EQ(rope->GetReactionTorque(100.0f), 0.0f);
}

// A rod keeps its length rigidly; its position pass corrects at most 0.2
// per iteration.
TEST(PhysicsJoints, RodKeepsItsLength) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* bob = dynamic_box(world, phVec2(2.0f, 1.0f));
  phDistanceJointDef dd;
  // Anchors at the ground origin and at the bob centre (2, 1) give a length of sqrt(2 * 2 + 1 * 1)
  // = sqrt 5, about 2.236.
  dd.Initialize(g, bob, phVec2(0.0f, 0.0f), phVec2(2.0f, 1.0f));
  dd.collideConnected = true;
  phDistanceJoint* rod = (phDistanceJoint*)world.CreateJoint(&dd);
  EXPECT_FLOAT_EQ(rod->GetLength(), std::sqrt(5.0f));
  for (int i = 0; i < 300; ++i) {
    world.Step(0.01f, 10, 10);
    EXPECT_NEAR((rod->GetAnchorB() - rod->GetAnchorA()).Length(), std::sqrt(5.0f), 0.01f) << i;
  }
}

// The vehicle's wheel spring: 2 Hz, anchors at the wheel centres. With a
// damping ratio of 0 the joint adds no damping term (d = 0, so gamma is
// 1 / (h (h k))) and never corrects positions; the wheels keep swinging
// through the rest length, losing far less than a damped spring would.
struct SpringRun {
  // Times the stretch changed sign between consecutive steps.
  int crossings = 0;
  // Largest absolute stretch over the last 50 steps, i >= 150, where decay has had time to show.
  float32 last_amplitude = 0.0f;
  // The joint's m_gamma as it stands after the run.
  float32 gamma = 0.0f;
  float32 length = 0.0f;
};

// Two equal wheels with centres 1 apart are launched apart at 1 each; stretch is their centre
// distance minus the rest length 1.
SpringRun run_wheel_spring(float32 dampingRatio) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* front = body(world, ph_dynamicBody, phVec2(0.5f, 0.0f));
  phBody* back = body(world, ph_dynamicBody, phVec2(-0.5f, 0.0f));
  circle(front, 0.25f);
  circle(back, 0.25f);
  // Mass 2, centre at the body origin and rotational inertia 0.1 on each wheel, replacing the mass
  // the circles' density gave.
  phMassData md = {2.0f, phVec2(0.0f, 0.0f), 0.1f};
  front->SetMassData(&md);
  back->SetMassData(&md);
  phDistanceJointDef dd;
  dd.Initialize(front, back, front->GetWorldCenter(), back->GetWorldCenter());
  dd.frequencyHz = 2.0f;
  dd.dampingRatio = dampingRatio;
  dd.collideConnected = true;
  phDistanceJoint* spring = (phDistanceJoint*)world.CreateJoint(&dd);

  SpringRun run;
  run.length = spring->GetLength();
  front->SetLinearVelocity(phVec2(1.0f, 0.0f));
  back->SetLinearVelocity(phVec2(-1.0f, 0.0f));
  float32 previous = 0.0f;
  for (int i = 0; i < 200; ++i) {
    world.Step(0.01f, 10, 10);
    float32 stretch = (front->GetPosition() - back->GetPosition()).Length() - 1.0f;
    // Step 0 has no earlier stretch to compare with, so counting starts at i = 1.
    if (i > 0 && (stretch > 0.0f) != (previous > 0.0f)) ++run.crossings;
    if (i >= 150) run.last_amplitude = phMax(run.last_amplitude, phAbs(stretch));
    previous = stretch;
  }
  run.gamma = spring->m_gamma;
  return run;
}

TEST(PhysicsJoints, WheelSpringWithoutDampingKeepsSwinging) {
  SpringRun undamped = run_wheel_spring(0.0f);
  EXPECT_EQ(undamped.length, 1.0f);
  // Effective mass 1 along the axis (both anchors at the centres).
  float32 omega = 2.0f * ph_pi * 2.0f;
  // The reduced mass is 2 * 2 / (2 + 2) = 1; omega = 4 pi, about 12.57, gives k about 157.9, so
  // gamma = 1 / (0.01 * 1.579), about 63.3.
  float32 k = 1.0f * omega * omega;
  float32 h = 0.01f;
  EXPECT_EQ(undamped.gamma, 1.0f / (h * (0.0f + h * k)));
  EXPECT_GE(undamped.crossings, 7);  // two seconds at 2 Hz
  EXPECT_GT(undamped.last_amplitude, 0.03f);

  SpringRun damped = run_wheel_spring(0.5f);
  // Damping ratio 0.5 must bring the last amplitude below a tenth of the undamped run's.
  EXPECT_LT(damped.last_amplitude, 0.1f * undamped.last_amplitude);
}

TEST(PhysicsJoints, PrismaticKeepsTheBodyOnItsAxisWithinLimits) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* slider = dynamic_box(world, phVec2(0.0f, 0.0f));
  phPrismaticJointDef pd;
  // The axis (1, -1) slopes down to the right, so gravity slides the body along it to the upper
  // limit 2; on that line x + y stays 0.
  pd.Initialize(g, slider, phVec2(0.0f, 0.0f), phVec2(1.0f, -1.0f));
  pd.enableLimit = true;
  pd.lowerTranslation = -1.0f;
  pd.upperTranslation = 2.0f;
  phPrismaticJoint* j = (phPrismaticJoint*)world.CreateJoint(&pd);
  for (int i = 0; i < 200; ++i) world.Step(0.01f, 10, 10);
  EXPECT_NEAR(j->GetJointTranslation(), 2.0f, 0.02f);
  EXPECT_NEAR(slider->GetPosition().x + slider->GetPosition().y, 0.0f, 0.01f);
  EXPECT_NEAR(slider->GetAngle(), 0.0f, 0.01f);
  EXPECT_EQ(j->GetLimitState(), e_atUpperLimit);
}

TEST(PhysicsJoints, WeldKeepsTheRelativePose) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* arm = dynamic_box(world, phVec2(1.0f, 0.0f));
  phWeldJointDef wd;
  // The weld point lies 0.5 left of the arm's centre; the joint must hold the arm at its starting
  // pose against gravity within 0.02.
  wd.Initialize(g, arm, phVec2(0.5f, 0.0f));
  world.CreateJoint(&wd);
  for (int i = 0; i < 100; ++i) world.Step(0.01f, 10, 10);
  EXPECT_NEAR(arm->GetPosition().x, 1.0f, 0.02f);
  EXPECT_NEAR(arm->GetPosition().y, 0.0f, 0.02f);
  EXPECT_NEAR(arm->GetAngle(), 0.0f, 0.02f);
}

TEST(PhysicsJoints, PulleyKeepsItsRopeLength) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* a = dynamic_box(world, phVec2(-2.0f, 0.0f));
  phBody* b = body(world, ph_dynamicBody, phVec2(2.0f, 0.0f));
  box(b, 0.25f, 0.25f, 3.0f);  // heavier: it sinks and lifts a
  phPulleyJointDef pd;
  // Ground anchors 5 above each body give lengths 5 + 5 = 10 at ratio 1, a total the pulley keeps
  // while b, three times denser, sinks.
  pd.Initialize(a, b, phVec2(-2.0f, 5.0f), phVec2(2.0f, 5.0f), a->GetWorldCenter(), b->GetWorldCenter(), 1.0f);
  phPulleyJoint* j = (phPulleyJoint*)world.CreateJoint(&pd);
  for (int i = 0; i < 60; ++i) world.Step(0.01f, 10, 10);
  // Within 60 steps the heavier b has lifted a by more than 0.1.
  EXPECT_GT(a->GetPosition().y, 0.1f);
  EXPECT_NEAR(j->GetCurrentLengthA() + j->GetCurrentLengthB(), 10.0f, 0.01f);
}

TEST(PhysicsJoints, GearCouplesTwoRevoluteJoints) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* w1 = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  // Each wheel turns on its own revolute joint to the ground at its centre; only the gear links
  // them.
  circle(w1, 1.0f);
  phBody* w2 = body(world, ph_dynamicBody, phVec2(3.0f, 0.0f));
  circle(w2, 0.5f);
  phRevoluteJointDef r1, r2;
  r1.Initialize(g, w1, w1->GetPosition());
  r2.Initialize(g, w2, w2->GetPosition());
  phJoint* j1 = world.CreateJoint(&r1);
  phJoint* j2 = world.CreateJoint(&r2);
  phGearJointDef gd;
  gd.bodyA = w1;
  gd.bodyB = w2;
  gd.joint1 = j1;
  gd.joint2 = j2;
  gd.ratio = 2.0f;
  world.CreateJoint(&gd);
  // Only w1 is spun; the gear has to turn w2 the other way at half w1's angle, since angle2 =
  // -angle1 / 2.
  w1->SetAngularVelocity(1.0f);
  for (int i = 0; i < 50; ++i) world.Step(0.01f, 10, 10);
  // angle1 + 2 angle2 stays 0.
  EXPECT_NEAR(w1->GetAngle() + 2.0f * w2->GetAngle(), 0.0f, 1e-3f);
  // Rules out passing with nothing turned, where both angles stay 0.
  EXPECT_NE(w1->GetAngle(), 0.0f);
}

TEST(PhysicsJoints, MouseMotorAndFrictionJointsDriveTheirBodies) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* g = body(world, ph_staticBody, phVec2(0.0f, 0.0f));
  phBody* dragged = dynamic_box(world, phVec2(0.0f, 0.0f));
  phMouseJointDef md;
  md.bodyA = g;
  md.bodyB = dragged;
  md.target = phVec2(0.0f, 0.0f);
  md.maxForce = 1000.0f;
  phMouseJoint* mouse = (phMouseJoint*)world.CreateJoint(&md);
  // The target moves after creation, so the joint pulls the dragged box from the origin towards
  // (2, 1) with at most 1000 force.
  mouse->SetTarget(phVec2(2.0f, 1.0f));

  phBody* driven = dynamic_box(world, phVec2(10.0f, 0.0f));
  phMotorJointDef mo;
  mo.Initialize(g, driven);
  mo.maxForce = 1000.0f;
  mo.maxTorque = 1000.0f;
  phMotorJoint* motor = (phMotorJoint*)world.CreateJoint(&mo);
  // The offsets are taken from the ground body at the origin, so driven is held at (10, 3) and
  // turned to 0.5.
  motor->SetLinearOffset(phVec2(10.0f, 3.0f));
  motor->SetAngularOffset(0.5f);

  phBody* slowed = dynamic_box(world, phVec2(-10.0f, 0.0f));
  slowed->SetLinearVelocity(phVec2(1.0f, 0.0f));
  phFrictionJointDef fd;
  fd.Initialize(g, slowed, slowed->GetWorldCenter());
  // A force cap of 1 on a box of mass about 0.25 removes up to 4 per second of speed each second,
  // so its initial 1 per second is gone well inside the three simulated seconds.
  fd.maxForce = 1.0f;
  fd.maxTorque = 1.0f;
  world.CreateJoint(&fd);

  for (int i = 0; i < 300; ++i) world.Step(0.01f, 10, 10);
  EXPECT_NEAR(dragged->GetPosition().x, 2.0f, 0.05f);
  EXPECT_NEAR(dragged->GetPosition().y, 1.0f, 0.05f);
  EXPECT_NEAR(driven->GetPosition().x, 10.0f, 0.05f);
  EXPECT_NEAR(driven->GetPosition().y, 3.0f, 0.05f);
  EXPECT_NEAR(driven->GetAngle(), 0.5f, 0.05f);
  EXPECT_EQ(slowed->GetLinearVelocity(), phVec2(0.0f, 0.0f));
}

// Joints to an inactive body are not solved and keep their impulses.
TEST(PhysicsJoints, JointToAnInactiveBodyIsNotSolved) {
  phWorld world(phVec2(0.0f, -10.0f));
  phBody* a = dynamic_box(world, phVec2(0.0f, 0.0f));
  phBody* b = dynamic_box(world, phVec2(1.0f, 0.0f));
  phDistanceJointDef dd;
  dd.Initialize(a, b, a->GetWorldCenter(), b->GetWorldCenter());
  phDistanceJoint* j = (phDistanceJoint*)world.CreateJoint(&dd);
  // With b inactive the joint joins a body outside the simulation and must sit idle.
  b->SetActive(false);
  for (int i = 0; i < 10; ++i) world.Step(0.01f, 10, 10);
  // The impulse stays at its starting 0, b keeps its exact position, and a falls freely under
  // gravity.
  EXPECT_EQ(j->m_impulse, 0.0f);
  EXPECT_EQ(b->GetPosition(), phVec2(1.0f, 0.0f));
  EXPECT_LT(a->GetPosition().y, -0.01f);
  // The joint reports inactive because one of its bodies is.
  EXPECT_FALSE(j->IsActive());
}

}  // namespace

}  // namespace Physics_joints_kinds_test
