// The world digest must stay what every build computes; a change here means
// stepped worlds no longer repeat across versions (and stored paths stop
// replaying).
#include <gtest/gtest.h>

#include "Physics/dynamics_digest_scene.h"
#include "Physics/test_alloc.h"

namespace Physics_dynamics_digest_test {

namespace {

TEST(PhysicsDigest, WorldGoldenValue) {
  int32 live = test_live_blocks();
  std::vector<phVec2> positions;
  EXPECT_EQ(physics_world::world_digest(&positions), "35ceef97887c0287c87f7d621092884259dc0bb3");
  // Nothing escaped the closed arena, the fast bodies included.
  ASSERT_EQ(positions.size(), 28u);
  for (const phVec2& p : positions) {
    EXPECT_TRUE(p.IsValid());
    EXPECT_GT(p.x, -20.0f);
    EXPECT_LT(p.x, 20.0f);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, 30.0f);
  }
  EXPECT_EQ(test_live_blocks(), live) << "the world gave back every block";
}

}  // namespace

}  // namespace Physics_dynamics_digest_test
