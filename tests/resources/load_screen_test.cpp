/*
 * Tests LoadScreen, which Basis::run drives like any screen: each frame it asks its predicate,
 * updates the screen behind it and draws that screen unless the predicate has ended the run. The
 * fixture gives each test a GL window and a fresh Framebuffer with no multisampling, flushes SDL
 * events, and seeds rand with 7 so the particles built in the constructor come out the same on
 * every run. The first tests drive the run loop. The rest step update and fit_line by hand to
 * check the particle grid, the figure clock, the fade and the dimming. The last tests check
 * make_linefunc's equal-step resampling of outlines on their own.
 */
#include "resources/load_screen.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/config.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/window_fixture.h"

namespace resources_load_screen_test {

namespace {

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;

// The screen behind: counts its calls and fills the view with red.
struct Behind : Basis::Screen {
  // The run-loop tests compare these counts with how often the predicate was asked.
  void update(float) override { ++updates; }
  void draw() override {
    ++draws;
    // Drawing into Framebuffer::output() lets the dimming test read the red back from the window's
    // back buffer.
    Framebuffer::output().bind();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  int updates = 0;
  int draws = 0;
};

class LoadScreenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // No multisampling, so Framebuffer::init makes an output that is not pending; the multisampled
    // test sets its own count and inits again.
    window_aa_samples = 0;
    // The simple-mode tests set this before they construct a screen, and TearDown clears it so it
    // does not carry into later tests.
    graphics_simple_load_screen = false;
    ASSERT_TRUE(Framebuffer::init());
    // Events left over from window setup or earlier tests would otherwise reach the run loop.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Lets Basis::run go from frame to frame without waiting.
    Basis::min_frame_ms = 0;
    // A fixed seed keeps any rand()-based particle values the same on every run.
    srand(7);
  }
  void TearDown() override {
    graphics_simple_load_screen = false;
    Framebuffer::deinit();
    WindowTest::TearDown();
  }
};

// The colour of the window's back buffer near its top left corner, away
// from the line and the word.
std::vector<int> window_corner() {
  unsigned char px[4] = {0, 0, 0, 0};
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // glReadPixels counts rows from the bottom, so screen_y - 4 is four rows below the top edge.
  glReadPixels(4, Graphics::screen_y - 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // Alpha is dropped; the callers only look at red.
  return {px[0], px[1], px[2]};
}

TEST_F(LoadScreenTest, PredicateThatHoldsAtOnceEndsWithoutDrawing) {
  Behind behind;
  LoadScreen screen([] { return true; }, &behind);
  bool quit_all = true;
  // The predicate holds on the first ask, so the run ends after one update of the screen behind
  // and before any draw.
  Basis::run(&screen, &quit_all);
  EXPECT_FALSE(quit_all);
  EXPECT_EQ(behind.updates, 1);  // the screen behind still got its update
  EXPECT_EQ(behind.draws, 0);
  // Basis::run leaves no layers behind once the load screen has finished.
  EXPECT_TRUE(Basis::layers.empty());
}

TEST_F(LoadScreenTest, RunsTheScreenBehindAndIgnoresEveryEventUntilThePredicate) {
  Behind behind;
  int asked = 0;
  LoadScreen screen(
      [&] {
        // Escape alone, a key and a click arrive while it waits.
        if (asked == 1) {
          SDL_Event e{};
          e.type = SDL_KEYDOWN;
          e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
          e.key.keysym.sym = SDLK_ESCAPE;
          SDL_PushEvent(&e);
          e.key.keysym.scancode = SDL_SCANCODE_RETURN;
          e.key.keysym.sym = SDLK_RETURN;
          SDL_PushEvent(&e);
          SDL_Event click{};
          click.type = SDL_MOUSEBUTTONDOWN;
          SDL_PushEvent(&click);
        }
        // asked counts 1 to 6 and the predicate holds on the sixth call (6 > 5); the events are
        // pushed during the second call.
        return ++asked > 5;
      },
      &behind);
  bool quit_all = true;
  Basis::run(&screen, &quit_all);
  EXPECT_FALSE(quit_all);
  // Escape, Return and the click did not end the run early: six asks, one a frame, each matched by
  // an update.
  EXPECT_EQ(asked, 6);
  EXPECT_EQ(behind.updates, 6);
  EXPECT_EQ(behind.draws, 5);  // not drawn again after the last update
}

// Loading ends only once the output that the next screen keeps is made:
// the frames before it are drawn on the window.
TEST_F(LoadScreenTest, WaitsForAMultisampledOutputStillBeingMade) {
  // Init runs again with 4 samples so that the output the next screen keeps is still pending when
  // the run starts.
  Framebuffer::deinit();
  window_aa_samples = 4;
  // Stderr is captured around init so that anything it writes stays out of the test log.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Framebuffer::init());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(Framebuffer::output_pending());
  Behind behind;
  std::vector<GLuint> outputs;
  LoadScreen screen(
      [&] {
        // Records the output framebuffer id each frame; 0 is the window's own framebuffer.
        outputs.push_back(Framebuffer::output().fb);
        return true;
      },
      &behind);
  Basis::run(&screen, nullptr);
  EXPECT_FALSE(Framebuffer::output_pending());
  ASSERT_GE(outputs.size(), 2u);
  // The predicate held at once, yet the run went on: the first frame drew on the window and the
  // last saw the finished output.
  EXPECT_EQ(outputs.front(), 0u);
  EXPECT_NE(outputs.back(), 0u);
  // Every frame but the last, the one that ended the run, drew the screen behind.
  EXPECT_EQ(behind.draws, int(outputs.size()) - 1);
}

TEST_F(LoadScreenTest, ScreenWithoutPredicateIsABrokenInvariant) {
  // The threadsafe style runs the death statement in a fresh run of the test binary rather than in
  // a fork of this one, which has a GL window open.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An empty std::function must abort with a message that matches "pred".
  EXPECT_DEATH(LoadScreen(std::function<bool()>(), nullptr), "pred");
}

TEST_F(LoadScreenTest, StartsWithHiddenCurvesAndAFlatLine) {
  LoadScreen screen([] { return false; }, nullptr);
  // 100 points per curve, 64 particles on an 8 x 8 grid, and 7 figures of one curve each.
  ASSERT_EQ(screen.circle.size(), 100u);
  ASSERT_EQ(screen.particles.size(), 64u);
  ASSERT_EQ(screen.figures.size(), 7u);
  for (const auto& f : screen.figures) EXPECT_EQ(f.size(), 100u);
  EXPECT_EQ(screen.figure, 0u);
  // The first figure gets a full two seconds.
  EXPECT_FLOAT_EQ(screen.figure_time, 2.0f);
  EXPECT_EQ(screen.fade, 0.0);
  for (size_t k = 0; k < screen.particles.size(); ++k) {
    const LoadScreen::Particle& p = screen.particles[k];
    // Row by row of the 8 x 8 grid.
    EXPECT_EQ(p.freq, Vector2f(float(k / 8 + 1), float(k % 8 + 1)));
    // An alpha of zero or below means hidden, with a weight of 0; lives lie in [5, 10).
    EXPECT_LE(p.alpha, 0.0f);
    EXPECT_EQ(p.weight, 0.0f);
    EXPECT_GE(p.life, 5.0f);
    EXPECT_LT(p.life, 10.0f);
    for (int d = 0; d < 2; ++d) {
      EXPECT_GE(p.offset.c[d], 0.0f);
      EXPECT_LT(p.offset.c[d], 1.0f);
      EXPECT_GE(p.velocity.c[d], -0.5f);
      EXPECT_LT(p.velocity.c[d], 0.5f);
    }
  }
  // Above -2 means the (1, 1) curve shows within two seconds, which the next test checks.
  EXPECT_GT(screen.particles[0].alpha, -2.0f);  // (1, 1) shows first
  // With every weight zero the fitted line collapses to the origin.
  for (const Vector2f& v : screen.fit_line()) EXPECT_EQ(v, Vector2f(0.0f, 0.0f));
}

TEST_F(LoadScreenTest, CurvesAppearAlongTheGridDiagonalsAndWeightsStayWithinAlpha) {
  LoadScreen screen([] { return false; }, nullptr);
  // Maps 1-based grid coordinates to an index, e.g. (2, 1) -> 8.
  auto alpha = [&](int i, int j) { return screen.particles[(i - 1) * 8 + (j - 1)].alpha; };
  auto step_to = [&](float seconds) {
    // The 1e-4 margin keeps float drift from adding a step: 2 seconds is 40 steps of 0.05.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
      screen.update(0.05f);
      // fit_line sets the weights, so it runs every step before the weight bounds are checked.
      screen.fit_line();
      for (const LoadScreen::Particle& p : screen.particles) {
        if (p.alpha < 0.0f) {
          EXPECT_EQ(p.weight, 0.0f);
        } else {
          EXPECT_LE(std::fabs(p.weight), p.alpha);
        }
      }
    }
  };
  // After two seconds only (1, 1) shows; by four seconds the next diagonal, (1, 2) and (2, 1), has
  // joined it while (8, 8) still waits.
  step_to(2.0f);
  EXPECT_GT(alpha(1, 1), 0.0f);
  EXPECT_LE(alpha(1, 2), 0.0f);
  EXPECT_LE(alpha(2, 1), 0.0f);
  step_to(2.0f);
  EXPECT_GT(alpha(1, 2), 0.0f);
  EXPECT_GT(alpha(2, 1), 0.0f);
  EXPECT_LE(alpha(8, 8), 0.0f);

  // With curves present the line leaves the origin.
  float extent = 0.0f;
  for (const Vector2f& v : screen.fit_line())
    extent = std::max(extent, std::fabs(v.x) + std::fabs(v.y));
  EXPECT_GT(extent, 0.05f);
  // By four seconds the fade has reached 1.
  EXPECT_NEAR(screen.fade, 1.0, 1e-6);
}

TEST_F(LoadScreenTest, SpentCurveFadesOutAndComesBackWithItsFrequency) {
  LoadScreen screen([] { return false; }, nullptr);
  LoadScreen::Particle& p = screen.particles[9];  // (2, 2)
  // A visible curve with 0.1 s of life left, so the next update of 0.25 s ends it.
  p.alpha = 1.0f;
  p.life = 0.1f;
  p.weight = 0.5f;
  p.offset = Vector2f(0.9f, -0.9f);
  p.velocity = Vector2f(0.4f, -0.4f);
  screen.update(0.25f);  // life runs out
  EXPECT_LE(p.life, 0.0f);
  // Alpha stays put on the frame where the life runs out and only falls from the next update on.
  EXPECT_FLOAT_EQ(p.alpha, 1.0f);
  // The drift wraps toward zero: 0.9 + 0.1 = 1.0 -> 0, -0.9 - 0.1 -> -0.
  EXPECT_NEAR(p.offset.x, 0.0f, 1e-5);
  EXPECT_NEAR(p.offset.y, 0.0f, 1e-5);
  screen.update(0.5f);
  EXPECT_NEAR(p.alpha, 0.5f, 1e-6);  // falls by 1 per second
  screen.update(0.6f);               // below 0: reset
  // The reset keeps the grid frequency and clears alpha and weight.
  EXPECT_EQ(p.freq, Vector2f(2.0f, 2.0f));
  EXPECT_EQ(p.alpha, 0.0f);
  EXPECT_EQ(p.weight, 0.0f);
  EXPECT_GE(p.life, 5.0f);
}

TEST_F(LoadScreenTest, LettersTakeTwoSecondsEachAndWrapAfterG) {
  LoadScreen screen([] { return false; }, nullptr);
  screen.update(1.0f);
  EXPECT_EQ(screen.figure, 0u);
  screen.update(1.0f);  // exactly 0 left: next letter
  EXPECT_EQ(screen.figure, 1u);
  // The next figure starts with a full two seconds.
  EXPECT_FLOAT_EQ(screen.figure_time, 2.0f);
  screen.figure = 6;
  screen.figure_time = 0.5f;
  screen.update(0.7f);  // the overshoot is dropped
  // After the last figure, 6, the index wraps to 0.
  EXPECT_EQ(screen.figure, 0u);
  EXPECT_FLOAT_EQ(screen.figure_time, 2.0f);
}

TEST_F(LoadScreenTest, SimpleModeUsesOneCurveOfFourPoints) {
  graphics_simple_load_screen = true;
  LoadScreen screen([] { return false; }, nullptr);
  // In simple mode the curve is the unit circle at 0, 90, 180 and 270 degrees.
  const Vector2f expected[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  ASSERT_EQ(screen.circle.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(screen.circle[k].x, expected[k].x, 1e-6) << k;
    EXPECT_NEAR(screen.circle[k].y, expected[k].y, 1e-6) << k;
  }
  ASSERT_EQ(screen.particles.size(), 1u);
  EXPECT_EQ(screen.particles[0].freq, Vector2f(1.0f, 1.0f));
  for (const auto& f : screen.figures) EXPECT_EQ(f.size(), 4u);
  // After three seconds the curve shows and the line still has one point per circle point.
  screen.update(3.0f);
  EXPECT_EQ(screen.fit_line().size(), 4u);
}

TEST_F(LoadScreenTest, DegenerateCurvesAreReportedAndKeepTheirWeights) {
  graphics_simple_load_screen = true;
  LoadScreen screen([] { return false; }, nullptr);
  // Every point at the origin gives the curve no extent.
  for (Vector2f& c : screen.circle) c = Vector2f(0.0f, 0.0f);
  screen.particles[0].alpha = 1.0f;
  screen.particles[0].weight = 0.25f;
  testing::internal::CaptureStderr();
  // fit_line warns on stderr instead of failing, and returns a line at the origin.
  const std::vector<Vector2f> line = screen.fit_line();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "This isn't going to work out.\nThis isn't going to work out.\n");  // once per sweep
  // The weight set before the call is not changed.
  EXPECT_EQ(screen.particles[0].weight, 0.25f);
  for (const Vector2f& v : line) EXPECT_EQ(v, Vector2f(0.0f, 0.0f));
}

TEST_F(LoadScreenTest, DimsTheScreenBehindAsItFadesIn) {
  Behind behind;
  LoadScreen screen([] { return false; }, &behind);
  // fade starts at 0, so the first draw leaves the red at full strength.
  screen.draw();
  std::vector<int> px = window_corner();
  EXPECT_EQ(px[0], 255);  // not dimmed yet
  EXPECT_EQ(behind.draws, 1);

  screen.fade = 0.25;  // dimming at full strength: half the red stays
  // Only one particle, and it is hidden, so the line sits at the origin, away from the pixel that
  // is read.
  screen.particles.assign(1, screen.particles[0]);
  screen.particles[0].alpha = -1.0f;  // no curve: the line sits at the origin
  screen.draw();
  px = window_corner();
  // Half of 255, within rounding.
  EXPECT_NEAR(px[0], 128, 3);
}

TEST(MakeLinefunc, ResamplesAClosedOutlineAtEqualSteps) {
  // A unit square from (0, 0), scaled by 2 about (1, 1): corners at +-0.5.
  std::vector<Vector2f> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  std::vector<Vector2f> func(8);
  // The Vector3f holds a centre x, centre y and scale: each sample is (p - centre) / scale. The
  // perimeter is 8, so 8 samples fall 1 unit apart.
  make_linefunc(square, func, Vector3f(1.0f, 1.0f, 2.0f), false);
  const Vector2f expected[8] = {{-0.5f, -0.5f}, {0.0f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.0f},
                                {0.5f, 0.5f},   {0.0f, 0.5f},  {-0.5f, 0.5f}, {-0.5f, 0.0f}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(func[k].x, expected[k].x, 1e-5) << k;
    EXPECT_NEAR(func[k].y, expected[k].y, 1e-5) << k;
  }
}

TEST(MakeLinefunc, DrawingSpaceAddsMovesAndFlipsY) {
  // Start (1900, 1500), moves (60, 0) and (0, 60): a right triangle in y-down
  // drawing space, mapped about (1850, 1560) at 600 units per view unit.
  std::vector<Vector2f> pts = {{1900, 1500}, {60, 0}, {0, 60}};
  std::vector<Vector2f> func(1);
  // With true, points after the first are moves and y is flipped: (1900 - 1850) / 600 for x and
  // (1560 - 1500) / 600 for y.
  make_linefunc(pts, func, Vector3f(1850.0f, 1560.0f, 600.0f), true);
  EXPECT_NEAR(func[0].x, 50.0f / 600.0f, 1e-6);
  EXPECT_NEAR(func[0].y, 60.0f / 600.0f, 1e-6);
  std::vector<Vector2f> three(3);
  // Sides 60, 60 and 84.85: a third of the perimeter lies past the first
  // corner, on the second side.
  make_linefunc(pts, three, Vector3f(1850.0f, 1560.0f, 600.0f), true);
  // A third of the perimeter, about 68.28, goes 8.28 past the corner at (1960, 1500) down the
  // second side, to y = 1508.28, which maps to (1560 - 1508.28) / 600.
  const float third = (120.0f + std::sqrt(7200.0f)) / 3.0f;
  EXPECT_NEAR(three[1].x, 110.0f / 600.0f, 1e-5);
  EXPECT_NEAR(three[1].y, (60.0f - (third - 60.0f)) / 600.0f, 1e-5);
}

TEST(MakeLinefunc, RepeatedPointsDoNotBreakTheWalk) {
  std::vector<Vector2f> pts = {{0, 0}, {0, 0}, {1, 0}, {1, 1}};
  std::vector<Vector2f> func(16);
  // The zero-length first segment must not turn any sample into NaN or infinity.
  make_linefunc(pts, func, Vector3f(0.0f, 0.0f, 1.0f), false);
  for (const Vector2f& v : func) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
}

}  // namespace

}  // namespace resources_load_screen_test
