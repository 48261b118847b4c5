// Idle screens redraw only what moves: the picture they show after a
// clipped frame must equal the whole redraw of the same state. The program
// is started on a copy of the shipped data in a 1280 x 720 window with 4x
// antialiasing, as a player runs it, and the screens are driven frame by
// frame with fixed times.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sound/engine.h"
#include "audio/game_sound.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "core/loader.h"
#include "core/work_queue.h"
#include "play/play.h"
#include "story/intro.h"
#include "styles/style_gl.h"
#include "teams/team.h"
#include "teams/team_menu.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/window_fixture.h"

namespace play_idle_idle_redraw_test {

namespace {

namespace fs = std::filesystem;

constexpr int W = 1280, H = 720;

// The data copy and HOME of this process, removed when the tests end.
fs::path process_root() {
  return fs::path(::testing::TempDir()) / ("idle_redraw_" + std::to_string(getpid()));
}

class RemoveCopy : public ::testing::Environment {
 public:
  void TearDown() override { fs::remove_all(process_root()); }
};
const auto* const remove_copy = ::testing::AddGlobalTestEnvironment(new RemoveCopy);

// The game as main starts it, every loading phase done, in a fresh copy of
// the data and a fresh HOME; once a process, since the drawing code keeps
// its programs and the window lives as long as they do.
::testing::AssertionResult start_program() {
  static bool started = false;
  if (started) return ::testing::AssertionSuccess();
  const fs::path root = process_root();
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::copy(fs::path(ORMIK_DATA), root / "game", fs::copy_options::recursive);
  setenv("HOME", (root / "home").c_str(), 1);
  if (chdir((root / "game").c_str()) != 0) return ::testing::AssertionFailure() << "no data copy";
  window_aa_samples = 4;
  Graphics::screen_x = W;
  Graphics::screen_y = H;
  Graphics::fullscreen = false;
  if (SDL_Init(SDL_INIT_TIMER) != 0) return ::testing::AssertionFailure() << SDL_GetError();
  main_thread_id = SDL_ThreadID();
  main_queue = std::make_unique<MainThreadQueue>();
  if (!Graphics::init(Graphics::GRAPHICS_STENCIL)) return ::testing::AssertionFailure() << "no window";
  if (!start_framebuffers()) return ::testing::AssertionFailure() << "no framebuffers";
  install_style_gl();
  if (!Sound::init(false)) return ::testing::AssertionFailure() << "no sound";
  GameSound::connect();
  Loadable::init();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  Loadable::allow_phase(4294967294u);
  while (!Loadable::phase_done(4294967294u)) {
    run_frame_hooks();
    SDL_Delay(5);
  }
  started = true;
  return ::testing::AssertionSuccess();
}

// Run with 4x antialiasing (the output multisampled) and without (the
// window drawn into).
class IdleRedrawTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_program());
    if (window_aa_samples != GetParam()) {
      window_aa_samples = GetParam();
      ASSERT_TRUE(start_framebuffers());
    }
    ASSERT_EQ(Framebuffer::output().fb != 0, GetParam() > 1);
  }
  void TearDown() override {
    Basis::layers.clear();
    Team::current = nullptr;
  }

  static std::vector<uint32_t> window_pixels() {
    std::vector<uint32_t> px(size_t(W) * H);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (uint32_t& p : px) p |= 0xff000000u;  // colour only
    return px;
  }

  static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  static void frame(Basis::Screen& screen, float dt) {
    run_frame_hooks();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    screen.update(dt);
    screen.draw();
    SDL_GL_SwapWindow(Graphics::window);
  }

  // Runs idle frames of the top screen; every few frames the picture shown
  // is compared with the screen drawn again whole, as a screen that is not
  // on top is. Returns how many compared frames were clipped; the clips
  // must be smaller than the window.
  // before, when given, runs ahead of each frame with its number.
  int compare_idle_frames(Basis::Screen& screen, int frames, float dt,
                          const std::function<void(int)>& before = nullptr) {
    int clipped = 0;
    for (int i = 0; i < frames; ++i) {
      if (before) before(i);
      run_frame_hooks();
      screen.update(dt);
      screen.draw();
      if (i % 4 == 3) {
        Framebuffer::Rect clip;
        const bool was_clipped = Framebuffer::last_frame_clipped(&clip);
        const std::vector<uint32_t> shown = window_pixels();
        Basis::layers.pop_back();
        screen.draw();
        const std::vector<uint32_t> whole = window_pixels();
        Basis::layers.push_back(Basis::Layer{&screen, false});
        EXPECT_FALSE(Framebuffer::last_frame_clipped(nullptr));
        EXPECT_EQ(differing(shown, whole), 0) << "frame " << i << " clip " << clip.x0 << "," << clip.y0
                                             << " - " << clip.x1 << "," << clip.y1;
        if (was_clipped) {
          ++clipped;
          EXPECT_LT(double(clip.x1 - clip.x0) * double(clip.y1 - clip.y0), 0.5 * W * H);
        }
      }
      SDL_GL_SwapWindow(Graphics::window);
    }
    return clipped;
  }
};

