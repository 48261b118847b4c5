// The editor screen in a window of the game's size (1280 x 720), with the
// shipped texture font and a shipped level, read back: what the lower right
// corner shows while a prompt is open, what lies along the bottom edge, a
// typed line read by OCR (tesseract) and the field editor's lines over light
// art. And a real key press, sent through the X server, opening a prompt.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Scene/font_load.h"
#include "core/config.h"
#include "core/work_queue.h"
#include "editor/edit.h"
#include "editor/edit_screen_gl.h"
#include "editor/prompt.h"
#include "editor/root_mode.h"
#include "util/Graphics/Font.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

// After gtest: Xlib defines macros (None, Bool, Status) that gtest uses as names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "test_data.h"

namespace editor_wide_gl_edit_screen_text_test {

namespace {

constexpr int W = 1280, H = 720;

class EditScreenTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The font is read from the game data root, as the game does.
    std::filesystem::current_path(std::string(ORMIK_TEST_DATA) + "/../../data");
    static bool up = false;
    if (!up) {
      Graphics::screen_x = W;
      Graphics::screen_y = H;
      Graphics::fullscreen = false;
      ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
      window_aa_samples = 0;
      ASSERT_TRUE(Framebuffer::init());
      up = true;
    }
    main_thread_id = SDL_ThreadID();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // The window's pixels, rows from the bottom.
  static std::vector<std::array<int, 3>> read() {
    std::vector<unsigned char> px(size_t(W) * H * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<std::array<int, 3>> out(size_t(W) * H);
    for (size_t i = 0; i < out.size(); ++i) out[i] = {px[4 * i], px[4 * i + 1], px[4 * i + 2]};
    return out;
  }
  static const std::array<int, 3>& at(const std::vector<std::array<int, 3>>& f, int x, int y) {
    return f[size_t(y) * W + x];
  }
};

}  // namespace

TEST_F(EditScreenTextTest, SavePromptTitleHasNoCompassUnderIt) {
  EditScreen screen(std::make_unique<Edit>());
  screen.view.update(0.01f);
  screen.draw();
  const auto alone = read();
  std::string name;
  auto* prompt = new IFMPrompt("(save)", &name, nullptr, false, true);
  screen.view.controller.push_mode(prompt);
  screen.draw();
  const auto titled = read();
  prompt->title.clear();
  screen.draw();
  const auto untitled = read();

  // The compass is drawn in both the plain editor and under the prompt.
  auto lit = [](const std::array<int, 3>& p) { return p[0] + p[1] + p[2] > 150; };
  int compass = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 1040; x < W; ++x) compass += lit(at(alone, x, y));
  EXPECT_GT(compass, 100);

  // The title's pixels are where it changes the picture. Under each of them,
  // without the title, lies the bare red band: the band is the same all
  // along a row, so the screen's middle column, far from the compass and
  // the text, gives its colour.
  int title = 0, covered = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 960; x < W; ++x) {
      if (at(titled, x, y) == at(untitled, x, y)) continue;
      ++title;
      const auto& under = at(untitled, x, y);
      const auto& band = at(untitled, W / 2, y);
      if (std::abs(under[0] - band[0]) + std::abs(under[1] - band[1]) + std::abs(under[2] - band[2]) > 12)
        ++covered;
    }
  }
  EXPECT_GT(title, 40) << "the title is drawn with the shipped font";
  EXPECT_EQ(covered, 0) << "title pixels with the compass under them";
}

TEST_F(EditScreenTextTest, LineAlongTheBottomEdgeIsTheLevelsArtAtTheZonesBorder) {
  // A shipped level whose border layer rims the solid side of every outline
  // in (0.9, 0.85, 0.6): also the inside of the zone's border box, 10 units
  // out from the level's polygons, whose bottom edge (y = -10) lies on the
  // window's bottom edge under the default camera.
  auto edit = std::make_unique<Edit>();
  std::ifstream in("e_levels/p-corridor");
  ASSERT_TRUE(edit->load(in));
  edit->make_zone(true);  // computes the art layers
  Edit* e = edit.get();
  EditScreen screen(std::move(edit));
  auto rim = [](const std::array<int, 3>& p) {
    return std::abs(p[0] - 230) + std::abs(p[1] - 217) + std::abs(p[2] - 153) < 40;
  };
  auto rim_rows = [&](const std::vector<std::array<int, 3>>& f) {
    std::vector<int> rows;
    for (int y = 0; y < H / 2; ++y)
      if (rim(at(f, W / 2, y))) rows.push_back(y);
    return rows;
  };
  screen.view.update(0.01f);
  screen.draw();
  auto rows = rim_rows(read());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 0);
  EXPECT_LE(rows.back(), 3);  // 0.08 units: three rows
  // One unit lower the camera shows the rim 36 rows up (the view is 20
  // units high), and what lies below the border clear: the line is the
  // level's, fixed in the world, not the editor's.
  e->camera.y = -1.0;
  screen.view.update(0.01f);
  screen.draw();
  rows = rim_rows(read());
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), 36, 2);
  EXPECT_NEAR(rows.back(), 39, 2);
}

