// The level menu driven and read back: trails of recorded paths bright on
// the selected traversal and mirrored with the view, the claims grid's
// selected cell, zone keys, launches and replays through the play screen.
#include <filesystem>
#include <memory>

#include "play/play.h"
#include "sprites/sprite.h"
#include "world/screens/level_menu.h"
#include "world/screens/gl/screens_gl_fixture.h"
#include "test_data.h"

namespace world_screens_gl_level_menu_gl_test {

namespace {

class LevelMenuGlTest : public ScreensGlTest {
 protected:
  std::vector<Zone*> saved = Zone::all_zones;
  Zone* zone = nullptr;
  static int plays;
  static Vector2f play_centre;
  static float play_size;

  void SetUp() override {
    ScreensGlTest::SetUp();
    // "lm-two": portals "in" and "out", no gems, no claims; it lives for
    // the process since the path store keeps the zones of its paths.
    auto z = std::make_unique<Zone>();
    z->name =
        "lm-two-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    z->portals = {make_portal("in", 0, 0, 4), make_portal("out", 4, 0, 4)};
    z->statics = {make_box(-9, -1, 9, -0.3)};
    zone = lasting_zone(std::move(z));
    Zone::all_zones = {zone};
    Play::typeset = blank_text;
    plays = 0;
    LevelMenu::run_play = [](Play& play) {
      ++plays;
      play_centre = play.view_centre();
      play_size = play.half_height();
    };
  }
  void TearDown() override {
    Play::typeset = typeset_sprite;
    Zone::all_zones = saved;
    ScreensGlTest::TearDown();
  }
  static SpriteRef blank_text(const std::string&, const TypesetParams&) {
    return SpriteRef(
        new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(0.1, 0.1)), Vector4f(0, 0, 0, 0)));
  }
  // A recorded trail: a band from x0 to x1 between y 4 (back wheel) and 8
  // (front wheel).
  std::shared_ptr<Path> trail(const std::string& to, double x0, double x1) {
    auto p = make_path(zone, "in", 0, {}, to, 500);
    for (double x = x0; x <= x1; x += 1.0) {
      ApproxFrame f;
      f.front_wheel = Vector2f(float(x), 8.0f);
      f.back_wheel = Vector2f(float(x), 4.0f);
      p->approx_frames.push_back(f);
    }
    return p;
  }
  // Frames until the view has settled on the selection.
  static void settle(LevelMenu& m) {
    for (int i = 0; i < 100; ++i) m.update(0.066f);
  }
  // The window pixel of a zone point with the settled camera (0, 0, 16)
  // and no turn: 1.5 pixels per unit.
  static std::array<int, 3> zone_px(double x, double y) {
    return pixel(int(32 + x * 1.5), int(24 + y * 1.5));
  }
};
int LevelMenuGlTest::plays = 0;
Vector2f LevelMenuGlTest::play_centre;
float LevelMenuGlTest::play_size = 0.0f;

TEST_F(LevelMenuGlTest, TrailsAreBrightOnTheSelectedTraversalAndMirrorWithTheView) {
  const auto path = trail("out", 3, 11);
  PathsDB::add_path("", path);
  LevelMenu menu;
  EXPECT_EQ(menu.camera, Vector3f(0.0f, 0.0f, 20.0f));  // the border box framed
  menu.claims_view->to = 1;                             // in -> out: the trail's traversal
  settle(menu);
  EXPECT_NEAR(menu.camera.c[2], 16.0f, 1e-3);
  menu.draw();
  // Grey at alpha 0.5 while pending (yellowish at 0.3 once the
  // validation has found it invalid: it has no controls).
  EXPECT_GT(zone_px(7.3, 6.3)[0], 40);
  EXPECT_RGB(zone_px(-7.3, 6.3), 0, 0, 0, 3);

  menu.claims_view->to = 0;  // another traversal: dimmed to a tenth
  menu.draw();
  EXPECT_LT(zone_px(7.3, 6.3)[0], 14);

  menu.claims_view->to = 1;
  menu.handle_event(press(key_menu_mirror));
  EXPECT_TRUE(menu.claims_view->state.mirrored());
  settle(menu);
  EXPECT_FLOAT_EQ(menu.flip, -1.0f);
  // Drawn once the validation is done: while it runs, the trail is a grey
  // too faint to tell from the ground when dimmed.
  ValidationInfo info;
  for (int i = 0; i < 10000 && info.state != ValidationInfo::DONE; ++i) {
    Path::poll_validation(path, info);
    SDL_Delay(1);
  }
  ASSERT_EQ(info.state, ValidationInfo::DONE);
  menu.claims_view->to = 1;  // the path's mirrored state differs: dim, but placed
  menu.draw();
  EXPECT_RGB(zone_px(7.3, 6.3), 0, 0, 0, 3);
  EXPECT_GT(zone_px(-7.3, 6.3)[0], 2);
}

