#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "sprites/typeset.h"
#include "story/config_overlay.h"
#include "story_fixture.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/screen_target.h"
#include "util/Graphics/window_fixture.h"

namespace story_gl_config_overlay_test {

namespace {

// The menu with its texts recorded instead of typeset (each a plain
// sprite), a fixed list of display modes, the configuration saved into a
// fresh home folder and put back afterwards.
class ConfigOverlayTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    // A folder of its own for each test: the user folder once made is not
    // looked for again while HOME names it.
    home_ = std::filesystem::path(testing::TempDir()) /
            ("config-home-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    old_home_ = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home_.c_str(), 1);
    ConfigOverlay::typeset = [this](const std::string& text, const TypesetParams& p) {
      texts.push_back(text);
      heights.push_back(p.height);
      return SpriteRef(new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(0.1, 0.07)),
                                       Vector4f(1, 1, 1, 1)));
    };
    ConfigOverlay::display_modes = [] {
      return std::vector<std::pair<uint32_t, uint32_t>>{{1280, 720}, {64, 48}};
    };
    saved_music_ = sound_music_volume;
    saved_omk_ = sound_omk_volume;
    saved_past_ = key_past;
    saved_fore_ = key_fore;
    saved_sound_ = sound_enabled;
    saved_w_ = window_width;
    saved_h_ = window_height;
    saved_fs_ = window_fullscreen;
    sound_enabled = true;
    window_width = 64;
    window_height = 48;
  }
  void TearDown() override {
    sound_music_volume = saved_music_;
    sound_omk_volume = saved_omk_;
    key_past = saved_past_;
    key_fore = saved_fore_;
    sound_enabled = saved_sound_;
    window_width = saved_w_;
    window_height = saved_h_;
    window_fullscreen = saved_fs_;
    ConfigOverlay::typeset = typeset_sprite;
    setenv("HOME", old_home_.c_str(), 1);
    std::filesystem::remove_all(home_);
  }
  std::string config_file() const {
    std::ifstream in(home_ / ".ormik" / "ormik.conf");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool send(ConfigOverlay& o, SDL_Scancode code) {
    bool done = true;
    o.handle_event(key(SDLK_UNKNOWN, code), done);
    return done;
  }
  void select_row(ConfigOverlay& o, unsigned row) { o.current_item = row; }

  // Starts the framebuffers with 4 samples, has the driver refuse the
  // multisampled output (the window is wider than a target may be while
  // its pieces are made), and looks at the antialiasing row in the shipped
  // fonts before and after the player changes it: what is wrong, or "".
  std::string restart_marks_after_a_refused_output() {
    window_aa_samples = 4;
    if (!Framebuffer::init()) return "no framebuffers\n";
    if (!Framebuffer::output_pending()) return "driver without multisampling\n";
    const std::string messages = refuse_multisampled_output();
    if (messages.find("drawing without antialiasing") == std::string::npos || Framebuffer::output().fb != 0)
      return "no refusal:\n" + messages;

    ShippedFonts fonts;
    if (!fonts.load()) return "no fonts\n";
    ConfigOverlay::typeset = typeset_sprite;
    ScreenTarget screen;
    window_width = 1280;
    window_height = 720;
    ConfigOverlay o;
    auto* row = dynamic_cast<SamplesItem*>(o.items[7].get());
    if (!row) return "row 7 is not the antialiasing row\n";
    // Red ink of the restart mark right of the row's value.
    const auto restart_marked = [&] {
      o.draw();  // typesets what is made on first use, which binds the window
      screen.begin(0, 0, 0);
      o.draw();
      screen.read();
      const double y = o.scroll - 0.08 * 7;
      int red = 0;
      for (int r = screen.py(y); r <= screen.py(y + 0.07); ++r)
        for (int c = screen.px(0.45); c < screen.px(screen.aspect()); ++c) {
          const auto p = screen.rgb(c, r);
          red += p[0] > 120 && p[1] < 80 && p[2] < 80;
        }
      return red > 20;
    };
    std::ostringstream out;
    if (row->sample_counts[row->selected] != 4) out << "shows " << row->sample_counts[row->selected] << "\n";
    if (restart_marked()) out << "asks for a restart, nothing changed\n";
    select_row(o, 7);
    send(o, key_config_left);
    if (window_aa_samples != 2) out << "left gave " << window_aa_samples << "\n";
    if (!restart_marked()) out << "asks for no restart, changed\n";
    return out.str();
  }

  std::vector<std::string> texts;
  std::vector<double> heights;
  std::filesystem::path home_;
  std::string old_home_;
  float saved_music_, saved_omk_;
  X_SDL_Scancode saved_past_, saved_fore_;
  bool saved_sound_, saved_fs_;
  unsigned saved_w_, saved_h_;
};

