/*
 * These tests cover the poster tool, BoxShot2: box sizes read from the platform sprite,
 * normalizing a part to a width, the layout and its keys, parsing the size argument, tiled
 * rendering to PNG files, and a failed save. The fixture seeds poster_rng so layouts repeat
 * between runs. It installs a hand-made platform sprite through the TeamObject::platform hook, and
 * TeamParts supplies the part families. TearDown clears the hook and the screen stack, so no later
 * test sees either.
 */
#include "tools/box_shot2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Scene/scene_fixture.h"
#include "core/config.h"
#include "team_parts.h"
#include "teams/team_object.h"
#include "tools_gl_fixture.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/image/png.h"

namespace tools_gl_poster_test {

namespace {

// The platform's placeholder boxes: vehicles 2 wide, people narrower.
SpriteRef platform() {
  auto* s = new BlankSprite(Box2d(Vector2d(-1, 0), Vector2d(1, 1)), Vector4f(1, 1, 1, 1));
  // Each SpriteBox takes a centre and right and up half-vectors, so a box is twice their lengths
  // in size; car's right (1, 0) and up (0, 0.5) make it 2 by 1.
  s->boxes["car"] = SpriteBox(Vector2d(0, 0.1), Vector2d(1, 0), Vector2d(0, 0.5));
  s->boxes["prof"] = SpriteBox(Vector2d(-0.8, 0), Vector2d(0.2, 0), Vector2d(0, 0.4));
  s->boxes["kid1"] = SpriteBox(Vector2d(-0.3, 0), Vector2d(0.2, 0), Vector2d(0, 0.3));
  s->boxes["kid2"] = SpriteBox(Vector2d(0.2, 0), Vector2d(0.2, 0), Vector2d(0, 0.3));
  return SpriteRef(s);
}

class PosterTest : public ToolsGLTest {
 protected:
  void SetUp() override {
    ToolsGLTest::SetUp();
    poster_rng() = MT19937(0xabc123eeu);
    // The static is built once for all tests, and the lambda can use it without a capture because
    // it has static storage.
    static SpriteRef plat = platform();
    TeamObject::platform = [] { return plat; };
  }
  void TearDown() override {
    TeamObject::platform = nullptr;
    Basis::layers.clear();
    ToolsGLTest::TearDown();
  }
  static std::vector<uint32_t> read(const std::string& name, unsigned& w, unsigned& h) {
    std::vector<uint32_t> px;
    EXPECT_TRUE(load_png(name, w, h, px, true)) << name;
    return px;
  }
  TeamParts parts;
};

TEST_F(PosterTest, NamedBoxSizesComeFromThePlatformAndMissingOnesAreTwoByTwo) {
  EXPECT_EQ(named_box_size("car"), Vector2d(2.0, 1.0));
  // kid1's right of 0.2 and up of 0.3 double to 0.4 by 0.6.
  EXPECT_EQ(named_box_size("kid1"), Vector2d(0.4, 0.6));
  EXPECT_EQ(named_box_size("nothing"), Vector2d(2.0, 2.0));
}

TEST_F(PosterTest, NormalizeMakesTheBoxExactlyTheWidthLevelOnTheBaseline) {
  auto [w, s] = normalize("car", Vector2d(1.0, 0.25), make_car_sprite("car:x"));
  EXPECT_EQ(w, 1.0);
  const SpriteBox b = s.ref->get_box("car");
  // The bottom centre is pos minus up, and the full width is twice right.x; a requested width of
  // 1.0 puts that centre at (0.5, 0).
  EXPECT_NEAR(b.pos.x - b.up.x, 0.5, 1e-12);  // bottom centre on (w/2, 0)
  EXPECT_NEAR(b.pos.y - b.up.y, 0.0, 1e-12);
  EXPECT_NEAR(2 * b.right.x, 1.0, 1e-12);
  EXPECT_NEAR(b.right.y, 0.0, 1e-12);
}

TEST_F(PosterTest, LayoutFillsRowsAcrossThePosterAndTabCyclesKinds) {
  // No letters and an empty size string: the size counts as valid, but there is no poster size.
  BoxShot2 poster({}, "");
  ASSERT_TRUE(poster.size_ok);
  EXPECT_FALSE(poster.has_size);
  ASSERT_TRUE(poster.composition);
  EXPECT_FALSE(poster.composition->children.empty());
  Basis::layers.push_back({&poster, false});
  // Tab steps kind 0, 1, 2 and back to 0, rebuilding the composition each time.
  poster.handle_event(key(SDLK_TAB, SDL_SCANCODE_TAB));
  EXPECT_EQ(poster.kind, 1);
  const size_t vehicles = poster.composition->children.size();
  poster.handle_event(key(SDLK_TAB, SDL_SCANCODE_TAB));
  EXPECT_EQ(poster.kind, 2);
  // People are narrower than vehicles: more fit in the same row.
  EXPECT_GT(poster.composition->children.size(), vehicles);
  poster.handle_event(key(SDLK_TAB, SDL_SCANCODE_TAB));
  EXPECT_EQ(poster.kind, 0);
  poster.handle_event(key(SDLK_l, SDL_SCANCODE_L));
  EXPECT_FALSE(poster.show_letters);
  poster.handle_event(key(SDLK_RETURN, SDL_SCANCODE_RETURN));
  EXPECT_TRUE(poster.dark_background);
  poster.draw();
  // Row 47 is the top of the window, since rows count from the bottom.
  EXPECT_RGB(pixel(0, 47), 26, 26, 26, 2);  // the dark background at the top left
  EXPECT_FALSE(Basis::layers.back().quit);
  poster.handle_event(key(SDLK_ESCAPE, SDL_Scancode(int(key_quit))));
  EXPECT_TRUE(Basis::layers.back().quit);
}

TEST_F(PosterTest, MalformedSizesAreRefusedWithTheMessage) {
  // The cases lack the PPI, use a dash for the x, carry a third dimension, or have a zero width.
  for (const char* bad : {"300x200", "300-200-100", "300x200x100", "0x10-100"}) {
    std::unique_ptr<BoxShot2> poster;
    Logs logs = capture([&] { poster = std::make_unique<BoxShot2>(std::vector<Letter>(), bad); });
    EXPECT_FALSE(poster->size_ok) << bad;
    EXPECT_TRUE(contains(logs.err, "Expecting WxH-PPI")) << bad;
  }
  // A refused size writes nothing, so the scratch folder stays empty.
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(PosterTest, RendersThreePostersInTilesAsUprightOpaquePngs) {
  BoxShot2 poster({}, "300x200-100px");
  ASSERT_TRUE(poster.size_ok);
  ASSERT_TRUE(poster.has_size);
  bool ok = false;
  Logs logs = capture([&] { ok = poster.render_posters(); });
  EXPECT_TRUE(ok);
  // Two tiles a row, one row: (0, 0) and (256, 0), for each poster.
  size_t lines = 0;
  // at is moved one past each match, so the next find starts beyond it and every occurrence is
  // counted once.
  for (size_t at = 0; (at = logs.out.find("Doing tile at ( 256, 0 )", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 3u);
  for (const char* name : {"ormik-teams-300x200-100.png", "ormik-vehicles-300x200-100.png",
                           "ormik-people-300x200-100.png"}) {
    unsigned w = 0, h = 0;
    const std::vector<uint32_t> px = read(name, w, h);
    ASSERT_EQ(w, 300u) << name;
    ASSERT_EQ(h, 200u);
    size_t dark = 0;
    for (uint32_t p : px) {
      // The tests read pixels as 0xAABBGGRR, so the top byte is alpha and the low byte, used for
      // dark below, is red.
      ASSERT_EQ(p >> 24, 0xFFu);                 // opaque
      ASSERT_NE(p, 0xFF00FFFFu);                 // no yellow left: every pixel drawn
      ASSERT_NE(p, 0xFFFF00FFu);                 // no magenta: every tile read
      dark += (p & 0xFF) < 128;
    }
    EXPECT_GT(dark, 0u) << name;  // figures stand on the white
    // The top row lies above the first baseline: white, and the PNG is upright.
    EXPECT_EQ(px[size_t(h - 1) * w + 150] & 0xFFFFFF, 0xFFFFFFu) << name;
  }
}

TEST_F(PosterTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
  BoxShot2 poster({}, "64x64-100");
  // A directory under the teams poster's name makes that save fail, while the other two posters
  // are still written.
  std::filesystem::create_directory("ormik-teams-64x64-100.png");  // cannot be replaced
  std::ofstream("ormik-people-64x64-100.png") << "old";
  bool ok = true;
  Logs logs = capture([&] { ok = poster.render_posters(); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(std::filesystem::is_directory("ormik-teams-64x64-100.png"));
  EXPECT_GT(std::filesystem::file_size("ormik-vehicles-64x64-100.png"), 0u);
  // The old content was 3 bytes, so a larger size shows the whole file was replaced.
  EXPECT_GT(std::filesystem::file_size("ormik-people-64x64-100.png"), 3u);  // replaced whole
}

}  // namespace

}  // namespace tools_gl_poster_test
