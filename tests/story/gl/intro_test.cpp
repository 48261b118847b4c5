/*
 * Tests the maker's intro (Intro) and the product intro (IntroOrmik): when their clocks or keys
 * end them, when each letter's sound starts, and what their drawn frames show at chosen times.
 * Screens are pushed onto Basis::layers as the top entry so their quit flag can be read, and the
 * stack is cleared after each test. A SampleNode is handed to beams or letters, and its voices
 * list records each sound they start. grid_px turns a point in the intro's own units into the
 * window pixel the fixture's at() reads.
 */
#include <gtest/gtest.h>

#include "Scene/scene_fixture.h"
#include "Sound/sample_data.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "story/intro.h"
#include "story_fixture.h"
#include "util/Basis/Basis.h"

namespace story_gl_intro_test {

namespace {

class IntroTest : public StoryTest {
 protected:
  void push(Basis::Screen* s) { Basis::layers.push_back({s, false}); }
  bool quit() const { return Basis::layers.back().quit; }
  // The stack holds raw pointers to screens that are locals of each test, so it must not outlive
  // them.
  void TearDown() override { Basis::layers.clear(); }
  // The window pixel of a point in the intro's own units.
  static std::array<int, 3> grid_px(const Vector2f& centre, float scale, float x, float y) {
    // Takes the point relative to the view centre in view-scale units. For example, with centre
    // (0, 0) and scale 2, the point (1, 0) is read at at(0.5, 0).
    return at((x - centre.x) / scale, (y - centre.y) / scale);
  }
};

TEST_F(IntroTest, MakerIntroEndsAfterItsRunTimeOrOnAKeyDown) {
  Intro a;
  push(&a);
  // The clock starts at -1.4. Updating by 6.9 brings it to 5.5, still running, and a further 0.11
  // brings it to 5.61, where it has ended.
  EXPECT_EQ(a.time, -1.4f);
  ASSERT_EQ(a.beams.size(), 5u);
  a.update(6.9f);
  EXPECT_FALSE(quit());
  a.update(0.11f);
  EXPECT_TRUE(quit());
  Basis::layers.clear();
  Intro b;
  push(&b);
  // A key-up is ignored; any key-down ends the maker's intro at once.
  b.handle_event(key(SDLK_a, SDL_SCANCODE_A, SDL_KEYUP));
  EXPECT_FALSE(quit());
  b.handle_event(key(SDLK_a, SDL_SCANCODE_A));
  EXPECT_TRUE(quit());
}

// Each letter sounds once, in the update that carries the clock to its start.
TEST_F(IntroTest, EachLetterSoundsOnceWhenTheClockReachesItsStart) {
  auto wave = Sound::SampleData::make("tick", 48000, std::vector<float>(64, 0.5f));
  Sound::SampleNode node(wave.get());
  Intro maker;
  // All five beams share one node, so its voice count shows how many letters have sounded.
  for (Beam& b : maker.beams) b.sound = &node;
  maker.update(2.2f);  // -1.4 -> 0.8: past the first letter's start
  EXPECT_EQ(node.voices.size(), 1u);
  maker.update(0.7f);  // 0.8 -> 1.5: the second
  EXPECT_EQ(node.voices.size(), 2u);
  // The clock moves from 1.5 to 1.51 without reaching a third start, so no voice is added.
  maker.update(0.01f);
  EXPECT_EQ(node.voices.size(), 2u);
  node.voices.clear();
  IntroOrmik product;
  std::vector<Vector2f> tri{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
  MT19937 rng(1);
  product.letters.emplace_back(rng, tri, tri, 1.7f, node, Vector3f(1, 0, 0));
  product.letters.emplace_back(rng, tri, tri, 2.4f, node, Vector3f(0, 1, 0));
  product.letters[1].sound = nullptr;  // handed over: silent
  // Clock 1.69 falls short of the first start at 1.7. The next 0.01 reaches it, and the 1.0 after
  // that passes 2.4, but the second letter has no sound, so exactly one voice results.
  product.update(1.69f);
  EXPECT_TRUE(node.voices.empty());
  product.update(0.01f);
  product.update(1.0f);
  EXPECT_EQ(node.voices.size(), 1u);
}

TEST_F(IntroTest, FinishedLettersAreBlackOnWhiteAndTheVeilRises) {
  Intro intro;
  intro.time = 4.0f;
  intro.draw();
  // The stem of the first letter (column 0, rows 0 and 1) and the white around.
  EXPECT_RGB(grid_px(intro.view_center, intro.view_scale, 0, 0), 0, 0, 0, 2);
  EXPECT_RGB(grid_px(intro.view_center, intro.view_scale, 1, 0), 255, 255, 255, 2);
  EXPECT_RGB(pixel(1, 1), 255, 255, 255, 2);
  // At 5.25 the finished stem reads mid-grey (128), halfway from its black toward white.
  intro.time = 4.9f + 0.35f;
  intro.draw();
  EXPECT_RGB(grid_px(intro.view_center, intro.view_scale, 0, 0), 128, 128, 128, 3);
}

TEST_F(IntroTest, FlashingLetterIsLightInsideAColouredRim) {
  Intro intro;
  // The clock is set 0.01 past 0.7, when the first letter flashes.
  intro.time = 0.7f + 0.01f;  // the first letter has just flashed
  intro.draw();
  const auto inside = grid_px(intro.view_center, intro.view_scale, 0, 0);
  // A channel sum above 600 out of 765 means near white.
  EXPECT_GT(inside[0] + inside[1] + inside[2], 600);
}

TEST_F(IntroTest, ProductIntroWithoutItsSpriteIsEmptyAndHoldKeepsItRunning) {
  Logs logs = capture([&] {
    IntroOrmik intro;
    EXPECT_TRUE(intro.letters.empty());
    push(&intro);
    // Hold keeps the intro running past 6 s. Once hold is released, the next update ends it.
    intro.hold = true;
    intro.update(6.0f);
    EXPECT_FALSE(quit());
    intro.hold = false;
    intro.update(0.01f);
    EXPECT_TRUE(quit());
  });
  EXPECT_NE(logs.err.find("No ormik sprite -> boring intro"), std::string::npos);
}

TEST_F(IntroTest, ProductIntroLettersComeFromTheSpriteAndFadeInFromWhite) {
  Scene::Mesh m;
  // Five quads, each 0.5 by 0.6, are spaced 0.8 apart from x = -2. Each has two triangles and a
  // red level of 50 * i over blue 200.
  for (int i = 0; i < 5; ++i) {
    const Vector<uint8_t, 4> c(uint8_t(50 * i), 0, 200, 255);
    const unsigned base = unsigned(m.verts.size());
    const float x = -2.0f + float(i) * 0.8f;
    m.verts.push_back({c, Vector2f(x, -0.3f)});
    m.verts.push_back({c, Vector2f(x + 0.5f, -0.3f)});
    m.verts.push_back({c, Vector2f(x + 0.5f, 0.3f)});
    m.verts.push_back({c, Vector2f(x, 0.3f)});
    m.triangles.push_back(Vector3ui(base, base + 1, base + 2));
    m.triangles.push_back(Vector3ui(base, base + 2, base + 3));
  }
  m.compute_bounds();
  // The sprite is registered under "intro-ormik" before the intro is built, so the letters come
  // from this mesh.
  RegisteredSprite sprite("intro-ormik", SpriteRef(new MeshSprite(m)));
  IntroOrmik intro;
  push(&intro);
  ASSERT_EQ(intro.letters.size(), 5u);
  // The five letters start from 1.7 for the first to 3.8 for the last.
  EXPECT_EQ(intro.letters[0].start, 1.7f);
  EXPECT_EQ(intro.letters[4].start, 3.8f);
  intro.draw();
  const float cx = -2.0f + 0.25f;  // middle of the first letter
  // Before any update, a letter's middle is drawn white.
  EXPECT_RGB(grid_px(intro.view_center, intro.view_scale, cx, 0), 255, 255, 255, 2);
  intro.update(1.0f);
  // After 1.0 s, the first letter's clock is within 0.011 of 1.0 and acc is left between -0.01 and
  // 0.
  EXPECT_NEAR(intro.letters[0].clock, 1.0f, 0.011f);
  EXPECT_GT(intro.acc, -0.01f);
  EXPECT_LE(intro.acc, 0.0f);
  intro.draw();
  // By then the first letter shows its own colour, which is 0, 0, 200 since its red is 50 * 0.
  EXPECT_RGB(grid_px(intro.view_center, intro.view_scale, cx, 0), 0, 0, 200, 4);
  intro.handle_event(key(SDLK_SPACE, SDL_SCANCODE_SPACE));
  EXPECT_TRUE(quit());
}

}  // namespace

}  // namespace story_gl_intro_test
