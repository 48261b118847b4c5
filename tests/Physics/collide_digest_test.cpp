// The collision sweep digest must stay what every build computes; a change
// here means results no longer repeat across versions.
#include <gtest/gtest.h>

#include "Physics/collide_sweep.h"
#include "Physics/test_alloc.h"

namespace Physics_collide_digest_test {

namespace {

TEST(PhysicsDigest, CollideSweepGoldenValue) {
  int32 live = test_live_blocks();
  EXPECT_EQ(physics_sweep::collide_digest(), "9e525f0be0a7d3acc7d0a05b62619231c1c0bbce");
  EXPECT_EQ(test_live_blocks(), live) << "the sweep gave back every block";
}

}  // namespace

}  // namespace Physics_collide_digest_test
