#include "tools/box_shot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/config.h"
#include "team_parts.h"
#include "tools/viewer_model.h"
#include "tools_gl_fixture.h"
#include "util/Basis/Basis.h"

namespace tools_gl_box_shot_test {

namespace {

class BoxShotTest : public ToolsGLTest {
 protected:
  void SetUp() override {
    ToolsGLTest::SetUp();
    // Every test's chain starts afresh, which the first test's opening three people rely on.
    spiral_state() = SpiralState();
  }
  void TearDown() override {
    // The layers hold a pointer to a shot on the test's stack, so they are emptied before it is
    // gone.
    Basis::layers.clear();
    ToolsGLTest::TearDown();
  }
  TeamParts parts;
};

TEST_F(BoxShotTest, ThreePeopleComeFirstThenEachVehicleIsFollowedBySevenToTwentyPeople) {
  std::deque<SpiralObject> objects;
  std::unique_ptr<SpiralObject> pending;
  double distance = 0.56;  // exactly one person and its gap: not yet
  update_spiral(objects, distance, pending);
  EXPECT_TRUE(objects.empty());
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->extent, 0.5);

  // Emit a long chain without placing it on the curve (which drops the old).
  std::vector<double> extents;
  for (int i = 0; i < 80; ++i) {
    // The 1e-9 puts d just past the pending extent plus SpiralGap; the 0.56 case above shows
    // equality emits nothing. So each call emits exactly one figure.
    double d = pending->extent + SpiralGap + 1e-9;
    std::deque<SpiralObject> one;
    update_spiral(one, d, pending);
    ASSERT_EQ(one.size(), 1u);
    extents.push_back(one.front().extent);
  }
  ASSERT_EQ(extents[0], 0.5);
  EXPECT_EQ(extents[1], 0.5);
  EXPECT_EQ(extents[2], 0.5);
  EXPECT_EQ(extents[3], 2.85);
  // vehicles starts at 1 for the vehicle at index 3, and people counts figures since the last
  // vehicle; people after the final vehicle are never checked.
  int people = 0, vehicles = 1;
  for (size_t i = 4; i < extents.size(); ++i) {
    if (extents[i] == 0.5) {
      ++people;
      continue;
    }
    EXPECT_EQ(extents[i], 2.85);
    EXPECT_GE(people, 7);
    EXPECT_LE(people, 20);
    people = 0;
    ++vehicles;
  }
  EXPECT_GE(vehicles, 2);
}

TEST_F(BoxShotTest, FiguresAreLevelAndExactlyTheirExtentWideAndStandOnTheCurve) {
  std::deque<SpiralObject> objects;
  std::unique_ptr<SpiralObject> pending;
  double distance = 8.0;
  update_spiral(objects, distance, pending);
  ASSERT_FALSE(objects.empty());
  // Distance is spent until the pending figure no longer fits, so what is left is short of its
  // extent plus the gap.
  EXPECT_LT(distance, pending->extent + SpiralGap + 1e-12);
  for (const SpiralObject& o : objects) {
    const SpriteBox ref = o.sprite.ref->get_box(o.extent == 0.5 ? "body" : "car");
    // The box's lower corners land on the x axis, extent apart.
    const Vector2d lo(ref.pos.x - ref.up.x, ref.pos.y - ref.up.y);
    const Vector2d r = o.xform * Vector2d(lo.x + ref.right.x, lo.y + ref.right.y);
    const Vector2d l = o.xform * Vector2d(lo.x - ref.right.x, lo.y - ref.right.y);
    EXPECT_NEAR(r.x - l.x, o.extent, 1e-9);
    EXPECT_NEAR(r.y, 0.0, 1e-9);
    EXPECT_NEAR(l.y, 0.0, 1e-9);
    EXPECT_GT(std::hypot(o.rot.x, o.rot.y), 0.02);
  }
  // The newest figure is nearest the centre.
  EXPECT_LT(std::hypot(objects.front().pos.x, objects.front().pos.y),
            std::hypot(objects.back().pos.x, objects.back().pos.y));
}

TEST_F(BoxShotTest, ConstructionRunsTwentySecondsAndFiguresPastTheEndAreDropped) {
  BoxShot shot({});
  EXPECT_FALSE(shot.spiral_1.empty());
  EXPECT_FALSE(shot.spiral_2.empty());
  const size_t before = shot.spiral_1.size();
  // 600 steps of 0.1 s come to a minute of updates.
  for (int i = 0; i < 600; ++i) shot.update(0.1f);
  // A minute on, the chain holds no more than the curve can carry.
  EXPECT_LT(shot.spiral_1.size(), before + 60);
  for (const SpiralObject& o : shot.spiral_1) EXPECT_LE(std::fabs(o.pos.y), 1.3);
}

TEST_F(BoxShotTest, DrawsFiguresOnWhiteAndQuitsOnTheQuitKey) {
  BoxShot shot({});
  Basis::layers.push_back({&shot, false});
  shot.draw();
  // Pixel rows count from the bottom of the 64 x 48 window, so (63, 0) is the lower right.
  EXPECT_RGB(pixel(63, 0), 255, 255, 255, 1);  // the lower right corner stays white
  int dark = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) dark += pixel(x, y)[0] < 128;
  EXPECT_GT(dark, 0);
  shot.handle_event(key(SDLK_SPACE, SDL_SCANCODE_SPACE));
  EXPECT_FALSE(Basis::layers.back().quit);
  shot.handle_event(key(SDLK_ESCAPE, SDL_Scancode(int(key_quit))));
  EXPECT_TRUE(Basis::layers.back().quit);
}

}  // namespace

}  // namespace tools_gl_box_shot_test
