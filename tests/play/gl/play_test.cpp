#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Scene/font_load.h"
#include "play/path_select.h"
#include "play/path_text.h"
#include "play/gl/play_fixture.h"
#include "sim/path_store.h"
#include "test_data.h"
#include "util/Graphics/screen_target.h"

namespace play_gl_play_test {

namespace {

std::string packed(const std::deque<Control>& cs) {
  std::string out;
  for (Control c : cs) out += char('0' + c.packed);
  return out;
}

}  // namespace

TEST_F(PlayTest, LaunchingAPathQueuesItsControlsAndResetsTheView) {
  Play play;
  auto p = std::make_shared<Path>();
  p->zone = floor;
  p->from_portal = &floor->portals[0];
  for (auto [c, n] : {std::pair{4, 3u}, {7, 0u}, {1, 2u}}) {
    DeadPathSeg s;
    s.control = Control::from_packed(uint8_t(c));
    s.ticks = n;
    p->segs.push_back(s);
  }
  play.camera_pan = Vector2f(3, 3);
  play.log_zoom = 1.0f;
  play.launch(*p);
  EXPECT_EQ(packed(play.control_queue), "44411");
  ASSERT_EQ(play.portal_fades.size(), 3u);
  EXPECT_EQ(play.portal_fades[0].fade, 1.0f);
  EXPECT_EQ(play.portal_fades[1].fade, 0.0f);
  EXPECT_EQ(play.camera_pan, Vector2f(0, 0));
  EXPECT_EQ(play.log_zoom, 0.0f);
  EXPECT_EQ(play.camera_zoom, 10.0f);
  EXPECT_EQ(play.camera_up, Vector2f(0, 1));
  Vector3f f, b;
  play.at->extract_wheel_pos(f, b);
  EXPECT_EQ(play.camera_focus, Vector2f((f[0] + b[0]) * 0.5f, (f[1] + b[1]) * 0.5f));
  EXPECT_EQ(play.mode, MODE_DIRECT);
}

TEST_F(PlayTest, SingleLevelsAreChallengeAndUserZones) {
  Play play;
  EXPECT_FALSE(play.is_single_level());
  EXPECT_FALSE(play.has_journey());
  for (auto [name, single_level] : {std::pair{"u-x", true}, {"x-a-01", true}, {"x-b-2", true},
                                    {"x-c-3", true}, {"x-lab", false}, {"x-t-move", false}}) {
    Zone z = *floor;
    z.name = name;
    Play p;
    p.launch(&z, 0);
    EXPECT_EQ(p.is_single_level(), single_level) << name;
  }
}

TEST_F(PlayTest, ReplayRunsAtFiveTimesSpeedAndIsNotSavedAgain) {
  auto won = winning();
  ASSERT_TRUE(won->to_portal);
  Play play;
  play.launch(*won);
  play.update(0.066f);
  // 0.33 s owed: a tick as soon as any time is owed.
  EXPECT_GE(play.at->get_tick(), 33u);
  EXPECT_LE(play.at->get_tick(), 34u);
  EXPECT_LE(play.tick_acc, 0.0);
  EXPECT_GE(play.tick_acc, -0.01);
  run_queue(play);
  EXPECT_EQ(play.at->get_status(), STATUS_WON);
  EXPECT_EQ(play.at->get_tick(), won->ticks);
  play.update(0.066f);
  EXPECT_EQ(play.tick_acc, 0.0);
  EXPECT_TRUE(PathsDB::get_zone_paths(floor).empty());
  // The run on screen is the path, tick for tick.
  EXPECT_EQ(controls_to_text(play.extract_path()->segs), controls_to_text(won->segs));
}

TEST_F(PlayTest, NothingMovesWithoutTimeKeys) {
  Play play;
  play.launch(floor, 0);
  for (int i = 0; i < 5; ++i) play.update(0.05f);
  EXPECT_EQ(play.at->get_tick(), 0u);
  EXPECT_EQ(play.tick_acc, 0.0);
}

TEST_F(PlayTest, CopyAndPasteReplayTheRunExactly) {
  auto won = winning();
  Play play;
  play.launch(*won);
  run_queue(play);
  play.handle_event(key(SDL_SCANCODE_C, true, KMOD_LCTRL));
  char* text = SDL_GetClipboardText();
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text), controls_to_text(won->segs));
  SDL_free(text);
  play.handle_event(key(SDL_SCANCODE_V, true, KMOD_RCTRL));
  EXPECT_EQ(play.at->get_tick(), 0u);
  std::deque<Control> expect;
  for (const DeadPathSeg& s : won->segs) expect.insert(expect.end(), s.ticks, s.control);
  EXPECT_EQ(packed(play.control_queue), packed(expect));
  // A paste without a single count changes nothing.
  SDL_SetClipboardText(" cf");
  play.control_queue.clear();
  play.handle_event(key(SDL_SCANCODE_V, true, KMOD_LCTRL));
  EXPECT_TRUE(play.control_queue.empty());
}