const char* const Labels[29] = {
    "Sound",          "  Music Volume",        "  Sound Volume", "  Omk Volume",
    "Video",          "  Resolution",          "  Full-Screen",  "  AA Samples",
    "  Simple Future", "  Simple Load Screen", "Key Bindings",   "  [reset all]",
    "  Toggle Path Select", "  In-Game",       "    Omk Fore",   "    Omk Aft",
    "    Omk Left",   "    Omk Right",         "    Past",       "    Future",
    "    Faster Time", "    Slower Time",      "  At Portal",    "    Onward",
    "    Backward",   "  Path Select",         "    Path Up",    "    Path Down",
    "[done]"};

TEST_F(ConfigOverlayTest, RowsInMenuOrderWithEveryTextTypesetOnceOnOpening) {
  ConfigOverlay o;
  ASSERT_EQ(o.items.size(), 29u);
  EXPECT_EQ(o.current_item, 1u);
  EXPECT_EQ(texts.size(), 46u);
  for (const char* l : Labels)
    EXPECT_NE(std::find(texts.begin(), texts.end(), l), texts.end()) << l;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Configure"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "64 x 48"), texts.end());
  EXPECT_EQ(texts.back(),
            "(use {key:up}{key:down}{key:left}{key:right}{key:return}{key:escape})");
  EXPECT_FLOAT_EQ(o.scroll, o.target_scroll());
  EXPECT_FLOAT_EQ(o.scroll, 0.82f);
  EXPECT_FLOAT_EQ(float(heights[0]), 0.056f);

  sound_enabled = false;
  texts.clear();
  ConfigOverlay quiet;
  EXPECT_EQ(quiet.items.size(), 27u);
  EXPECT_EQ(texts[1], "  (Disabled in ormik.conf)");
  EXPECT_EQ(quiet.current_item, 3u);  // "  Resolution"
  EXPECT_EQ(texts.size(), 44u);
}

TEST_F(ConfigOverlayTest, SelectionSkipsHeadingsAndNeverWraps) {
  ConfigOverlay o;
  struct Case {
    unsigned from;
    SDL_Scancode key;
    unsigned to;
  } cases[] = {
      {1, key_config_up, 1},    // only a heading above
      {28, key_config_down, 28},  // the last row
      {12, key_config_up, 11},  // Toggle Path Select -> [reset all]
      {11, key_config_down, 12},
      {21, key_config_down, 23},  // Slower Time skips At Portal
      {14, key_config_up, 12},    // Omk Fore skips In-Game
  };
  for (const Case& c : cases) {
    select_row(o, c.from);
    EXPECT_FALSE(send(o, c.key));
    EXPECT_EQ(o.current_item, c.to) << c.from;
  }
}

TEST_F(ConfigOverlayTest, QuitClosesUnlessAKeyRowIsWaitingThenItBecomesTheBinding) {
  ConfigOverlay o;
  EXPECT_TRUE(send(o, key_quit));
  select_row(o, 14);  // Omk Fore
  auto* row = dynamic_cast<KeyItem*>(o.items[14].get());
  ASSERT_TRUE(row);
  EXPECT_FALSE(send(o, key_config_select));
  EXPECT_TRUE(row->waiting);
  EXPECT_EQ(texts.back(), "[press a key]");
  EXPECT_FALSE(send(o, SDL_SCANCODE_UNKNOWN));  // no name: swallowed, still waiting
  EXPECT_TRUE(row->waiting);
  EXPECT_FALSE(send(o, key_config_down));  // even navigation is bound
  EXPECT_EQ(o.current_item, 14u);
  EXPECT_FALSE(row->waiting);
  EXPECT_EQ(SDL_Scancode(key_fore), SDL_Scancode(key_config_down));
  EXPECT_EQ(texts.back(), "{key:" + scancode_name(key_config_down) + "}");
  EXPECT_NE(config_file().find("key.fore " + scancode_name(key_config_down)), std::string::npos);
  send(o, key_config_select);
  EXPECT_FALSE(send(o, key_quit));
  EXPECT_EQ(SDL_Scancode(key_fore), SDL_Scancode(key_quit));
}

TEST_F(ConfigOverlayTest, ResetAllRestoresEveryKeyRowAndDoneCloses) {
  ConfigOverlay o;
  key_past = SDL_SCANCODE_W;
  key_fore = SDL_SCANCODE_Q;
  select_row(o, 11);
  EXPECT_FALSE(send(o, key_config_select));
  EXPECT_EQ(SDL_Scancode(key_past), SDL_SCANCODE_A);
  EXPECT_EQ(SDL_Scancode(key_fore), SDL_SCANCODE_UP);
  EXPECT_NE(config_file().find("key.past a"), std::string::npos);
  select_row(o, 28);
  EXPECT_TRUE(send(o, key_config_select));
}

