// World stepping: island building, sleeping, time of impact, the step's
// bookkeeping and the queries.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/dynamics_scenes.h"
#include "Physics/test_alloc.h"

namespace {

using namespace scenes;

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
  ASSERT_GE(slept_at, 50) << "the stack needs half a second of rest";
  ASSERT_LT(slept_at, 300);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(boxes[i]->GetPosition().x, 0.0f, 0.01f);
    // Each polygon's skin of 0.01 lifts the boxes above it.
    EXPECT_NEAR(boxes[i]->GetPosition().y, 0.5f + 1.0f * i + 0.015f * i, 0.02f);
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
    phBody* b = body(world, ph_dynamicBody, phVec2(-3.0f, 0.3f));
    if (c.circle) {
      circle(b, 0.1f);
    } else {
      box(b, 0.1f, 0.1f);
    }
    b->SetLinearVelocity(phVec2(c.speed, 0.0f));
    world.m_continuousPhysics = c.continuous;
    for (int i = 0; i < 20; ++i) world.Step(0.01f, 10, 10);
    EXPECT_EQ(b->GetPosition().x < 0.0f, c.continuous);
  }
}

}  // namespace