TEST_F(PlayTest, BackwardPromptsToRewindAndOnlyItsKeyRewinds) {
  auto won = winning();
  Play play;
  play.launch(*won);
  play.update(0.066f);
  const uint32_t t = play.at->get_tick();
  ASSERT_GT(t, 0u);
  play.handle_event(key(key_backward));
  ASSERT_TRUE(play.overlay);
  play.handle_event(key(key_backward, false));  // key-up keeps the prompt
  ASSERT_TRUE(play.overlay);
  play.handle_event(key(SDL_SCANCODE_Z));
  EXPECT_FALSE(play.overlay);
  EXPECT_EQ(play.at->get_tick(), t);
  play.handle_event(key(key_backward));
  play.handle_event(key(key_backward));
  EXPECT_FALSE(play.overlay);
  EXPECT_EQ(play.at->get_tick(), 0u);
}

TEST_F(PlayTest, BackwardAtTheStartOfASingleLevelDoesNothing) {
  Play play;
  play.launch(single, 0);
  play.handle_event(key(key_backward));
  EXPECT_FALSE(play.overlay);
  EXPECT_EQ(play.mode, MODE_DIRECT);
}

TEST_F(PlayTest, VideoReplaysTheRunAndAKeyStopsIt) {
  auto won = winning();
  Play play;
  play.launch(*won);
  play.update(0.066f);
  const uint32_t t = play.at->get_tick();
  play.handle_event(key(key_video));
  ASSERT_EQ(play.video_queue.size(), 1u);
  EXPECT_EQ(play.video_queue.front().size(), t);
  EXPECT_EQ(play.video_delay, 2.0);
  EXPECT_EQ(play.at->get_tick(), 0u);
  EXPECT_TRUE(play.control_queue.empty());
  play.update(0.066f);
  EXPECT_EQ(play.at->get_tick(), 0u);  // waiting out the delay
  play.handle_event(key(key_video));
  EXPECT_TRUE(play.video_queue.empty());
  EXPECT_EQ(play.at->get_tick(), 0u);
}

TEST_F(PlayTest, PathSelectFollowsTheSelectionAndClosingKeepsTheState) {
  auto won = winning();
  Play play;
  play.launch(*won);
  play.update(0.066f);
  play.update(0.066f);
  const uint32_t t = play.at->get_tick();
  play.handle_event(key(key_mode_toggle));
  ASSERT_TRUE(play.path_select_overlay);
  EXPECT_EQ(play.mode, MODE_PATH_SELECT);
  PathSelectOverlay* ps = play.path_select_overlay;
  EXPECT_EQ(ps->tick, t);
  // The run takes the floor's gem: back to it, then to the start, and wait
  // for the cursor to follow.
  play.handle_event(key(key_past));
  EXPECT_GT(ps->tick, 0u);
  EXPECT_LT(ps->tick, t);
  EXPECT_EQ(ps->tick_mode, PathSelection::TICK_AT_GEM);
  play.handle_event(key(key_past));
  EXPECT_EQ(ps->tick, 0u);
  for (int i = 0; i < 100 && play.at->get_tick() != 0; ++i) play.update(0.02f);
  EXPECT_EQ(play.at->get_tick(), 0u);
  EXPECT_EQ(ps->get_portal(), 0u);
  play.handle_event(key(key_future));
  play.handle_event(key(key_future));
  EXPECT_EQ(ps->tick, t);
  for (int i = 0; i < 100 && play.at->get_tick() != t; ++i) play.update(0.02f);
  EXPECT_EQ(play.at->get_tick(), t);
  play.handle_event(key(key_quit));
  EXPECT_FALSE(play.overlay);
  EXPECT_FALSE(play.path_select_overlay);
  EXPECT_EQ(play.mode, MODE_DIRECT);
  EXPECT_EQ(play.at->get_tick(), t);
  EXPECT_TRUE(play.result_pending);
}

