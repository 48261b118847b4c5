#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "util/Basis/Basis.h"
#include "util/Basis/ProgramHooks.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"
#include "util/Graphics/window_fixture.h"

namespace util_Basis_program_hooks_test {

namespace {

namespace fs = std::filesystem;

SDL_Event key_event(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

TEST(ProgramHooks, KeyRepeatsAreSwallowed) {
  EXPECT_TRUE(filter_key_repeat(key_event(SDL_KEYDOWN, SDLK_a, 1), nullptr));
  EXPECT_TRUE(filter_key_repeat(key_event(SDL_KEYUP, SDLK_a, 1), nullptr));
  EXPECT_FALSE(filter_key_repeat(key_event(SDL_KEYDOWN, SDLK_a), nullptr));
  EXPECT_FALSE(filter_key_repeat(key_event(SDL_KEYUP, SDLK_F12), nullptr));
  SDL_Event other{};
  other.type = SDL_MOUSEMOTION;
  EXPECT_FALSE(filter_key_repeat(other, nullptr));
}

TEST(ProgramHooks, F5TogglesBakedSprites) {
  ASSERT_TRUE(draw_baked_sprites);
  EXPECT_FALSE(toggle_baked_sprites(key_event(SDL_KEYUP, SDLK_F5), nullptr));
  EXPECT_FALSE(toggle_baked_sprites(key_event(SDL_KEYDOWN, SDLK_F4), nullptr));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(toggle_baked_sprites(key_event(SDL_KEYDOWN, SDLK_F5), nullptr));
  EXPECT_FALSE(draw_baked_sprites);
  EXPECT_TRUE(toggle_baked_sprites(key_event(SDL_KEYDOWN, SDLK_F5), nullptr));
  EXPECT_TRUE(draw_baked_sprites);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Not drawing baked sprites.\nDrawing baked sprites.\n");
}

TEST(ProgramHooks, FrameRateIsReportedAboutOnceASecondWhenAsked) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  Basis::frame_compute_ms = 5.0;
  debug_report_fps = true;
  testing::internal::CaptureStdout();
  report_fps(nullptr);  // starts the clock
  report_fps(nullptr);
  SDL_Delay(1010);
  report_fps(nullptr);
  report_fps(nullptr);  // too soon again
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Compute takes 5ms per frame == 200 fps.\n");
  debug_report_fps = false;
}

// Draws a frame whose colour changes each frame: red, then green, ...
struct ColourScreen : Basis::Screen {
  void update(float) override {
    if (frame == frames) Basis::quit(this);
  }
  void draw() override {
    const float colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float* c = colours[frame % 3];
    glClearColor(c[0], c[1], c[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A white lower-left corner shows which way up the image is.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 4);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ++frame;
  }
  int frame = 0;
  int frames = 2;
};

class ScreenshotTest : public WindowTest {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("ormik-shot-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    WindowTest::SetUp();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Basis::add_event_hook(filter_key_repeat, nullptr);
    Basis::add_event_hook(take_screenshot, nullptr);
    Basis::add_swap_hook(save_pending_screenshot, nullptr);
  }
  void TearDown() override {
    Basis::remove_event_hook(filter_key_repeat, nullptr);
    Basis::remove_event_hook(take_screenshot, nullptr);
    Basis::remove_swap_hook(save_pending_screenshot, nullptr);
    WindowTest::TearDown();
    fs::remove_all(home);
  }
  fs::path shots() const { return home / ".ormik" / "screenshots"; }
  fs::path home;
};

// Top-left pixel of the image (the last row of the bottom-up array).
uint32_t top_left(const std::vector<uint32_t>& px, unsigned w, unsigned h) {
  return px[size_t(h - 1) * w];
}

TEST_F(ScreenshotTest, F12SavesWhatWasDrawnUnderTheNextFreeNumbers) {
  SDL_Event f12 = key_event(SDL_KEYDOWN, SDLK_F12);
  SDL_Event held = key_event(SDL_KEYDOWN, SDLK_F12, 1);
  // Frame 1 (red) for the press; the repeat is swallowed. Frame 2 (green)
  // for the second press.
  ColourScreen screen;
  SDL_PushEvent(&f12);
  SDL_PushEvent(&held);
  screen.frames = 2;
  // Second press arrives after the first frame: post it from a frame hook.
  static SDL_Event second;
  second = f12;
  static int hook_frames = 0;
  hook_frames = 0;
  auto post_second = [](void*) {
    if (++hook_frames == 2) SDL_PushEvent(&second);
  };
  Basis::add_frame_hook(post_second, nullptr);
  Basis::run(&screen, nullptr);
  Basis::remove_frame_hook(post_second, nullptr);

  const struct {
    const char* name;
    uint32_t colour;  // RGBA bytes in memory order
  } expected[] = {{"ormik0000.png", 0xff0000ffu}, {"ormik0001.png", 0xff00ff00u}};
  for (const auto& e : expected) {
    std::ifstream in(shots() / e.name, std::ios::binary);
    ASSERT_TRUE(in) << e.name;
    // The header: 8 bits a channel, colour type 6 (RGBA).
    char header[26] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(header[24], 8) << e.name;
    EXPECT_EQ(header[25], 6) << e.name;
    in.seekg(0);
    unsigned w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(load_png(in, w, h, px, true)) << e.name;
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_EQ(top_left(px, w, h), e.colour) << e.name;
    EXPECT_EQ(px[0], 0xffffffffu) << e.name;  // bottom-left corner
  }
  EXPECT_FALSE(fs::exists(shots() / "ormik0002.png"));
  // Only the two images: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(shots()), fs::directory_iterator()), 2);
}

TEST_F(ScreenshotTest, TakenNamesAreSkipped) {
  fs::create_directories(shots());
  std::ofstream(shots() / "ormik0000.png") << "mine";
  SDL_Event f12 = key_event(SDL_KEYDOWN, SDLK_F12);
  SDL_PushEvent(&f12);
  ColourScreen screen;
  screen.frames = 1;
  Basis::run(&screen, nullptr);
  // One new image beside the player's own file, which stays as it was.
  EXPECT_EQ(std::distance(fs::directory_iterator(shots()), fs::directory_iterator()), 2);
  std::ifstream mine(shots() / "ormik0000.png");
  std::string text;
  mine >> text;
  EXPECT_EQ(text, "mine");
}

TEST_F(ScreenshotTest, BlockedFolderWritesNothingButUsesUpTheNumber) {
  // A file where the folder should be.
  fs::create_directories(home / ".ormik");
  std::ofstream(shots()) << "in the way";
  SDL_Event f12 = key_event(SDL_KEYDOWN, SDLK_F12);
  SDL_PushEvent(&f12);
  ColourScreen screen;
  screen.frames = 1;
  testing::internal::CaptureStderr();
  Basis::run(&screen, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  // The save names the screenshot it could not write.
  const std::string lead = "Error saving %USER%/screenshots/ormik";
  const size_t at = err.find(lead);
  ASSERT_NE(at, std::string::npos) << err;
  const unsigned failed = unsigned(std::stoul(err.substr(at + lead.size(), 4)));
  EXPECT_TRUE(fs::is_regular_file(shots()));

  // Once the folder can be made, the next press takes the next number.
  fs::remove(shots());
  SDL_PushEvent(&f12);
  ColourScreen again;
  again.frames = 1;
  Basis::run(&again, nullptr);
  char name[32];
  std::snprintf(name, sizeof name, "ormik%04u.png", failed + 1);
  EXPECT_TRUE(fs::exists(shots() / name)) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(shots()), fs::directory_iterator()), 1);
}

}  // namespace

}  // namespace util_Basis_program_hooks_test