TEST_F(LevelMenuGlTest, GridMarksTheSelectedCellAndArrowsMoveIt) {
  LevelMenu menu;
  settle(menu);
  menu.draw();
  // Two portals: cells of 0.2 view units in the lower-right corner; from 0
  // to 0 is the top-left cell.
  EXPECT_RGB(pixel(54, 9), 80, 70, 19, 6);
  EXPECT_RGB(pixel(59, 5), 15, 15, 15, 4);
  menu.handle_event(press(key_menu_down));
  menu.handle_event(press(key_menu_right));
  EXPECT_EQ(menu.claims_view->from, 1);
  EXPECT_EQ(menu.claims_view->to, 1);
  menu.draw();
  EXPECT_RGB(pixel(59, 5), 80, 70, 19, 6);
  EXPECT_RGB(pixel(54, 9), 15, 15, 15, 4);
}

TEST_F(LevelMenuGlTest, ZoneKeysReframeAndStartTheSelectionAfresh) {
  LevelMenu menu;
  menu.claims_view->from = 1;
  menu.handle_event(press(key_menu_next_gravity));
  EXPECT_EQ(menu.claims_view->state, WorldState(1, false));
  menu.handle_event(press(key_menu_prev_gravity));
  menu.handle_event(press(key_menu_prev_gravity));
  EXPECT_EQ(menu.claims_view->state, WorldState(7, false));
  settle(menu);
  const ClaimsView* before = menu.claims_view.get();
  menu.handle_event(press(key_menu_next_zone));  // one zone: the same again
  EXPECT_EQ(menu.current_zone, 0u);
  EXPECT_NE(menu.claims_view.get(), before);
  EXPECT_EQ(menu.claims_view->from, 0);
  EXPECT_EQ(menu.claims_view->state, WorldState());
  EXPECT_EQ(menu.camera, Vector3f(0.0f, 0.0f, 20.0f));
}

TEST_F(LevelMenuGlTest, LaunchAndReplayRunThePlayScreenAndTakeItsCamera) {
  LevelMenu menu;
  menu.handle_event(press(SDL_SCANCODE_L));  // no recorded path: nothing
  EXPECT_EQ(plays, 0);

  menu.handle_event(press(key_select));
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(menu.camera, Vector3f(play_centre.x, play_centre.y, play_size));

  PathsDB::add_path("", trail("in", 0, 2));  // from 0 to 0 with no gems
  menu.handle_event(press(SDL_SCANCODE_L));
  EXPECT_EQ(plays, 2);

  // A zone without portals offers nothing to launch from.
  auto bare = std::make_unique<Zone>();
  bare->name = "lm-bare";
  Zone::all_zones.push_back(lasting_zone(std::move(bare)));
  menu.handle_event(press(key_menu_prev_zone));
  EXPECT_EQ(menu.current_zone, 1u);
  menu.handle_event(press(key_select));
  EXPECT_EQ(plays, 2);
  menu.draw();  // no grid, no traversal
}

// The gem engines test depth: a frame starts from depth cleared to the far
// end, whatever the frame before left (here: the near end everywhere).
TEST_F(LevelMenuGlTest, EachFrameStartsFromClearedDepth) {
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data");
  Gem gem;
  gem.name = "shiny";
  gem.pos = Vector3d(2.0, 2.0, 0.0);
  gem.front_type = gem.back_type = Gem::COLLECT;
  zone->gems = {gem};
  LevelMenu menu;
  settle(menu);
  menu.camera = Vector3f(2.0f, 2.0f, 2.0f);  // the gem in the middle, 9 pixels across
  menu.draw();
  const std::array<int, 3> shown = pixel(32, 24);
  EXPECT_GT(shown[0] + shown[1] + shown[2], 30);
  Framebuffer::output().bind();
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  menu.draw();
  EXPECT_EQ(pixel(32, 24), shown);
  Framebuffer::output().bind();
  for (const auto& [x, y] : {std::pair{32, 24}, std::pair{2, 2}}) {
    float depth = 0.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f) << x << "," << y;
  }
  zone->gems.clear();
  std::filesystem::current_path(old_cwd);
}

}  // namespace

}  // namespace world_screens_gl_level_menu_gl_test