TEST_F(PlayTest, KeyHelpFollowsTheRun) {
  auto won = winning();
  Play play;
  play.launch(*won);
  EXPECT_EQ(play.key_help_choice().size(), 1u);
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_hidden.ref);
  play.handle_event(key(key_keys));
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_at_start.ref);
  play.update(0.066f);
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_playing.ref);
  run_queue(play);
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_won.ref);
  play.handle_event(key(key_backward));
  EXPECT_TRUE(play.key_help_choice().empty());  // the prompt draws instead
}

// A run stopped at a portal says how to go on, also with the key help
// hidden, until the player has once gone on with the onward key.
TEST_F(PlayTest, StoppedAtAPortalTheKeysToGoOnShowUntilUsed) {
  auto won = winning();
  Play play;
  play.launch(*won);
  play.update(0.066f);
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_hidden.ref);
  run_queue(play);
  ASSERT_EQ(play.at->get_status(), STATUS_WON);
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_won.ref);
  play.handle_event(key(key_onward));
  EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_hidden.ref);
}

// The keys key hides the list shown, the keys to go on at a portal stop as
// any other, and shows the list for the hint, during a replay too, where
// nothing is drawn. Read from the key help drawn in the shipped fonts: the
// list covers the lower left of the view, the hint only its bottom line.
// What it left shows back at the start of the zone; at the next portal stop
// the keys to go on show unless the key hid them at a portal stop.
TEST_F(PlayTest, TheKeysKeyTogglesTheKeyHelp) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  Play::typeset = typeset_sprite;
  ScreenTarget screen;
  enum Shown { Nothing, Hint, List };
  const auto shown = [&](const Play& play) {
    screen.begin(0, 0, 0);
    play.draw_key_help();
    screen.read();
    const auto ink = [&](double y0, double y1) {
      long n = 0;
      for (int r = screen.py(y0); r <= screen.py(y1); ++r)
        for (int c = 0; c <= screen.px(0.0); ++c) n += screen.lum(c, r) >= 200;
      return n;
    };
    if (ink(-0.75, 0.0) > 2000) return List;
    return ink(-1.0, -0.85) > 200 ? Hint : Nothing;
  };
  const char* names[] = {"nothing", "the hint", "the list"};
  auto won = winning();
  const struct {
    const char* name;
    bool keys, at_portal, replay;
    Shown before, after, at_start, at_stop;
  } cases[] = {
      {"the hint at the start", false, false, false, Hint, List, List, List},
      {"the list at the start", true, false, false, List, Hint, Hint, List},
      {"the keys to go on at a portal stop", false, true, false, List, Hint, Hint, Hint},
      {"the list at a portal stop", true, true, false, List, Hint, Hint, Hint},
      {"a replay with the hint", false, false, true, Nothing, Nothing, List, List},
      {"a replay with the list", true, false, true, Nothing, Nothing, Hint, List},
      {"the list in a replay stopped at the portal", true, true, true, Nothing, Nothing, Hint, List},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Play play;
    play.launch(*won);
    if (c.at_portal) {
      run_queue(play);
      ASSERT_EQ(play.at->get_status(), STATUS_WON);
    } else {
      play.control_queue.clear();
    }
    if (c.replay) {
      play.handle_event(key(key_video));
      // The replay rests at the portal for a frame before it ends.
      for (int i = 0; i < 2000 && c.at_portal && play.at->get_status() != STATUS_WON; ++i) play.update(0.066f);
      ASSERT_FALSE(play.video_queue.empty());
      ASSERT_EQ(play.at->get_status(), c.at_portal ? STATUS_WON : STATUS_PLAYING);
    }
    play.show_keys = c.keys;
    EXPECT_STREQ(names[shown(play)], names[c.before]);
    play.handle_event(key(key_keys));
    EXPECT_STREQ(names[shown(play)], names[c.after]);
    // Back at the start (a replay stopped, a run rewound).
    if (c.replay) play.handle_event(key(key_video));
    if (c.at_portal) {
      play.handle_event(key(key_backward));
      play.handle_event(key(key_backward));
    }
    ASSERT_EQ(play.at->get_tick(), 0u);
    EXPECT_STREQ(names[shown(play)], names[c.at_start]);
    // Stopped at the portal again.
    play.launch(*won);
    run_queue(play);
    ASSERT_EQ(play.at->get_status(), STATUS_WON);
    EXPECT_STREQ(names[shown(play)], names[c.at_stop]);
    if (c.at_stop == List) {
      EXPECT_EQ(play.key_help_choice()[0].ref, play.key_help_won.ref);
    }
  }
}