TEST_F(EditScreenTextTest, KeyThatOpensThePromptIsNotTypedIntoIt) {
  EditScreen screen(std::make_unique<Edit>());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(Graphics::window, &info));
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_TRUE(dpy);
  int ev = 0, err = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(dpy, &ev, &err, &major, &minor));
  // Without a window manager the window takes the keyboard when told. Other
  // tests open windows on the same display, so a key that never reached
  // this one is sent again (only while no press of it has arrived).
  const KeyCode space = XKeysymToKeycode(dpy, XK_space);
  bool pressed = false, released = false;
  for (int attempt = 0; attempt < 10 && !pressed; ++attempt) {
    XSetInputFocus(dpy, info.info.x11.window, RevertToParent, CurrentTime);
    XSync(dpy, False);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    XTestFakeKeyEvent(dpy, space, True, CurrentTime);
    XTestFakeKeyEvent(dpy, space, False, CurrentTime);
    XSync(dpy, False);
    // Every event up to the key's release goes to the editor, as the main
    // loop would hand them on.
    for (int i = 0; i < (pressed ? 100 : 10) && !released; ++i) {
      SDL_Event e;
      while (SDL_WaitEventTimeout(&e, 100)) {
        screen.handle_event(e);
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_SPACE) pressed = true;
        if (e.type == SDL_KEYUP && e.key.keysym.sym == SDLK_SPACE) {
          released = true;
          break;
        }
      }
    }
  }
  XCloseDisplay(dpy);
  ASSERT_TRUE(released);
  ASSERT_EQ(screen.view.controller.stack.size(), 2u);
  auto* prompt = dynamic_cast<IFMPrompt*>(screen.view.controller.stack.back());
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->title, "(create)");
  EXPECT_EQ(*prompt->target, "");
}

