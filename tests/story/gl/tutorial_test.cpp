#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "Scene/scene_fixture.h"
#include "Sound/sample_data.h"
#include "core/config.h"
#include "helpers/ocr.h"
#include "sim/paths_fixture.h"
#include "sim/draw_state.h"
#include "story/tutorial.h"
#include "sprites/mesh_sprite.h"
#include "story_fixture.h"
#include "util/Graphics/screen_target.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Graphics.h"
#include "test_data.h"

namespace story_gl_tutorial_test {

namespace {

class TutorialTest : public StoryTest {
 protected:
  void push(Basis::Screen* s) { Basis::layers.push_back({s, false}); }
  bool quit() const { return !Basis::layers.empty() && Basis::layers.back().quit; }
  void TearDown() override { Basis::layers.clear(); }
  static int step_of(const Tutorial& t) {
    int i = 0;
    for (const TutorialState* s = t.states.get(); s; s = s->next.get(), ++i)
      if (s == t.current_state) return i;
    return -1;
  }
  void press(Tutorial& t, SDL_Scancode code) { t.handle_event(key(SDLK_UNKNOWN, code)); }
  ZonesFixture zones;
};

TEST_F(TutorialTest, WithoutThePracticeZoneItSaysSoAndLeaves) {
  Logs logs = capture([&] {
    Tutorial t;
    push(&t);
    EXPECT_TRUE(t.missing_zone);
    t.update(0.01f);
    EXPECT_TRUE(quit());
    t.draw();  // still drawable: captions and legends only
  });
  EXPECT_NE(logs.err.find("The tutorial needs the zone 'x-t-move', which is not loaded."),
            std::string::npos);
}

TEST_F(TutorialTest, KeysWalkTheSixStepsAndLeave) {
  zones.add(make_box_zone("x-t-move"));
  Tutorial t;
  push(&t);
  EXPECT_EQ(step_of(t), 0);
  press(t, key_backward);  // nothing before the first
  EXPECT_EQ(step_of(t), 0);
  EXPECT_EQ(t.transition, 0.0);
  for (int i = 1; i <= 5; ++i) {
    press(t, key_onward);
    EXPECT_EQ(step_of(t), i);
    EXPECT_EQ(t.transition, 1.0);
  }
  EXPECT_FALSE(quit());
  press(t, key_backward);
  EXPECT_EQ(step_of(t), 4);
  press(t, key_onward);
  press(t, key_onward);  // onward on the last step leaves
  EXPECT_TRUE(quit());
  Basis::layers.clear();
  Tutorial u;
  push(&u);
  press(u, key_quit);
  EXPECT_TRUE(quit());
}

TEST_F(TutorialTest, TimeStandsOnTheIntroAndRunsForwardWhileMoving) {
  zones.add(make_box_zone("x-t-move"));
  Tutorial t;
  push(&t);
  t.update(0.5f);
  EXPECT_EQ(t.at->get_tick(), 0u);
  press(t, key_onward);  // MoveState: normal speed forward
  EXPECT_EQ(t.at->get_tick(), 0u);  // a fresh run
  t.update(0.066f);  // 6.6 ticks of time: seven ticks, the rest owed
  EXPECT_EQ(t.at->get_tick(), 7u);
  EXPECT_NEAR(t.acc, -0.004, 1e-9);
  t.update(0.033f);
  EXPECT_EQ(t.at->get_tick(), 10u);
  // Entering a step again restarts the run.
  press(t, key_backward);
  EXPECT_EQ(t.at->get_tick(), 0u);
  EXPECT_EQ(t.acc, 0.0);
}

TEST_F(TutorialTest, RunThatEndsStartsAgainInTheSameStep) {
  zones.add(make_void_zone("x-t-move"));
  Tutorial t;
  push(&t);
  press(t, key_onward);
  uint32_t highest = 0;
  bool restarted = false;
  for (int i = 0; i < 600 && !restarted; ++i) {
    t.update(0.05f);
    const uint32_t tick = t.at->get_tick();
    if (tick < highest) restarted = true;
    highest = std::max(highest, tick);
  }
  EXPECT_TRUE(restarted);
  EXPECT_EQ(step_of(t), 1);
  EXPECT_FALSE(quit());
}

TEST_F(TutorialTest, CameraEasesBetweenStepsAndFramesTheZoneAboveTheCaption) {
  zones.add(make_box_zone("x-t-move"));
  Tutorial t;
  push(&t);
  const TutorialView first = t.view_to;
  EXPECT_DOUBLE_EQ(first.scale, 10.0);  // a small zone: 0.1 view units per world unit
  press(t, key_onward);
  press(t, key_onward);
  press(t, key_onward);  // TimeModState shows the time glyph: the zone sits higher
  EXPECT_LT(t.view_to.center.y, first.center.y);
  t.update(0.375f);
  EXPECT_NEAR(t.transition, 0.5, 1e-6);
  t.update(0.5f);
  EXPECT_EQ(t.transition, 0.0);
  const TutorialView shown = t.shown_view();
  EXPECT_DOUBLE_EQ(shown.center.y, t.view_to.center.y);
}

// Every caption at a player's window size in the shipped fonts: the lines
// of light text inside the panel stand apart, with dark rows between them.
TEST_F(TutorialTest, CaptionLinesLeaveGroundBetweenThem) {
  zones.add(make_box_zone("x-t-move"));
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  ScreenTarget screen;
  Tutorial t;
  const int step = int(1.25 * 0.07 * 720 / 2);  // one line step of the captions, in pixels
  int captions = 0;
  for (const TutorialState* s = t.states.get(); s; s = s->next.get(), ++captions) {
    SCOPED_TRACE(captions);
    const auto* caption = dynamic_cast<const MeshSprite*>(s->caption.ref);
    ASSERT_TRUE(caption);
    screen.begin(0, 0, 0);
    s->caption.ref->draw();
    screen.read();
    // Inside the panel's white frame.
    const Box2f& b = caption->mesh.bounds;
    const float in = 0.015f;
    const auto lines = screen.ink_runs(b.min.c[0] + in, b.min.c[1] + in, b.max.c[0] - in,
                                       b.max.c[1] - in, [](int l) { return l > 128; });
    EXPECT_GE(lines.size(), 2u);  // every caption has two lines at least
    for (const auto& [first, last] : lines)
      EXPECT_LE(last - first + 1, step) << "rows " << first << " to " << last << " run together";
  }
  EXPECT_EQ(captions, 6);
}

// A step whose control is fixed and whose time runs forward.
class FixedControlState : public TutorialState {
 public:
  explicit FixedControlState(Control c) : TutorialState("fixed", false), control(c) {}
  Control get_next_control(Tutorial*) override { return control; }
  void get_mul_dir(Tutorial*, double& mul, double& dir) override {
    mul = 1;
    dir = 1;
  }
  Control control;
};

// The shipped ignition clicks, loaded once a process as the manifest would
// (a click without its sample is never queued).
bool load_click_samples() {
  static const bool loaded = [] {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data");
    bool ok = true;
    for (const char* name : {"omk-on-front", "omk-on-back"}) {
      auto* res = new LoadableSample(900, name);  // lives for the process
      bool again = false;
      res->do_mainthread_setup(again);
      res->do_threaded_loading();
      ok = ok && res->sample;
    }
    std::filesystem::current_path(old);
    return ok;
  }();
  return loaded;
}

// Each rocket pair starting up clicks once: up/down at the front wheel,
// fore/aft at the back.
TEST_F(TutorialTest, IgnitionClicksAtTheWheelOfItsRockets) {
  ASSERT_TRUE(load_click_samples());
  zones.add(make_box_zone("x-t-move"));
  struct Case {
    int8_t fore_aft, up_down;
    size_t front_clicks, back_clicks;
  };
  for (const Case& c : {Case{1, 0, 0, 1}, Case{-1, 0, 0, 1}, Case{0, 1, 1, 0}, Case{1, -1, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << "fore/aft " << int(c.fore_aft) << ", up/down " << int(c.up_down));
    Tutorial t;
    push(&t);
    Control control;
    control.set_fore_aft_thrust(c.fore_aft);
    control.set_up_down_thrust(c.up_down);
    FixedControlState state(control);
    t.current_state = &state;
    t.update(0.05f);  // five ticks, the thrust held
    ASSERT_GE(t.at->get_tick(), 5u);
    EXPECT_EQ(t.play_sound.omk_on_front->events.size(), c.front_clicks);
    EXPECT_EQ(t.play_sound.omk_on_back->events.size(), c.back_clicks);
    t.current_state = t.states.get();
    Basis::layers.clear();
  }
}

// Rocket flames and smoke are drawn inside the level's walls only: with the
// bottom wall's edge across the middle of the window, the rows below it stay
// black while the rockets fire above it.
TEST_F(TutorialTest, RocketsStayInsideTheLevelsFrame) {
  auto zone = make_box_zone("x-t-move");
  zone->border = Box2d(Vector2d(-17, -11), Vector2d(17, 17));  // walls at (-7, -1)-(7, 7)
  zones.add(std::move(zone));
  struct Case {
    int8_t fore_aft, up_down;
  };
  for (const Case& c : {Case{0, 1}, Case{0, -1}, Case{1, -1}}) {
    SCOPED_TRACE(::testing::Message() << "fore/aft " << int(c.fore_aft) << ", up/down " << int(c.up_down));
    Tutorial t;
    push(&t);
    Control control;
    control.set_fore_aft_thrust(c.fore_aft);
    control.set_up_down_thrust(c.up_down);
    FixedControlState state(control);
    t.current_state = &state;
    for (int i = 0; i < 30; ++i) t.update(0.02f);
    DrawState ds;
    t.at->extract_draw_state(ds, 1.0f);
    TutorialView v = t.view_to;
    v.center = Vector2d(ds.front_wheel.body.pos.x, -1.0);
    v.scale = 1.0;
    t.view_from = t.view_to = v;
    t.transition = 0.0;
    t.draw();
    const std::array<int, 4> frame = t.zone_frame();
    EXPECT_EQ(frame[1], 24);  // the bottom wall's edge: the middle row
    // Between the bottom of the key-less caption's panel (a few rows) and the
    // frame; the flames lit above it.
    int lit_inside = 0, lit_below = 0;
    for (int y = 12; y < 36; ++y)
      for (int x = 0; x < 64; ++x) {
        const auto p = pixel(x, y);
        if (std::max({p[0], p[1], p[2]}) < 40) continue;
        (y < frame[1] ? lit_below : lit_inside)++;
      }
    EXPECT_GT(lit_inside, 0);
    EXPECT_EQ(lit_below, 0);
    t.current_state = t.states.get();
    Basis::layers.clear();
  }
}

// Every step that takes the vehicle keys says what each of them does, in a
// line between the level and the caption; the first step takes none.
TEST_F(TutorialTest, VehicleKeysAreNamedAboveTheCaption) {
  zones.add(make_box_zone("x-t-move"));
  Tutorial t;
  int step = 0;
  for (const TutorialState* s = t.states.get(); s; s = s->next.get(), ++step) {
    SCOPED_TRACE(step);
    if (step == 0) {
      EXPECT_FALSE(s->keys.ref);
      continue;
    }
    const auto* keys = dynamic_cast<const MeshSprite*>(s->keys.ref);
    ASSERT_TRUE(keys);
    const auto* caption = dynamic_cast<const MeshSprite*>(s->caption.ref);
    EXPECT_GT(keys->mesh.bounds.min.y, caption->mesh.bounds.max.y);
    EXPECT_DOUBLE_EQ(s->top(), keys->mesh.bounds.max.y);
  }
}

// The process window at the game's own size while this lives, and back to
// the fixture's after.
class GameSizedWindow {
 public:
  GameSizedWindow() { resize(kW, kH); }
  ~GameSizedWindow() { resize(old_x, old_y); }
  GameSizedWindow(const GameSizedWindow&) = delete;
  GameSizedWindow& operator=(const GameSizedWindow&) = delete;
  // Light pixels of the window's back buffer in a band of the standard
  // view, as black on white, enlarged twice for OCR.
  static std::string read_light_band(double y0, double y1) {
    const int r0 = int((y0 + 1) * 0.5 * kH), r1 = int((y1 + 1) * 0.5 * kH);
    std::vector<unsigned char> rgba(size_t(kW) * size_t(r1 - r0 + 1) * 4);
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, r0, kW, r1 - r0 + 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const int w = kW * 2 + 20, h = (r1 - r0 + 1) * 2 + 20;
    std::vector<unsigned char> grey(size_t(w) * size_t(h), 255);
    for (int y = r0; y <= r1; ++y)
      for (int x = 0; x < kW; ++x) {
        const unsigned char* p = &rgba[(size_t(y - r0) * size_t(kW) + size_t(x)) * 4];
        if ((p[0] + p[1] + p[2]) / 3 <= 128) continue;
        for (int d = 0; d < 4; ++d)
          grey[size_t(10 + (r1 - y) * 2 + d / 2) * size_t(w) + size_t(10 + x * 2 + d % 2)] = 0;
      }
    const std::string file = ::testing::TempDir() + "tutorial_keys_" + std::to_string(getpid()) + ".pgm";
    const std::string read = ocr::read_grey(grey, w, h, file, "7");
    std::remove(file.c_str());
    return read;
  }
  static constexpr int kW = 1280, kH = 720;

 private:
  // The driver takes the window's new size at its next start of a frame.
  static void resize(int w, int h) {
    SDL_SetWindowSize(Graphics::window, w, h);
    SDL_PumpEvents();
    SDL_GL_MakeCurrent(Graphics::window, SDL_GL_GetCurrentContext());
    SDL_GL_SwapWindow(Graphics::window);
    Graphics::screen_x = w;
    Graphics::screen_y = h;
    glViewport(0, 0, w, h);
  }
  int old_x = Graphics::screen_x, old_y = Graphics::screen_y;
};

// The line naming the vehicle keys is drawn where the step keeps it, and
// reads at the game's window size in the shipped fonts.
TEST_F(TutorialTest, VehicleKeysLineReadsOnTheScreen) {
  zones.add(make_box_zone("x-t-move"));
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  GameSizedWindow window;
  Tutorial t;
  push(&t);
  press(t, key_onward);  // the first step that takes the vehicle keys
  t.update(1.0f);        // past the move between steps
  ASSERT_EQ(t.transition, 0.0);
  const auto* keys = dynamic_cast<const MeshSprite*>(t.current_state->keys.ref);
  ASSERT_TRUE(keys);
  t.draw();
  const Box2f& b = keys->mesh.bounds;
  const std::string read = GameSizedWindow::read_light_band(b.min.y - 0.01, b.max.y + 0.01);
  for (const char* words : {"forward", "backward", "nose up", "nose down"}) {
    std::string why;
    EXPECT_TRUE(ocr::reads_as(words, read, &why)) << why << "; read \"" << read << "\"";
  }
}

TEST_F(TutorialTest, DrawsEveryStepWithoutGraphicsErrors) {
  zones.add(make_box_zone("x-t-move"));
  Tutorial t;
  push(&t);
  Logs logs = capture([&] {
    for (int i = 0; i < 6; ++i) {
      t.update(0.2f);
      t.draw();
      press(t, key_onward);
    }
  });
  EXPECT_EQ(logs.err.find("OpenGL error"), std::string::npos) << logs.err;
}

TEST_F(TutorialTest, WithoutATeamTheVehicleIsItsTwoPlainWheels) {
  zones.add(make_box_zone("x-t-move"));
  Tutorial t;
  push(&t);
  DrawState ds;
  t.at->extract_draw_state(ds, 1.0f);
  const Vector2d front(ds.front_wheel.body.pos.x, ds.front_wheel.body.pos.y);
  const Vector2d back(ds.back_wheel.body.pos.x, ds.back_wheel.body.pos.y);
  // Close up on the vehicle: two world units from the bottom of the window
  // to the top, the vehicle in the middle.
  TutorialView v = t.view_to;
  v.center = (front + back) * 0.5;
  v.scale = 1.0;
  t.view_from = t.view_to = v;
  t.transition = 0.0;
  t.draw();
  // The window pixel 0.1 units behind a wheel's centre (its spoke points
  // ahead at rest).
  auto near_centre = [&](const Vector2d& w) {
    const Vector2d d = w - v.center - Vector2d(0.1, 0.0);
    return at(d.x, d.y);
  };
  // The back wheel is dark with a light core, the front wheel a dark disc
  // inside a light rim; between them the zone's black shows.
  EXPECT_RGB(near_centre(back), 230, 230, 230, 30);
  EXPECT_RGB(near_centre(front), 102, 102, 102, 30);
  EXPECT_RGB(at(0.0, 0.0), 0, 0, 0, 30);
}

}  // namespace

}  // namespace story_gl_tutorial_test
