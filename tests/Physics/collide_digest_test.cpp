// The collision sweep digest must stay what every build computes; a change
// here means results no longer repeat across versions.
#include <gtest/gtest.h>

#include "Physics/collide_sweep.h"

namespace {

TEST(PhysicsDigest, CollideSweepGoldenValue) {
  EXPECT_EQ(physics_sweep::collide_digest(), "6aa2042d7f810709889c0cacb084eb23e1d3f6a8");
}

}  // namespace