INSTANTIATE_TEST_SUITE_P(Samples, IdleRedrawTest, ::testing::Values(4u, 0u));

// Without antialiasing the menu is drawn whole: two copies would cost more.
TEST_P(IdleRedrawTest, TeamMenuRedrawsOnlyTheLetters) {
  const bool partial = GetParam() > 1;
  Team* team = Team::create("Ada", "Cy", "Bo", "Dot");
  ASSERT_TRUE(team);
  IntroOrmik intro;
  ASSERT_FALSE(intro.letters.empty());
  for (Letter& l : intro.letters) l.sound = nullptr;
  TeamMenu menu(menu_letters(intro), Vector3f(intro.view_center.x, intro.view_center.y, intro.view_scale));
  Basis::layers.push_back(Basis::Layer{&menu, false});
  // The camera eases away and the menu slides in over the first second.
  for (int i = 0; i < 150; ++i) frame(menu, 0.01f);
  // Frames of 33 ms step the letters three or four times each.
  const int clipped = compare_idle_frames(menu, 40, 0.033f);
  if (partial) EXPECT_GE(clipped, 8);
  else EXPECT_EQ(clipped, 0);

  // Moving the selection draws whole frames until the row stands still.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = key_menu_right.code;
  menu.handle_event(key);
  frame(menu, 0.033f);
  EXPECT_FALSE(Framebuffer::last_frame_clipped(nullptr));
  for (int i = 0; i < 200; ++i) frame(menu, 0.033f);
  EXPECT_EQ(compare_idle_frames(menu, 20, 0.033f) >= 4, partial);
}

TEST_P(IdleRedrawTest, LabRedrawsOnlyWhatMovesByItself) {
  Team* team = Team::create("Eve", "Fay", "Gus", "Hal");
  ASSERT_TRUE(team && team->world);
  team->save();
  Team::set_current_team(team);
  auto play = std::make_unique<Play>();
  play->launch_lab();
  play->cutscene_queue.clear();
  frame(*play, 0.033f);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_SPACE;  // declines the tutorial
  play->handle_event(key);
  Basis::layers.push_back(Basis::Layer{play.get(), false});
  // Until the camera and the portal's glow have settled.
  for (int i = 0; i < 400; ++i) frame(*play, 0.033f);
  EXPECT_GE(compare_idle_frames(*play, 24, 0.033f), 4);

  // Keys that change nothing but what the lab shows: the key list shown and
  // hidden again, a frame after a whole one.
  const auto press = [&](SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    play->handle_event(e);
  };
  EXPECT_GE(compare_idle_frames(*play, 16, 0.033f,
                                [&](int i) {
                                  if (i == 5 || i == 13) press(key_keys.code);
                                }),
            2);

  // The computer on: its screen lights and its nine lights flicker.
  bool done = false;
  SDL_Event select{};
  select.type = SDL_KEYDOWN;
  select.key.keysym.scancode = key_select.code;
  play->paths_computer_input(select, done);
  ASSERT_TRUE(play->paths_computer);
  for (int i = 0; i < 4; ++i) frame(*play, 0.033f);
  const ComputerLights before = play->computer_lights;
  EXPECT_GE(compare_idle_frames(*play, 40, 0.033f), 8);
  EXPECT_NE(play->computer_lights, before);

  Basis::layers.clear();
  play.reset();
}

}  // namespace

}  // namespace play_idle_idle_redraw_test