TEST_F(ConfigOverlayTest, VolumeStepsClampAndSelectMutesAndRestores) {
  ConfigOverlay o;
  sound_music_volume = 0.8f;
  select_row(o, 1);
  send(o, key_config_left);
  EXPECT_FLOAT_EQ(sound_music_volume, 0.76875f);
  send(o, key_config_select);
  EXPECT_EQ(sound_music_volume, 0.0f);
  send(o, key_config_select);
  EXPECT_FLOAT_EQ(sound_music_volume, 0.8f);
  sound_music_volume = 0.02f;
  send(o, key_config_left);
  EXPECT_EQ(sound_music_volume, 0.0f);
  sound_omk_volume = 1.0f;
  select_row(o, 3);
  send(o, key_config_right);
  EXPECT_EQ(sound_omk_volume, 1.0f);
  EXPECT_NE(config_file().find("sound.omk-volume"), std::string::npos);  // saved anyway
}

TEST_F(ConfigOverlayTest, ResolutionAndTogglesWriteTheConfiguration) {
  ConfigOverlay o;
  auto* res = dynamic_cast<ResolutionItem*>(o.items[5].get());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->resolutions.front(), std::make_pair(64u, 48u));  // the window in force
  EXPECT_EQ(res->selected, 0u);
  select_row(o, 5);
  send(o, key_config_left);  // already first: nothing, and nothing saved
  EXPECT_EQ(window_width, 64u);
  EXPECT_EQ(config_file(), "");
  send(o, key_config_right);
  EXPECT_EQ(window_width, 800u);
  EXPECT_EQ(window_height, 600u);
  EXPECT_EQ(texts.back(), "800 x 600");
  window_fullscreen = false;
  select_row(o, 6);
  send(o, key_config_left);
  EXPECT_TRUE(window_fullscreen);
  send(o, key_config_right);
  EXPECT_FALSE(window_fullscreen);
}

TEST_F(ConfigOverlayTest, ScrollEasesTowardTheSelection) {
  ConfigOverlay o;
  select_row(o, 28);
  bool done = true;
  o.update(0.1f, done);
  EXPECT_FALSE(done);
  EXPECT_NEAR(o.scroll, 0.82f + (1.35f - 0.82f) / 2, 1e-5);
}

TEST_F(ConfigOverlayTest, EveryLabelStaysOnOneLineInsideItsRowAtOneSize) {
  // The shipped fonts: a label too long for the label column must not wrap
  // into the row below nor run into the value column, and every label is
  // set at the same size, the layout's unless one would not fit.
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  for (bool sound : {true, false}) {
    sound_enabled = sound;
    std::vector<std::pair<std::string, Box2f>> bounds;
    std::vector<double> sizes;
    ConfigOverlay::typeset = [&](const std::string& text, const TypesetParams& p) {
      bounds.emplace_back(text, typeset_mesh(text, p).bounds);
      sizes.push_back(p.height);
      return typeset_sprite(text, p);
    };
    ConfigOverlay o;
    ASSERT_EQ(bounds.size(), sizes.size());
    double label_size = 0;
    std::vector<std::string> labels(std::begin(Labels), std::end(Labels));
    if (!sound) labels.erase(labels.begin() + 1, labels.begin() + 4);
    if (!sound) labels.insert(labels.begin() + 1, "  (Disabled in ormik.conf)");
    ASSERT_EQ(labels.size(), o.items.size());
    for (size_t row = 0; row < o.items.size(); ++row) {
      const std::string& l = labels[row];
      auto f = std::find_if(bounds.begin(), bounds.end(), [&](const auto& b) { return b.first == l; });
      ASSERT_NE(f, bounds.end()) << l;
      const double size = sizes[size_t(f - bounds.begin())];
      if (label_size == 0) label_size = size;
      EXPECT_EQ(size, label_size) << l;
      const Box2f& b = f->second;
      EXPECT_GE(b.min.c[0], -0.63f - 1e-4f) << l;
      if (!o.items[row]->is_title()) {
        EXPECT_LE(b.max.c[0], -0.01f) << l;  // clear of the values
      }
      EXPECT_LE(b.max.c[0], 1.0f) << l;
      EXPECT_GE(b.min.c[1], 0.07f - 0.08f - 1e-4f) << l;  // above the next row's band
    }
    EXPECT_GT(label_size, 0.045);  // still a readable size
    EXPECT_LE(label_size, 0.056f);
  }
}

