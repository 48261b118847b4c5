// The geometry sweep's digest must stay what every build computes: a change
// of split order, rounding or triangulation shows here, not only as builds
// that disagree.
#include <gtest/gtest.h>

#include "geometry/geometry_sweep.h"

namespace geometry_geometry_digest_test {

namespace {

TEST(GeometryDigest, SweepGoldenValue) {
  EXPECT_EQ(geometry_sweep::digest(), "88331134f14a1c6748210a5412599e6cbf0f7d8e");
}

}  // namespace

}  // namespace geometry_geometry_digest_test