TEST_F(PlayTest, PromptBandDarkensTheMiddle) {
  Framebuffer::output().bind();
  glViewport(0, 0, 64, 48);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-64.0 / 48.0, 64.0 / 48.0, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  PromptOverlay prompt("", [](const SDL_Event&, bool&) {});
  prompt.text_sprite = SpriteRef();
  prompt.draw();
  Framebuffer::output().resolve_screen();
  const auto mid = pixel(32, 24), top = pixel(32, 47), bottom = pixel(32, 0);
  EXPECT_NEAR(mid[0], 128, 4);
  EXPECT_GT(top[0], 240);
  EXPECT_GT(bottom[0], 240);
  EXPECT_GT(pixel(0, 24)[0], 100);  // the band reaches past the left edge
  EXPECT_LT(pixel(0, 24)[0], 140);
}

TEST_F(PlayTest, DrawingAFrameShowsTheZoneAndTheHint) {
  // A zone without gems: gem drawing needs the game's gem meshes.
  Zone* box = zones.add(make_box_zone());
  Play play;
  play.launch(box, 0);
  play.update(0.02f);
  testing::internal::CaptureStderr();
  play.draw();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("OpenGL error"), std::string::npos) << err;
  // The hint's white box in the lower left corner.
  const auto hint = pixel(2, 2);
  EXPECT_GT(hint[0], 200);
}

TEST_F(PlayTest, GlimmerNoiseRepeatsAndSmearsAlongEachRow) {
  const Vector2ui size(256u, 32u);
  std::vector<Vector4ub> a(256 * 32), b(256 * 32);
  glimmer_level(0, size, a);
  glimmer_level(3, size, b);
  EXPECT_EQ(a, b);
  int zeros = 0;
  for (uint32_t y = 0; y < size[1]; ++y)
    for (uint32_t x = 1; x < size[0]; ++x) {
      const auto& here = a[y * size[0] + x];
      const auto& before = a[y * size[0] + x - 1];
      EXPECT_EQ(here[0], 255);
      EXPECT_GE(here[3], before[3] / 2) << x << "," << y;
      zeros += here[3] == 0;
    }
  EXPECT_GT(zeros, 0);
}

TEST_F(PlayTest, DrawingPathSelectShowsTheChartWithoutErrors) {
  Zone* box = zones.add(make_box_zone());
  auto run = record_run(start_of(box), {{thrust(0, 1), 40}, {thrust(1, 0), 20}});
  Play play;
  play.launch(*run);
  run_queue(play);
  play.handle_event(key(key_mode_toggle));
  ASSERT_TRUE(play.path_select_overlay);
  for (int i = 0; i < 10000 && play.path_select_overlay->until_path->computing(); ++i) {
    play.update(0.02f);
    SDL_Delay(2);
  }
  play.update(0.02f);
  testing::internal::CaptureStderr();
  play.draw();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("OpenGL error"), std::string::npos) << err;
  // The run's one chart row, along the bottom: 40 ticks of fore thrust in
  // its control colour, then 20 of up thrust in its own, at 0.02 view units
  // (0.48 pixels) a tick.
  const std::array<int, 3> fore = {0xff, 0xd8, 0x3d}, up = {0x5f, 0xdc, 0x56};
  int fore_n = 0, up_n = 0, last_fore = -1, first_up = 64;
  for (int x = 0; x < 64; ++x) {
    const auto p = pixel(x, 2);
    if (p == fore) ++fore_n, last_fore = x;
    if (p == up) ++up_n, first_up = std::min(first_up, x);
  }
  EXPECT_EQ(fore_n, 19);
  EXPECT_EQ(up_n, 10);
  EXPECT_LT(last_fore, first_up);
}