// The menu at a player's window size in the shipped fonts, over a black
// and over a white picture: every label and every value stands out from
// the ground right behind it.
TEST_F(ConfigOverlayTest, EveryRowReadsOverADarkOrALightPicture) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  ConfigOverlay::typeset = typeset_sprite;
  ScreenTarget screen;
  window_width = 1280;
  window_height = 720;
  ConfigOverlay o;
  // The strongest difference from the most common shade within an area of
  // the view.
  auto contrast = [&](double x0, double y0, double x1, double y1) {
    std::array<int, 256> count{};
    for (int y = screen.py(y0); y <= screen.py(y1); ++y)
      for (int x = screen.px(x0); x <= screen.px(x1); ++x) ++count[size_t(screen.lum(x, y))];
    const int ground = int(std::max_element(count.begin(), count.end()) - count.begin());
    int most = 0;
    for (int l = 0; l < 256; ++l)
      if (count[size_t(l)]) most = std::max(most, std::abs(l - ground));
    return most;
  };
  o.draw();  // typesets the values made on first use, which binds the window
  for (float picture : {0.0f, 1.0f}) {
    screen.begin(picture, picture, picture);
    o.draw();
    screen.read();
    int rows = 0;
    for (size_t i = 0; i < o.items.size(); ++i) {
      const double y = o.scroll - 0.08 * double(i);
      if (y < -0.95) break;  // below the window
      SCOPED_TRACE(std::string(Labels[i]) + (picture > 0 ? " over white" : " over black"));
      EXPECT_GE(contrast(-0.63, y, -0.03, y + 0.07), 120) << "label";
      if (!o.items[i]->is_title() && !dynamic_cast<ButtonItem*>(o.items[i].get())) {
        EXPECT_GE(contrast(0.0, y, 0.55, y + 0.07), 120) << "value";  // the volume knob too
        ++rows;
      }
    }
    EXPECT_GE(rows, 10);
  }
}

// Rows the window cuts are left out, plates and all, and a mark at the top
// or bottom of the strip beside the list says where more rows lie.
TEST_F(ConfigOverlayTest, RowsCutByTheWindowAreLeftOutAndMarked) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  ConfigOverlay::typeset = typeset_sprite;
  ScreenTarget screen;
  window_width = 1280;
  window_height = 720;
  ConfigOverlay o;
  ASSERT_EQ(o.items.size(), 29u);
  o.draw();  // typesets the values made on first use, which binds the window
  struct Case {
    size_t selected;
    bool more_above, more_below;
  };
  for (const Case& c : {Case{1, false, true}, Case{14, true, true}, Case{28, true, false}}) {
    SCOPED_TRACE("row " + std::to_string(c.selected));
    o.current_item = c.selected;
    o.scroll = o.target_scroll();
    screen.begin(0, 0, 0);
    o.draw();
    screen.read();
    // Nothing light (labels, value plates) in the outermost pixel rows.
    int light_at_edges = 0;
    for (int r : {0, 719})
      for (int x = screen.px(-0.65); x < 1280; ++x) light_at_edges += screen.lum(x, r) > 120;
    EXPECT_EQ(light_at_edges, 0);
    const auto mark = [&](double y0, double y1) {
      int white = 0;
      const double x = (-screen.aspect() - 0.63) / 2;
      for (int r = screen.py(y0); r <= screen.py(y1); ++r)
        for (int col = screen.px(x - 0.06); col <= screen.px(x + 0.06); ++col) white += screen.lum(col, r) > 200;
      return white > 40;
    };
    EXPECT_EQ(mark(0.86, 0.96), c.more_above);
    EXPECT_EQ(mark(-0.96, -0.86), c.more_below);
  }
}

// After the driver refused the multisampled output the game runs without
// antialiasing, yet the player changed nothing: the antialiasing row shows
// the setting and asks for a restart only once the player changes it. In a
// process of its own: the framebuffers start again, and the restart mark
// is made once a process.
TEST_F(ConfigOverlayTest, ARefusedMultisampledOutputAsksForNoRestart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string problems = restart_marks_after_a_refused_output();
        std::fputs(problems.c_str(), stderr);
        std::_Exit(problems.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(ConfigOverlayTest, DrawsItsBackdropAndRowsWithRealText) {
  ConfigOverlay::typeset = typeset_sprite;
  ConfigOverlay o;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(3.0 / 4.0, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  window_width = 1920;  // a restart is needed
  o.draw();
  Framebuffer::output().resolve_screen();
  const auto corner = at(1.3, -0.95);
  EXPECT_GT(corner[0], 0);  // the grey backdrop
  Graphics::gl_errors("config test");
}

}  // namespace

}  // namespace story_gl_config_overlay_test
