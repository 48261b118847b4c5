/*
 * Tests the fade and title-card screens and read_message_text by drawing into the story fixture's
 * GL window and reading pixels back. Each screen under test is pushed as the top entry of
 * Basis::layers, so a screen that asks to end sets that entry's quit flag, which quit() reads.
 * Solid stands under a Fade to show how the fade blends over it and what it forwards. Fade passes
 * its updates down to Solid but not its events.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "story/fade.h"
#include "story/title_card.h"
#include "story_fixture.h"
#include "util/Basis/Basis.h"

namespace story_gl_fade_title_test {

namespace {

// A screen painting the whole window one colour, as a full-window screen
// does: into the output target, then resolved.
struct Solid : Basis::Screen {
  explicit Solid(float r, float g, float b) : r(r), g(g), b(b) {}
  // Adds up every dt passed in, so a test can check the update time a Fade forwarded.
  void update(float dt) override { updated += dt; }
  // Counts the events it receives, so a test can check that none were passed down.
  void handle_event(const SDL_Event&) override { ++events; }
  void draw() override {
    Framebuffer::output().bind();
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Framebuffer::output().resolve_screen();
  }
  float r, g, b;
  float updated = 0;
  int events = 0;
};

// Runs the screen's own calls with it as the top layer of the stack.
class FadeTest : public StoryTest {
 protected:
  // Each layer pairs a screen with its quit flag, which starts false.
  void push(Basis::Screen* s) { Basis::layers.push_back({s, false}); }
  bool quit() const { return Basis::layers.back().quit; }
  // The layers hold raw pointers to screens that are locals of the test, so they are cleared
  // before those go out of scope.
  void TearDown() override { Basis::layers.clear(); }
};

TEST_F(FadeTest, ClearingFadeUncoversTheScreenUnderItInOneSecond) {
  Solid red(1, 0, 0);
  // Direction 0 with no wait: white at first, half white over red after 0.5 s (255, 128, 128), and
  // the fade ends once a full second has passed.
  Fade f(0, &red, false);
  push(&f);
  f.draw();
  EXPECT_RGB(pixel(32, 24), 255, 255, 255, 2);
  f.update(0.5f);
  EXPECT_FLOAT_EQ(red.updated, 0.5f);
  EXPECT_FALSE(quit());
  f.draw();
  EXPECT_RGB(pixel(32, 24), 255, 128, 128, 3);
  f.update(0.5f);
  EXPECT_TRUE(quit());
  EXPECT_LE(f.alpha, 0.0);
}

TEST_F(FadeTest, WaitingFadeHoldsUntilSpaceAndKeepsTheScreenUnderItRunning) {
  Solid red(1, 0, 0);
  // With direction 1 and waiting on, alpha stays 0 and shows the red screen until a SPACE
  // key-down. A key-down of 'a' and a SPACE key-up do not start it. After the SPACE key-down it
  // ends between 0.6 s and 1.0 s.
  Fade f(1, &red, true);
  push(&f);
  f.handle_event(key(SDLK_a, SDL_SCANCODE_A));
  f.handle_event(key(SDLK_SPACE, SDL_SCANCODE_SPACE, SDL_KEYUP));
  f.update(2.0f);
  EXPECT_EQ(f.alpha, 0.0);
  EXPECT_FLOAT_EQ(red.updated, 2.0f);
  EXPECT_EQ(red.events, 0);  // never handed events
  f.draw();
  EXPECT_RGB(pixel(10, 10), 255, 0, 0, 2);
  f.handle_event(key(SDLK_SPACE, SDL_SCANCODE_SPACE));
  f.update(0.6f);
  EXPECT_FALSE(quit());
  f.update(0.4f);
  EXPECT_TRUE(quit());
}

TEST_F(FadeTest, WithoutAScreenUnderItAFadeIsPlainWhite) {
  for (int dir : {0, 1}) {
    // With no screen under it, both directions draw plain white over the blue clear.
    Fade f(dir, nullptr, false);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    f.draw();
    EXPECT_RGB(pixel(5, 40), 255, 255, 255, 2);
  }
}

TEST_F(FadeTest, TitleCardIgnoresF9AndF10AndClosesOnAnyOtherKey) {
  TitleCard card("Hello", false);
  push(&card);
  card.handle_event(key(SDLK_F9, SDL_SCANCODE_F9));
  card.handle_event(key(SDLK_F10, SDL_SCANCODE_F10));
  card.handle_event(key(SDLK_a, SDL_SCANCODE_A, SDL_KEYUP));
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  card.handle_event(click);
  EXPECT_FALSE(quit());
  // Key-downs of F9 and F10, a key-up and a mouse click leave the card open; only the Escape
  // key-down here closes it.
  card.handle_event(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  EXPECT_TRUE(quit());
}

// The text's darkest and lightest pixels across the middle row of the window.
void row_range(int y, int& darkest, int& lightest) {
  // Sums of R, G and B run from 0 to 765, so starting at the opposite ends lets the first pixel
  // set both values.
  darkest = 255 * 3;
  lightest = 0;
  for (int x = 0; x < 64; ++x) {
    unsigned char px[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    const int s = px[0] + px[1] + px[2];
    darkest = std::min(darkest, s);
    lightest = std::max(lightest, s);
  }
}

TEST_F(FadeTest, LightCardIsBlackTextOnWhiteAndDarkCardTheReverse) {
  for (bool dark : {false, true}) {
    TitleCard card("XXXXXXXX", dark);
    card.draw();
    int lo, hi;
    // Reading from framebuffer 0 makes row_range's glReadPixels read the window rather than an
    // offscreen target.
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    row_range(24, lo, hi);
    // The stand-in glyphs are under a pixel wide: the text shows as a
    // clear departure from the background toward the text colour.
    if (dark) {
      // On a dark card the background sums below 10 and the text lifts some pixel above 120. On a
      // light card the background is above 750 and the text pulls some pixel below 640.
      EXPECT_LT(lo, 10);
      EXPECT_GT(hi, 120);
    } else {
      EXPECT_GT(hi, 750);
      EXPECT_LT(lo, 640);
    }
    const auto corner = pixel(1, 1);
    // The red channel of the corner shows the background: above 128 only on a light card.
    EXPECT_EQ(corner[0] > 128, !dark);
  }
}

TEST(MessageText, EveryLineEndsWithANewline) {
  // The process id keeps the file name apart from other test runs sharing the temp folder.
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "-message";
  std::ofstream(path) << "one\ntwo\nthree";
  EXPECT_EQ(read_message_text(path), "one\ntwo\nthree\n");
  std::remove(path.c_str());
  // Once the file is removed, reading it gives an empty string.
  EXPECT_EQ(read_message_text(path), "");
}

}  // namespace

}  // namespace story_gl_fade_title_test
