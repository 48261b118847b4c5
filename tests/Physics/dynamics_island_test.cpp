// The island solver's order of operations, seen from joints that record
// their calls: every joint is initialised once, solved once per velocity
// iteration in island order, and every joint gets each position pass even
// after another has failed; the island sleeps only when all may sleep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Physics/Dynamics/Joints/phJoint.h"
#include "Physics/Dynamics/phIsland.h"
#include "Physics/dynamics_scenes.h"
#include "Physics/test_alloc.h"

namespace Physics_dynamics_island_test {

namespace {

using namespace scenes;

struct RecordingJoint : phJoint {
  RecordingJoint(const phJointDef* def, std::vector<std::string>* log, const char* name, bool solved)
      : phJoint(def), log(log), name(name), solved(solved) {}
  phVec2 GetAnchorA() const override { return phVec2(0.0f, 0.0f); }
  phVec2 GetAnchorB() const override { return phVec2(0.0f, 0.0f); }
  phVec2 GetReactionForce(float32) const override { return phVec2(0.0f, 0.0f); }
  float32 GetReactionTorque(float32) const override { return 0.0f; }
  void InitVelocityConstraints(const phSolverData&) override { log->push_back(std::string("init ") + name); }
  void SolveVelocityConstraints(const phSolverData&) override { log->push_back(std::string("vel ") + name); }
  bool SolvePositionConstraints(const phSolverData&) override {
    log->push_back(std::string("pos ") + name);
    return solved;
  }
  std::vector<std::string>* log;
  const char* name;
  bool solved;
};

TEST(PhysicsIsland, JointsAreDrivenInIslandOrder) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  phBody* b = body(world, ph_dynamicBody, phVec2(3.0f, 0.0f));
  phJointDef def;
  def.bodyA = a;
  def.bodyB = b;

  for (bool secondSolves : {false, true}) {
    SCOPED_TRACE(secondSolves ? "both solved" : "second never solved");
    std::vector<std::string> log;
    RecordingJoint j1(&def, &log, "1", true);
    RecordingJoint j2(&def, &log, "2", secondSolves);

    phTimeStep step{0.01f, 100.0f, 1.0f, 3, 4, true};
    {
      phIsland island(2, 0, 2, &world.m_stackAllocator, nullptr);
      island.Add(a);
      island.Add(b);
      island.Add(&j1);
      island.Add(&j2);
      island.Solve(step, phVec2(0.0f, 0.0f), true);
    }
    std::vector<std::string> expected = {"init 1", "init 2", "vel 1", "vel 2", "vel 1", "vel 2", "vel 1", "vel 2"};
    // Position passes stop after the first in which everything is solved.
    int passes = secondSolves ? 1 : 4;
    for (int i = 0; i < passes; ++i) {
      expected.push_back("pos 1");
      expected.push_back("pos 2");
    }
    EXPECT_EQ(log, expected);
  }
  EXPECT_EQ(world.m_stackAllocator.m_index, 0);
}

// All bodies resting, but the position solve never meets its tolerance:
// the island stays awake. A body that may not sleep keeps the island awake
// while the others keep counting their rest.
TEST(PhysicsIsland, SleepNeedsRestEverywhereAndASolvedPosition) {
  phWorld world(phVec2(0.0f, 0.0f));
  phBody* a = body(world, ph_dynamicBody, phVec2(0.0f, 0.0f));
  phBody* b = body(world, ph_dynamicBody, phVec2(3.0f, 0.0f));
  phJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  std::vector<std::string> log;
  RecordingJoint failing(&def, &log, "f", false);
  phTimeStep step{0.01f, 100.0f, 1.0f, 1, 1, true};
  for (int i = 0; i < 100; ++i) {
    phIsland island(2, 0, 1, &world.m_stackAllocator, nullptr);
    island.Add(a);
    island.Add(b);
    island.Add(&failing);
    island.Solve(step, phVec2(0.0f, 0.0f), true);
  }
  EXPECT_TRUE(a->IsAwake());
  EXPECT_GE(a->m_sleepTime, 0.5f);

  b->SetSleepingAllowed(false);
  for (int i = 0; i < 100; ++i) {
    phIsland island(2, 0, 0, &world.m_stackAllocator, nullptr);
    island.Add(a);
    island.Add(b);
    island.Solve(step, phVec2(0.0f, 0.0f), true);
  }
  EXPECT_TRUE(a->IsAwake());
  EXPECT_EQ(b->m_sleepTime, 0.0f);
  EXPECT_GT(a->m_sleepTime, 1.0f);

  b->SetSleepingAllowed(true);
  phIsland island(2, 0, 0, &world.m_stackAllocator, nullptr);
  island.Add(a);
  island.Add(b);
  for (int i = 0; i < 60; ++i) island.Solve(step, phVec2(0.0f, 0.0f), true);
  EXPECT_FALSE(a->IsAwake());
  EXPECT_FALSE(b->IsAwake());
}

}  // namespace

}  // namespace Physics_dynamics_island_test
