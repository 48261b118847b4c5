// Path styles: the path parameters and their fixes, the outlines gathered
// into packets, and when an update asks for a new computation.
#include <gtest/gtest.h>

#include "style_fixtures.h"
#include "styles/style_guts.h"

namespace styles_path_packets_test {

namespace {

using namespace style_test;

// A path style with no parameters or computation of its own, so only the shared path parameters
// and the zone-change checks of the base are tested; the using line keeps the base's zone-taking
// updated visible beside the override.
struct PlainPathGuts : PathStyleGuts {
  using PathStyleGuts::updated;
  bool updated(const ParamList&, ParamList&) override { return false; }
  std::shared_ptr<StyleGutsCompute> launch(char, const std::vector<PathsPacket>&) override {
    return nullptr;
  }
};

TEST(PathPackets, StaticsOfTheSelectedCollideOnly) {
  Zone zone;
  zone.statics = {square(0, 0, 1, 0), square(5, 0, 1, 1), square(10, 0, 1, 2), square(15, 0, 1, 1, 0),
                  square(20, 0, 1, 1, 1)};
  // Target 's' with collide 'f' keeps only statics 1 and 4; statics 0, 2 and 3 are left out.
  auto front = gather_packets(zone, false, 's', 'f');
  ASSERT_EQ(front.size(), 1u);
  // The statics packet carries 0xFFFFFFFF in place of a body index.
  EXPECT_EQ(front[0].dynamic_idx, 0xFFFFFFFFu);
  ASSERT_EQ(front[0].paths.size(), 2u);  // the polygon and the loop, not type 0
  EXPECT_EQ(front[0].paths[0], zone.statics[1].corners);
  EXPECT_EQ(front[0].paths[1], zone.statics[4].corners);
  // Target 'd' finds nothing in a zone without bodies, and an empty zone gives no packets at all.
  EXPECT_TRUE(gather_packets(zone, false, 'd', '*').empty());
  zone.statics.clear();
  EXPECT_TRUE(gather_packets(zone, false, 's', '*').empty());
}

TEST(PathPackets, BodyOutlineOfTouchingPiecesAndItsFrame) {
  Zone zone;
  DynamicItem body;
  body.shape = {square(0.5, 0.5, 0.5), square(1.5, 0.5, 0.5)};  // share the edge x = 1
  body.com = Vector2d(1.0, 0.5);
  body.pos = Vector3d(10.0, 20.0, 0.0);
  zone.dynamics.push_back(body);
  // The two squares share the edge x = 1, so their outline is one loop of six points.
  auto packets = gather_packets(zone, false, 'd', '*');
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].dynamic_idx, 0u);
  ASSERT_EQ(packets[0].paths.size(), 1u);
  const auto& loop = packets[0].paths[0];
  ASSERT_EQ(loop.size(), 6u);  // the shared edge is gone, its ends stay
  // The points are in world space: the body's position (10, 20) is added to the pieces, which are
  // offset from the centre of mass (1, 0.5).
  for (const Vector2d& p : loop) {
    EXPECT_TRUE(p.x >= 9.0 && p.x <= 11.0 && p.y >= 19.5 && p.y <= 20.5) << p.x << "," << p.y;
  }
  Matrix<double, 2, 3> expect = Matrix<double, 2, 3>::identity();
  expect.m[0][2] = -10.0;
  expect.m[1][2] = -20.0;
  // The transform subtracts the body's position, taking world points back into the body's frame.
  EXPECT_EQ(packets[0].transform, expect);

  // Pieces meeting only at a corner still give closed outlines.
  zone.dynamics[0].shape = {square(0.5, 0.5, 0.5), square(1.5, 1.5, 0.5)};
  packets = gather_packets(zone, false, 'd', '*');
  ASSERT_EQ(packets.size(), 1u);
  size_t points = 0;
  for (const auto& l : packets[0].paths) points += l.size();
  // Two squares touching only at (1, 1) give eight points in all.
  EXPECT_EQ(points, 8u);
}

TEST(PathPackets, ReverseTurnsEveryOutline) {
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  DynamicItem body;
  body.shape = {square(0, 0, 1)};
  zone.dynamics.push_back(body);
  auto fwd = gather_packets(zone, false, '*', '*');
  // With reverse set, each packet's loop, one for the statics and one for the body, has its points
  // in the opposite order.
  auto rev = gather_packets(zone, true, '*', '*');
  ASSERT_EQ(fwd.size(), 2u);
  ASSERT_EQ(rev.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    std::vector<Vector2d> back = fwd[i].paths[0];
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(rev[i].paths[0], back);
  }
}

TEST(PathPackets, UpdatesAskForWorkOnlyWhenSomethingChanged) {
  Zone zone;
  zone.statics = {square(0, 0, 1), square(5, 0, 1)};
  PlainPathGuts guts;
  ParamList in = {{"target", "x"}, {"collide", "q"}};
  ParamList out;
  auto update = [&] {
    out.clear();
    return guts.updated(&zone, in, out);
  };
  EXPECT_TRUE(update());
  // Unknown values are replaced: target "x" becomes "s" and collide "q" becomes "*", and reverse
  // is added first with "0".
  const ParamList fixed = {{"reverse", "0"}, {"target", "s"}, {"collide", "*"}};
  EXPECT_EQ(out, fixed);
  in = out;
  EXPECT_FALSE(update());
  zone.statics[0].corners[2].x += 1e-9;
  // A change of 1e-9 in one corner counts, so the zone is compared exactly.
  EXPECT_TRUE(update());
  EXPECT_FALSE(update());
  std::swap(zone.statics[0], zone.statics[1]);
  // Swapping two statics relaunches, so their order is part of the comparison.
  EXPECT_TRUE(update());
  zone.border.max.y += 1.0;
  // A change to the border alone also asks for work.
  EXPECT_TRUE(update());
  EXPECT_FALSE(update());
}

}  // namespace

}  // namespace styles_path_packets_test
