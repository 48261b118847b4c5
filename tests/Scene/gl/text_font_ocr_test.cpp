// The shipped text font drawn the way the game draws its titles (light
// letters over a dark outline on a dark ground) at the heights the game
// uses, and read back by OCR (tesseract): every lower-case letter must read
// as itself, so that no word a player reads turns into another.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Scene/font_load.h"
#include "Scene/text_draw.h"
#include "core/frame_hooks.h"
#include "test_data.h"
#include "util/Graphics/Cache.h"
#include "util/Graphics/Graphics.h"

namespace Scene_gl_text_font_ocr_test {

namespace {

constexpr int W = 1280, H = 120;

class ShippedTextFont : public ::testing::Test {
 protected:
  void SetUp() override {
    Graphics::screen_x = W;
    Graphics::screen_y = H;
    Graphics::fullscreen = false;
    ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
    std::ifstream in(std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_fonts" /
                     "blank_check.svg");
    font.font = Scene::load_svg_font(in);
    ASSERT_TRUE(font.font);
  }
  void TearDown() override {
    run_frame_hooks();
    run_frame_hooks();
    Graphics::cache().garbage_collect();
    Graphics::deinit();
  }

  // How a line is drawn: light letters over a dark outline on a dark
  // ground (titles, key lists), or dark letters on white (labels).
  enum Ink { Light, Dark };

  // Draws the line in pixel units at a unit height of `height` pixels and
  // returns what tesseract reads of it, folded to lower case and single
  // blanks.
  std::string read_back(const std::string& line, float height, Ink ink = Light) {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Vector2f at(20, H / 2.0f - height / 2);
    if (ink == Light) {
      glClearColor(0.2f, 0.2f, 0.2f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColor3f(1, 1, 1);
      draw_text_outline(line, at, TextLeft, height);
    } else {
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColor3f(0.15f, 0.13f, 0.18f);
    }
    draw_text(line, at, TextLeft, nullptr, height);
    std::vector<unsigned char> px(size_t(W) * H * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The ink as black on white, rows top down.
    const std::string file =
        ::testing::TempDir() + "text_font_" + std::to_string(getpid()) + ".pgm";
    {
      std::ofstream out(file, std::ios::binary);
      out << "P5 " << W << " " << H << " 255\n";
      for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x) {
          const unsigned char g = px[(size_t(y) * W + x) * 4 + 1];
          out.put(char((ink == Light ? g > 160 : g < 80) ? 0 : 255));
        }
    }
    std::string text;
    if (FILE* p = popen(("OMP_THREAD_LIMIT=1 tesseract " + file + " stdout --psm 7 2>/dev/null").c_str(), "r")) {
      char buf[256];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      pclose(p);
    }
    std::filesystem::remove(file);
    std::string folded;
    for (char c : text) {
      if (std::isalnum(static_cast<unsigned char>(c)))
        folded += char(std::tolower(static_cast<unsigned char>(c)));
      else if (c == ' ' && !folded.empty() && folded.back() != ' ')
        folded += ' ';
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    return folded;
  }

  LoadableFont font{0, "blank_check", true};
};

// Pangrams, so that every lower-case letter stands among its usual
// neighbours, at the key list's, the titles' and the prompts' heights on a
// 720-pixel window, and the team menu's labels in their ink and height. Each
// word with a letter that OCR used to take for another (x for s or y, v for
// u or w, w for u or m or two letters, k for h, P for f) must read exactly,
// and so must every label and every word of the lines read at all heights.
TEST_F(ShippedTextFont, LettersOnceMisreadReadBackAtTheGamesSizes) {
  const std::vector<float> text_heights = {0.05f * 360, 0.07f * 360, 0.1f * 360};
  const std::vector<float> all_heights = {0.05f * 360, 0.06f * 360, 0.07f * 360, 0.1f * 360};
  struct Case {
    std::string line;
    std::vector<float> heights;
    Ink ink;
    bool every_word;
  };
  const std::vector<Case> cases = {
      {"sphinx of black quartz judge my vow", text_heights, Light, false},
      {"pack my box with five dozen liquor jugs", text_heights, Light, false},
      {"the quick brown fox jumps over the lazy dog", text_heights, Light, false},
      {"five vexing fox vivid waxy flux", text_heights, Light, false},
      {"twelve wavy vows knew seven", all_heights, Light, true},
      {"Perhaps the Professor knows", all_heights, Light, true},
      // Beside the name bars, 0.06 high, dark on the menu's white.
      {"The Professor Kid Two Kid One The ormik", {0.06f * 360}, Dark, true},
  };
  for (const Case& c : cases)
    for (const float height : c.heights) {
      const std::string read = read_back(c.line, height, c.ink);
      std::istringstream words(c.line);
      for (std::string word; words >> word;) {
        for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (!c.every_word && word.find_first_of("xvwk") == std::string::npos) continue;
        EXPECT_NE((" " + read + " ").find(" " + word + " "), std::string::npos)
            << "\"" << word << "\" at " << height << " pixels a unit, read: " << read;
      }
    }
}

}  // namespace

}  // namespace Scene_gl_text_font_ocr_test
