// The level menu's maths: the zone frame, the easing of camera, turn and
// mirroring, the gem masks of paths, matching and the best path, the path
// passes by validation and the title.
#include "world/screens/level_menu_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/stderr_capture.h"
#include "world/screens/screens_fixture.h"

namespace world_screens_level_menu_model_test {

namespace {

// level_menu_frame gives the border's centre and then its longer side. The box (-4,2)-(8,6) is 12
// wide and 4 high, so the result is (2, 4, 12). The box (0,0)-(2,20) is 2 wide and 20 high, so it
// gives (1, 10, 20).
TEST(LevelMenuModel, FramesTheBorderBox) {
  Zone z;
  z.border = Box2d(Vector2d(-4, 2), Vector2d(8, 6));
  EXPECT_EQ(level_menu_frame(z), Vector3f(2.0f, 4.0f, 12.0f));
  z.border = Box2d(Vector2d(0, 0), Vector2d(2, 20));
  EXPECT_EQ(level_menu_frame(z), Vector3f(1.0f, 10.0f, 20.0f));
}

// A single ease step of half a second closes half of each coordinate's gap to the target. From
// (0,0,10) toward (4,-8,30), the camera lands at (2,-4,20).
TEST(LevelMenuModel, CameraHalvesItsDistanceInHalfASecond) {
  LevelMenuView v;
  v.camera = Vector3f(0.0f, 0.0f, 10.0f);
  v.ease(0.5f, Vector3f(4.0f, -8.0f, 30.0f), WorldState());
  EXPECT_NEAR(v.camera.c[0], 2.0f, 1e-5);
  EXPECT_NEAR(v.camera.c[1], -4.0f, 1e-5);
  EXPECT_NEAR(v.camera.c[2], 20.0f, 1e-5);
}

TEST(LevelMenuModel, TurnGoesTheShorterWayAndPointsGravityDown) {
  // Target angles by gravity direction: down stays, left turns a quarter.
  EXPECT_NEAR(level_menu_target_angle(WorldState(0, false)), 0.0f, 1e-6);
  EXPECT_NEAR(level_menu_target_angle(WorldState(2, false)), -M_PI / 2, 1e-6);
  EXPECT_NEAR(level_menu_target_angle(WorldState(6, false)), M_PI / 2, 1e-6);
  // Direction 4 is opposite direction 0, so the target may come out as pi or as -pi; only its size
  // is checked.
  EXPECT_NEAR(std::fabs(level_menu_target_angle(WorldState(4, false))), M_PI, 1e-6);

  // The turned gravity points straight down on the screen.
  for (unsigned d = 0; d < 8; ++d) {
    LevelMenuView v;
    v.angle = level_menu_target_angle(WorldState(d, false));
    // For each of the 8 directions, turning its gravity vector by that direction's own target
    // angle must give (0, -1).
    const Vector2f g = v.turn(Vector2f(DirectionVectors[d]));
    EXPECT_NEAR(g.x, 0.0f, 1e-6) << d;
    EXPECT_NEAR(g.y, -1.0f, 1e-6) << d;
  }

  // From direction 5 (angle 3/4 pi) to direction 3 (-3/4 pi) the view
  // turns a quarter through pi, not three quarters back through 0.
  LevelMenuView v;
  v.angle = level_menu_target_angle(WorldState(5, false));
  EXPECT_NEAR(v.angle, float(3 * M_PI / 4), 1e-6);
  // The short way from 3/4 pi to -3/4 pi is a quarter turn upward through pi. A 0.25 s step covers
  // half of that gap and reaches pi, which the view reports as -pi, so the angle is kept wrapped.
  v.ease(0.25f, v.camera, WorldState(3, false));
  EXPECT_NEAR(v.angle, float(-M_PI), 1e-5);
  // 200 steps of 0.05 s, ten seconds in all, settle the angle on the target within 1e-4.
  for (int i = 0; i < 200; ++i) v.ease(0.05f, v.camera, WorldState(3, false));
  EXPECT_NEAR(v.angle, float(-3 * M_PI / 4), 1e-4);
}

// flip starts at 1 and moves linearly toward -1 when mirrored, or toward 1 when not, at 15 units
// per second, clamped at the target. So 1/15 s takes it from 1 to 0 and another 1/15 s takes it to
// -1. A later 0.01 s step back toward unmirrored gives -1 + 0.15 = -0.85.
TEST(LevelMenuModel, MirroringPassesThroughZeroInTwoFifteenthsOfASecond) {
  LevelMenuView v;
  const WorldState mirrored(0, true);
  v.ease(1.0f / 15.0f, v.camera, mirrored);
  EXPECT_NEAR(v.flip, 0.0f, 1e-6);
  // At angle 0 and flip 0, the turned x unit vector has no x part, which shows that turn scales
  // the horizontal by flip.
  EXPECT_NEAR(v.turn(Vector2f(1.0f, 0.0f)).x, 0.0f, 1e-6);  // a vertical line
  v.ease(1.0f / 15.0f, v.camera, mirrored);
  EXPECT_FLOAT_EQ(v.flip, -1.0f);
  v.ease(1.0f, v.camera, mirrored);
  EXPECT_FLOAT_EQ(v.flip, -1.0f);
  v.ease(0.01f, v.camera, WorldState());
  EXPECT_NEAR(v.flip, -0.85f, 1e-6);
}

// The cave outlives every test because the path store keeps pointers to the zones of its paths.
// The selection asks for world state 2, the left-to-right traversal and gem mask 5.
class LevelMenuPaths : public ::testing::Test {
 protected:
  void SetUp() override { screens_process_setup(); }
  Zone* cave = lasting_zone(make_cave("lm-cave"));  // gems a, b, burst, c: bits 1, 2, 0, 4
  LevelMenuSelection sel{WorldState::from_value(2), 0, 1, 5};
};

TEST_F(LevelMenuPaths, GemMasksAndMatchingTraversals) {
  // Each gem gets one bit in zone order, except the burst gem, which gets 0 and so never adds to a
  // mask.
  const std::vector<uint8_t> bits = level_menu_gem_bits(*cave);
  EXPECT_EQ(bits, (std::vector<uint8_t>{1, 2, 0, 4}));
  auto path = make_path(cave, "left", 2, {"a", "c"}, "right", 100);
  // Gems a and c give 1 | 4 = 5, which is the selection's mask.
  EXPECT_EQ(level_menu_path_mask(*path, *cave, bits), 5);
  EXPECT_TRUE(level_menu_path_matches(*path, *cave, sel, bits));

  struct Case {
    const char* what;
    std::shared_ptr<Path> path;
  };
  Zone* other = lasting_zone(make_cave("lm-other"));
  // Each miss differs from the matching path in one respect only: no end portal (empty name and 0
  // ticks), exit, world state, gem set or zone.
  const Case misses[] = {
      {"no end portal", make_path(cave, "left", 2, {"a", "c"}, "", 0)},
      {"other exit", make_path(cave, "left", 2, {"a", "c"}, "up", 100)},
      {"other state", make_path(cave, "left", 3, {"a", "c"}, "right", 100)},
      {"fewer gems", make_path(cave, "left", 2, {"a"}, "right", 100)},
      {"other zone", make_path(other, "left", 2, {"a", "c"}, "right", 100)},
  };
  for (const Case& c : misses)
    EXPECT_FALSE(level_menu_path_matches(*c.path, *cave, sel, bits)) << c.what;

  // A gem of another zone adds nothing and is reported.
  path->gems.push_back(&other->gems[0]);
  // The capture starts before the mask call so that its stderr line can be checked; the foreign
  // gem leaves the mask at 5.
  StderrCapture err;
  EXPECT_EQ(level_menu_path_mask(*path, *cave, bits), 5);
  EXPECT_NE(err.text().find("gem index out of range on path."), std::string::npos);
}

// Only paths that match the selection take part. Of those, the fewest ticks win, and among equal
// times the later one in the list wins, so fast2 beats fast1. faster_other takes only 10 ticks but
// carries mask 1, not 5, so on its own it yields nullptr.
TEST_F(LevelMenuPaths, BestIsTheLastOfTheFastestInStoreOrder) {
  auto slow = make_path(cave, "left", 2, {"a", "c"}, "right", 300);
  auto fast1 = make_path(cave, "left", 2, {"a", "c"}, "right", 200);
  auto fast2 = make_path(cave, "left", 2, {"a", "c"}, "right", 200);
  auto slower = make_path(cave, "left", 2, {"a", "c"}, "right", 250);
  auto faster_other = make_path(cave, "left", 2, {"a"}, "right", 10);
  EXPECT_EQ(level_menu_best_path({slow, faster_other, fast1, slower, fast2}, *cave, sel), fast2);
  EXPECT_EQ(level_menu_best_path({slow}, *cave, sel), slow);
  EXPECT_EQ(level_menu_best_path({faster_other}, *cave, sel), nullptr);
}

// level_menu_path_passes picks the drawing passes from the validation state. A default
// ValidationInfo gives one recorded pass at alpha 0.5. RUNNING gives a faint recorded pass (alpha
// 0.1) plus a re-simulated one. DONE with valid gives the re-simulated pass alone, and DONE with
// invalid gives both passes in their own colours.
TEST(LevelMenuModel, PathPassesByValidation) {
  ValidationInfo info;
  auto passes = level_menu_path_passes(info);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_FALSE(passes[0].resimulated);
  EXPECT_EQ(passes[0].alpha, 0.5f);

  info.state = ValidationInfo::RUNNING;
  passes = level_menu_path_passes(info);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].alpha, 0.1f);
  EXPECT_TRUE(passes[1].resimulated);
  EXPECT_EQ(passes[1].color, Vector3f(0.3f, 0.8f, 0.5f));

  info.state = ValidationInfo::DONE;
  info.valid = true;
  passes = level_menu_path_passes(info);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_TRUE(passes[0].resimulated);  // re-simulated frames only
  EXPECT_EQ(passes[0].color, Vector3f(0.3f, 0.5f, 0.8f));

  info.valid = false;
  passes = level_menu_path_passes(info);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].color, Vector3f(0.7f, 0.7f, 0.3f));  // recorded, yellowish
  EXPECT_FALSE(passes[0].resimulated);
  EXPECT_EQ(passes[1].color, Vector3f(0.8f, 0.5f, 0.3f));  // re-simulated, orange
}

// The title is the zone name, a hyphen, the gravity direction digit and then 1 or 0 for mirroring,
// all in double quotes. Direction 5 mirrored gives "x-lab-51".
TEST(LevelMenuModel, TitleNamesZoneGravityAndMirroring) {
  Zone z;
  z.name = "x-lab";
  EXPECT_EQ(level_menu_title(z, WorldState(5, true)), "\"x-lab-51\"");
  EXPECT_EQ(level_menu_title(z, WorldState(0, false)), "\"x-lab-00\"");
}

}  // namespace

}  // namespace world_screens_level_menu_model_test