TEST_F(PlayTest, PathSelectStopsWhereAStoredPathReallyEnds) {
  // A stored path asking for more ticks than its run lasts here: the run
  // leaves through "out" long before the controls run out.
  // The store is process-wide: its zone lives as long, so no later test's
  // zone can share its address.
  static const std::unique_ptr<Zone> stored = make_floor_zone("floor-stored");
  Zone* floor = stored.get();
  auto fake = std::make_shared<Path>();
  fake->zone = floor;
  fake->from_portal = &floor->portals[0];
  DeadPathSeg seg;
  seg.control = thrust(0, 1);
  seg.ticks = 3000;
  fake->segs.push_back(seg);
  fake->to_portal = &floor->portals[1];
  fake->ticks = 3000;
  PathsDB::add_path("", fake);
  Play play;
  play.launch(floor, 0);
  play.handle_event(key(key_mode_toggle));
  PathSelectOverlay* ps = play.path_select_overlay;
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->tick, 3000u);
  for (int i = 0; i < 30000 && play.at->get_tick() == 0; ++i) {
    play.update(0.02f);
    SDL_Delay(1);
  }
  EXPECT_EQ(play.at->get_status(), STATUS_WON);
  EXPECT_LT(ps->tick, 3000u);
  EXPECT_EQ(ps->tick, play.at->get_tick());
  play.handle_event(key(key_quit));
  EXPECT_EQ(play.mode, MODE_DIRECT);
}

namespace {
std::vector<std::string> typeset_texts;
std::vector<Box2f> typeset_bounds;
SpriteRef capture_text(const std::string& text, const TypesetParams& params) {
  typeset_texts.push_back(text);
  return PlayTest::white_text(text, params);
}
}  // namespace

TEST_F(PlayTest, HelpAndPromptTextsNameTheBoundKeys) {
  typeset_texts.clear();
  Play::typeset = capture_text;
  PromptOverlay::typeset = capture_text;
  const auto K = [](SDL_Scancode c) { return scancode_name(c); };
  Play play;
  const auto has = [](const std::string& prefix) {
    for (const std::string& t : typeset_texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("{key:" + K(key_keys) + "} show keys"));
  EXPECT_TRUE(has("{key:" + K(key_onward) + "} travel through portal\n{key:" + K(key_backward) +
                  "} rewind path\n{key:" + K(key_fore) + "}{key:" + K(key_aft) + "}"));
  EXPECT_TRUE(has("{key:" + K(key_backward) + "} travel backward through portal\n"));
  EXPECT_TRUE(has("{key:" + K(key_menu_up) + "}{key:" + K(key_menu_down) + "}{key:" + K(key_menu_left) +
                  "}{key:" + K(key_menu_right) + "}select    {key:" + K(key_select) + "} activate    {key:" +
                  K(key_quit) + "} to team select"));
  auto won = winning();
  play.launch(*won);
  play.update(0.066f);
  typeset_texts.clear();
  play.handle_event(key(key_backward));
  ASSERT_EQ(typeset_texts.size(), 1u);
  EXPECT_EQ(typeset_texts[0], "Tap {key:" + K(key_backward) + "} again to rewind to portal.\n Any other key cancels.");
  play.handle_event(key(SDL_SCANCODE_Z));
  typeset_texts.clear();
  play.handle_event(key(key_mode_toggle));
  EXPECT_TRUE(has("show keys {key:" + K(key_keys) + "}"));
  EXPECT_TRUE(has("select {key:" + K(key_path_up) + "}{key:" + K(key_path_down) +
                  "}\njump time to start, gem, or end {key:" + K(key_past) + "}{key:" + K(key_future) +
                  "}\nrun time {key:" + K(key_time_slow) + "} + {key:" + K(key_past) + "}{key:" + K(key_future) +
                  "}\nleave {key:" + K(key_mode_toggle) + "}\nhide keys{key:" + K(key_keys) + "}"));
}

// The key help is drawn over whatever the zone shows: over a white
// picture, the ground right beside its white letters is dark, for the
// one-line hint and for the full list alike.
TEST_F(PlayTest, KeyHelpStandsOnADarkGroundOverALightPicture) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  Play::typeset = typeset_sprite;
  ScreenTarget screen;
  Play play;
  play.launch(floor, 0);
  play.update(0.02f);
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "the list" : "the hint");
    play.show_keys = shown;
    ASSERT_EQ(play.key_help_choice().size(), 1u);
    screen.begin(1, 1, 1);
    play.draw_key_help();
    screen.read();
    const auto [letters, beside, sum] = screen.ground_beside_ink(4, 1275, 4, 715, 235, 3);
    ASSERT_GT(letters, shown ? 5000 : 300);
    ASSERT_GT(beside, 100);
    EXPECT_LE(sum / beside, 90) << "mean shade beside the letters: " << sum / beside;
  }
}

