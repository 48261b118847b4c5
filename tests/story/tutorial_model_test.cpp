/*
 * Checks the tutorial camera arithmetic: fitting a zone box into the screen above a caption,
 * blending two views by a weight, turning held keys into a control number and a time rate, and
 * mapping world points into view units through a view's centre, scale and flip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "story/tutorial_model.h"

namespace story_tutorial_model_test {

namespace {

TEST(TutorialModel, ZoneFitsAboveTheCaptionAtMostATenthOfAViewUnitPerWorldUnit) {
  const double aspect = 4.0 / 3.0;
  // Small zone: 0.1 view units per world unit, centred at (1 + top) / 2.
  const TutorialView small = fit_zone_view(Box2d(Vector2d(-20, -15), Vector2d(20, 15)), -0.5, aspect);
  EXPECT_DOUBLE_EQ(small.scale, 10.0);
  EXPECT_DOUBLE_EQ(small.center.x, 0.0);
  // (1 + top) / 2 = 0.25 view units, at 0.1 view units per world unit, is 2.5 world units, so the
  // centre sits that far below the box's middle.
  EXPECT_DOUBLE_EQ(small.center.y, -(1 - 0.5) * 0.5 / 0.1);
  // Tall zone: limited by the height left above the caption.
  const TutorialView tall = fit_zone_view(Box2d(Vector2d(-15, -40), Vector2d(15, 40)), -0.5, aspect);
  EXPECT_DOUBLE_EQ(tall.scale, 60.5 / 1.5);
  // Wide zone: limited by the width.
  const TutorialView wide = fit_zone_view(Box2d(Vector2d(-60, -12), Vector2d(60, 12)), -0.5, aspect);
  EXPECT_DOUBLE_EQ(wide.scale, 100.5 / (2 * aspect));
}

TEST(TutorialModel, TransitionEasesAndTurnsTheShortWay) {
  TutorialView a, b;
  a.center = Vector2d(10, 0);
  a.scale = 20;
  a.up = Vector2d(std::cos(3.0), std::sin(3.0));
  b.up = Vector2d(std::cos(-3.0), std::sin(-3.0));
  b.flip = -1;
  // The weight favours a: 1 yields a's centre 10, and 0 yields b's centre 0.
  const TutorialView start = blend_views(a, b, 1), end = blend_views(a, b, 0),
                     mid = blend_views(a, b, 0.5);
  EXPECT_NEAR(start.center.x, 10, 1e-12);
  EXPECT_DOUBLE_EQ(end.center.x, 0);
  EXPECT_NEAR(mid.center.x, 5, 1e-12);
  EXPECT_NEAR(mid.scale, 15, 1e-12);
  EXPECT_NEAR(mid.flip, 0, 1e-12);
  // Halfway between 3 and -3 radians the short way is pi, not 0.
  EXPECT_NEAR(mid.up.x, -1, 1e-9);
}

TEST(TutorialModel, HeldKeysMakeTheControl) {
  struct Case {
    bool fore, aft, up, down, mirrored;
    int control;
  } cases[] = {
      {false, false, false, false, false, 4}, {true, false, false, false, false, 7},
      {false, true, false, false, false, 1},  {true, true, false, false, false, 4},
      {false, false, true, false, false, 5},  {false, false, true, true, false, 4},
      {false, false, true, false, true, 3},   {true, false, false, true, true, 8},
  };
  // Every row fits 4 + 3 × (fore − aft) plus (up − down), that last term negated when mirrored:
  // fore with down mirrored gives 4 + 3 + 1 = 8.
  for (const Case& c : cases)
    EXPECT_EQ(control_from_keys(c.fore, c.aft, c.up, c.down, c.mirrored), c.control);
}

TEST(TutorialModel, TimeKeys) {
  double mul, dir;
  time_from_keys(true, true, true, true, mul, dir);
  EXPECT_EQ(mul, 0.5);
  EXPECT_EQ(dir, -1);
  time_from_keys(false, true, false, true, mul, dir);
  EXPECT_EQ(mul, 0.25);
  EXPECT_EQ(dir, 1);
  time_from_keys(false, false, false, false, mul, dir);
  EXPECT_EQ(mul, 1);
  EXPECT_EQ(dir, 0);
}

TEST(TutorialModel, WorldPointsAsViewUnits) {
  TutorialView v;
  v.center = Vector2d(5, 5);
  v.scale = 10;
  // (15 − 5) / 10 = 1 and (0 − 5) / 10 = −0.5; a flip of −1 negates only x.
  EXPECT_EQ(to_view_units(v, Vector2d(15, 0)), Vector2f(1.0f, -0.5f));
  v.flip = -1;
  EXPECT_EQ(to_view_units(v, Vector2d(15, 0)), Vector2f(-1.0f, -0.5f));
}

}  // namespace

}  // namespace story_tutorial_model_test