// A typed line in the shipped texture font, at the prompt's size, reads back
// by OCR as it was typed: letters that look alike there ("a" drawn like
// "o") would not.
TEST_F(EditScreenTextTest, TypedPromptLineReadsBackAsTyped) {
  EditScreen screen(std::make_unique<Edit>());
  screen.view.update(0.01f);
  const std::string typed = "a road map across each area";
  std::string name = typed;
  auto* prompt = new IFMPrompt("", &name, nullptr, false, false);
  prompt->cursor = uint32_t(name.size());  // the cursor's glow after the text
  screen.view.controller.push_mode(prompt);
  screen.draw();
  const auto frame = read();
  // The prompt's bar, 0.07 of the view high, light letters on a dark band,
  // from the end of the prompt's own ">"; written as black on white, three
  // times enlarged, with a margin.
  const Graphics::CacheRef<Graphics::CachedFont> font = Graphics::get_font("default.txf");
  ASSERT_TRUE(font.ref);
  const int mark = int(font.ref->get_width(">", 0.07f) / (2.0 * W / H) * W + 0.5);
  const int bar = int(0.07 * H / 2) + 1, k = 3, pad = 16;
  const int w = (W - mark) * k + 2 * pad, h = bar * k + 2 * pad;
  const std::string file =
      ::testing::TempDir() + "prompt_line_" + std::to_string(getpid()) + ".pgm";
  {
    std::ofstream out(file, std::ios::binary);
    out << "P5 " << w << " " << h << " 255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int fx = mark + (x - pad) / k, fy = bar - 1 - (y - pad) / k;
        const bool inside = x >= pad && y >= pad && fx < W && fy >= 0;
        out.put(char(inside && at(frame, fx, fy)[1] > 120 ? 0 : 255));
      }
  }
  std::string text;
  if (FILE* p = popen(("tesseract " + file + " stdout --psm 7 2>/dev/null").c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  std::filesystem::remove(file);
  // Letters and single blanks.
  std::string read_back;
  for (char c : text)
    if (std::isalpha(static_cast<unsigned char>(c)) || (c == ' ' && !read_back.empty() && read_back.back() != ' '))
      read_back += char(std::tolower(static_cast<unsigned char>(c)));
  while (!read_back.empty() && read_back.back() == ' ') read_back.pop_back();
  EXPECT_EQ(read_back, typed) << "OCR read: " << text;
}

namespace {

// An object with a few fields, as the field editor lists them.
class Fields : public Extractable {
 public:
  bool input(const ParamList&) override { return true; }
  void extract(ParamList& out) override {
    out = {{"name", "lamp"}, {"front_collide", "0"}, {"back_collide", "0"}, {"pos.c0", "12.5"},
           {"pos.c1", "1.6666666865348816"}, {"pos.c2", "0"}};
  }
};

}  // namespace

// The field editor's small lines over mid-grey art (a light rock face): the
// letters stand well apart from the ground right behind them.
TEST_F(EditScreenTextTest, FieldLinesReadOverMidGreyArt) {
  EditScreen screen(std::make_unique<Edit>());
  IFMData data(new Fields);
  ASSERT_EQ(data.fields.size(), 6u);
  data.current_field = 2;
  GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-double(W) / H, double(W) / H, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.6f, 0.6f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  data.draw_screen(nullptr, 0);
  const auto frame = read();
  // Each line: the values end left of x = -0.01 and the names start right of
  // 0.01; the highlighted line is 0.07 high, the others 0.04.
  float y = 2 * 0.04f;
  for (size_t i = 0; i < data.fields.size(); ++i) {
    SCOPED_TRACE(data.fields[i].first);
    const float h = i == 2 ? 0.07f : 0.04f;
    std::array<int, 256> count{};
    const int r0 = int((y - h / 2 + 1) * H / 2) + 1, r1 = int((y + h / 2 + 1) * H / 2) - 1;
    for (int r = r0; r <= r1; ++r)
      for (int x = W / 2 - 200; x < W / 2 + 200; ++x) {
        const auto& p = at(frame, x, r);
        ++count[size_t((p[0] + p[1] + p[2]) / 3)];
      }
    const int ground = int(std::max_element(count.begin(), count.end()) - count.begin());
    int letters = 0;
    for (int l = 0; l < 256; ++l)
      if (std::abs(l - ground) >= 60) letters += count[size_t(l)];
    EXPECT_GE(letters, 40) << "pixels of the letters well apart from the ground " << ground;
    y -= h;
  }
}

// An empty level lists the editor's keys at the bottom left, in the shipped
// fonts, readable by OCR; once the level holds anything the list goes.
TEST_F(EditScreenTextTest, EmptyLevelListsTheEditorsKeys) {
  LoadableFont text(0, "blank_check", true), caps(0, "control", true);
  for (LoadableFont* f : {&text, &caps}) {
    std::ifstream in("e_fonts/" + f->name + ".svg");
    f->font = Scene::load_svg_font(in);
    ASSERT_TRUE(f->font) << f->name;
  }
  auto edit = std::make_unique<Edit>();
  Edit* e = edit.get();
  EditScreen screen(std::move(edit));
  screen.view.update(0.01f);
  screen.draw();
  const auto empty = read();
  // The lower third of the window, light ink as black on white, twice
  // enlarged.
  const int w = W, h = H / 3, k = 2;
  const std::string file = ::testing::TempDir() + "editor_keys_" + std::to_string(getpid()) + ".pgm";
  int lit = 0;
  {
    std::ofstream out(file, std::ios::binary);
    out << "P5 " << w * k << " " << h * k << " 255\n";
    for (int y = h * k - 1; y >= 0; --y)
      for (int x = 0; x < w * k; ++x) {
        const bool ink = at(empty, x / k, y / k)[1] > 160;
        lit += ink && x % k == 0 && y % k == 0;
        out.put(char(ink ? 0 : 255));
      }
  }
  std::string ocr;
  if (FILE* p = popen(("OMP_THREAD_LIMIT=1 tesseract " + file + " stdout --psm 6 2>/dev/null").c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) ocr.append(buf, n);
    pclose(p);
  }
  std::filesystem::remove(file);
  EXPECT_GT(lit, 500);
  for (const char* want : {"level", "gem or portal side", "play from the selected portal side", "gem test"})
    EXPECT_NE(ocr.find(want), std::string::npos) << want << " not read in:\n" << ocr;

  e->gems.emplace_back();
  screen.draw();
  const auto busy = read();
  int left = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < W / 2; ++x) left += at(busy, x, y)[1] > 160;
  EXPECT_LT(left, 20) << "the list stays over a level that has content";
}

}  // namespace editor_wide_gl_edit_screen_text_test