TEST_F(PlayTest, LabKeyListClearsTheCentredMenuLine) {
  // The shipped fonts, at the test window's aspect (where the menu line wraps).
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  Play::typeset = [](const std::string& text, const TypesetParams& params) {
    typeset_texts.push_back(text);
    typeset_bounds.push_back(typeset_mesh(text, params).bounds);
    return PlayTest::white_text(text, params);
  };
  typeset_texts.clear();
  typeset_bounds.clear();
  Play play;
  const auto bounds_of = [](const std::string& ending) {
    for (size_t i = 0; i < typeset_texts.size(); ++i)
      if (typeset_texts[i].size() >= ending.size() &&
          typeset_texts[i].compare(typeset_texts[i].size() - ending.size(), ending.size(), ending) == 0)
        return std::optional<Box2f>(typeset_bounds[i]);
    return std::optional<Box2f>();
  };
  const auto list = bounds_of("} hide keys"), menu = bounds_of(" to team select"), open = bounds_of(" back");
  ASSERT_TRUE(list && menu && open);
  EXPECT_GT(list->min.c[1], menu->max.c[1]);
  EXPECT_GT(list->min.c[1], open->max.c[1]);
  EXPECT_LT(list->max.c[1], 0.0f);  // still in the lower half
}

namespace {

// Drives a running play screen from the main loop's frame hook: once its
// run is won, presses the key; gives up (closing the window) after 20 s.
struct Driver {
  Play* play;
  SDL_Scancode key;
  uint32_t started = SDL_GetTicks();
  bool pressed = false;
  static void hook(void* arg) {
    auto* d = static_cast<Driver*>(arg);
    if (SDL_GetTicks() - d->started > 20000) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return;
    }
    if (!d->pressed && d->play->at && d->play->at->get_status() == STATUS_WON) {
      SDL_Event e = PlayTest::key_event(d->key);
      SDL_PushEvent(&e);
      d->pressed = true;
    }
  }
};

}  // namespace

TEST_F(PlayTest, OnwardAfterWinningASingleLevelReturnsToItsCaller) {
  // A challenge is won by taking every gem: without gems (which would need
  // the game's gem meshes to draw), at its first tick.
  single->gems.clear();
  auto won = record_run(start_of(single), {{thrust(0, 1), 50}});
  ASSERT_EQ(won->segs.size(), 1u);
  ASSERT_LT(won->segs[0].ticks, 50u);
  Play play;
  play.launch(*won);
  Driver driver{&play, key_onward};
  Basis::add_frame_hook(Driver::hook, &driver);
  bool quit_all = false;
  Basis::run(&play, &quit_all);
  Basis::remove_frame_hook(Driver::hook, &driver);
  EXPECT_TRUE(driver.pressed);
  EXPECT_FALSE(quit_all);  // left by the key, not by closing the window
  EXPECT_EQ(play.at->get_status(), STATUS_WON);
}

}  // namespace play_gl_play_test
