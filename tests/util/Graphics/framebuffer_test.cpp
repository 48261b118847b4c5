#include "util/Graphics/Framebuffer.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/frame_hooks.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/window_fixture.h"

namespace util_Graphics_framebuffer_test {

namespace {

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;

class FramebufferTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_aa_samples = 4;
    debug_force_baking = false;
    debug_force_no_baking = false;
  }
  void TearDown() override {
    Framebuffer::deinit();
    WindowTest::TearDown();
  }
  // init with its messages captured (none kept when messages is null).
  bool init(std::string* messages) { return quietly(messages, Framebuffer::init); }
  // The same, and what the first frames make, as the program has it
  // before its first screen.
  bool start(std::string* messages) { return quietly(messages, start_framebuffers); }
  bool quietly(std::string* messages, bool (*how)()) {
    testing::internal::CaptureStderr();
    const bool ok = how();
    const std::string text = testing::internal::GetCapturedStderr();
    if (messages) *messages = text;
    return ok;
  }
  GLint max_samples() {
    GLint n = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &n);
    return n;
  }
};

// The colour of the window's back buffer at (x, y).
std::vector<unsigned char> window_pixel(int x, int y) {
  std::vector<unsigned char> px(4);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

void clear_to(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST_F(FramebufferTest, MultisampledOutputResolvesToTheWindow) {
  ASSERT_GE(max_samples(), 2) << "driver without multisampling";
  std::string messages;
  ASSERT_TRUE(start(&messages));
  const GLint expect = std::min<GLint>(4, max_samples());
  EXPECT_NE(messages.find("Using " + std::to_string(expect) +
                          " samples for antialiasing; "
                          "MAX_SAMPLES is " +
                          std::to_string(max_samples())),
            std::string::npos)
      << messages;
  EXPECT_EQ(Framebuffer::configured_samples, 4);
  EXPECT_FALSE(Framebuffer::baking());
  EXPECT_NE(Framebuffer::output().fb, 0u);
  EXPECT_NE(Framebuffer::output().color_rb, 0u);
  EXPECT_EQ(Framebuffer::output().tex, 0u);
  // Both scratch targets resolve into scratch1's one texture.
  EXPECT_NE(Framebuffer::scratch1().tex, 0u);
  EXPECT_EQ(Framebuffer::scratch2().tex, 0u);
  EXPECT_EQ(Framebuffer::scratch2().share, &Framebuffer::scratch1());

  Framebuffer::output().bind();
  clear_to(1.0f, 0.0f, 0.0f);
  glDisable(GL_BLEND);
  Framebuffer::output().resolve_screen();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));  // always on after a resolve to the window
  GLint draw = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  EXPECT_EQ(draw, 0);
  EXPECT_EQ(window_pixel(10, 10), (std::vector<unsigned char>{255, 0, 0, 255}));
}

// The first frames go to the window; the multisampled output is made over
// the following frames, a piece a frame, and then takes over.
TEST_F(FramebufferTest, WindowFirstOutputTakesOverOnceMadeOverFrames) {
  ASSERT_GE(max_samples(), 2) << "driver without multisampling";
  ASSERT_TRUE(init(nullptr));
  EXPECT_FALSE(Framebuffer::baking());
  ASSERT_TRUE(Framebuffer::output_pending());
  EXPECT_EQ(Framebuffer::output().fb, 0u);

  // A frame on the window while the output waits.
  Framebuffer::output().bind();
  clear_to(0.0f, 1.0f, 0.0f);
  Framebuffer::output().resolve_screen();
  EXPECT_EQ(window_pixel(10, 10), (std::vector<unsigned char>{0, 255, 0, 255}));

  int frames = 0;
  while (Framebuffer::output_pending() && frames < 20) {
    run_frame_hooks();
    ++frames;
  }
  ASSERT_FALSE(Framebuffer::output_pending());
  EXPECT_GE(frames, 4);  // not all at once, and not before the first frames
  EXPECT_NE(Framebuffer::output().fb, 0u);
  EXPECT_NE(Framebuffer::output().color_rb, 0u);
  EXPECT_NE(Framebuffer::output().depth_rb, 0u);
  EXPECT_TRUE(Framebuffer::output().check());

  Framebuffer::output().bind();
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, std::min<GLint>(4, max_samples()));
  clear_to(1.0f, 0.0f, 0.0f);
  Framebuffer::output().resolve_screen();
  EXPECT_EQ(window_pixel(10, 10), (std::vector<unsigned char>{255, 0, 0, 255}));

  // Without antialiasing there is nothing to wait for.
  Framebuffer::deinit();
  window_aa_samples = 0;
  ASSERT_TRUE(init(nullptr));
  EXPECT_FALSE(Framebuffer::output_pending());
  EXPECT_EQ(Framebuffer::output().fb, 0u);
}

// What the first pictures need comes in a few calls behind the black
// frames: the driver's ways, on throwaway textures, and a waiting
// multisampled output. Nothing of it stays bound or in error, and the frames
// after reach the window.
TEST_F(FramebufferTest, FirstFramesStepsLeaveTheOutputReadyAndNothingBehind) {
  struct Case {
    int samples;
    int calls;
  };
  for (const Case& c : {Case{4, 4}, Case{0, 3}}) {
    SCOPED_TRACE(c.samples);
    if (c.samples > 0 && max_samples() < 2) continue;
    window_aa_samples = c.samples;
    ASSERT_TRUE(init(nullptr));
    Framebuffer::output().bind();
    int calls = 1;
    while (Framebuffer::first_frames_step() && calls < 10) ++calls;
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(Framebuffer::first_frames_step());
    EXPECT_FALSE(Framebuffer::output_pending());
    EXPECT_EQ(Framebuffer::output().fb != 0u, c.samples > 0);
    GLint draw = -1, read = -1, tex = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    EXPECT_EQ(draw, 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(tex, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    Framebuffer::output().bind();
    clear_to(0.0f, 0.0f, 1.0f);
    Framebuffer::output().resolve_screen();
    EXPECT_EQ(window_pixel(10, 10), (std::vector<unsigned char>{0, 0, 255, 255}));
    Framebuffer::deinit();
  }
}

// Runs the frame hooks for a number of frames: "c" for each frame a target
// piece claimed (no other long work may share it), "." for the others.
std::string claims(int frames) {
  std::string seen;
  for (int i = 0; i < frames; ++i) {
    run_frame_hooks();
    seen += frame_claimed() ? 'c' : '.';
  }
  return seen;
}

// After the first frames, everything left comes an allocation a frame, each
// in a frame of its own: a waiting output first; the scratch targets once
// they may start, a few frames later; then the kept copy, its first picture
// and the driver's ways. A first use makes what is left of a scratch target
// at once.
TEST_F(FramebufferTest, TargetPiecesComeAFrameEachAndClaimIt) {
  struct Case {
    int samples;
    std::string waiting;  // while the scratch targets may not start
    int pieces;           // allocations of both scratch targets
    std::string unasked;  // up to the first scratch piece, with no wait asked
  };
  for (const Case& c : {Case{4, "..ccc", 5, "..cccc"}, Case{0, "", 4, "..c"}}) {
    SCOPED_TRACE(c.samples);
    if (c.samples > 0 && max_samples() < 2) continue;
    window_aa_samples = c.samples;
    ASSERT_TRUE(init(nullptr));
    bool allowed = false;
    Framebuffer::make_scratch_after([&] { return allowed; });
    EXPECT_EQ(claims(20), c.waiting + std::string(20 - c.waiting.size(), '.'));
    EXPECT_FALSE(Framebuffer::output_pending());  // the output does not wait

    allowed = true;
    EXPECT_EQ(claims(20), ".." + std::string(c.pieces + 7, 'c') + std::string(11 - c.pieces, '.'));
    EXPECT_TRUE(Framebuffer::scratch1().check());
    EXPECT_TRUE(Framebuffer::scratch2().check());
    EXPECT_NE(Framebuffer::scratch1().tex, 0u);
    EXPECT_EQ(Framebuffer::scratch2().share, c.samples > 0 ? &Framebuffer::scratch1() : nullptr);

    // Used one piece in: made at once, and the frames after make the rest.
    ASSERT_TRUE(init(nullptr));
    EXPECT_EQ(claims(int(c.unasked.size())), c.unasked);
    EXPECT_TRUE(Framebuffer::scratch2().check());
    EXPECT_EQ(Framebuffer::scratch2().share, c.samples > 0 ? &Framebuffer::scratch1() : nullptr);
    EXPECT_EQ(claims(10), "ccccccc...");
    Framebuffer::deinit();
  }
}

TEST_F(FramebufferTest, ScratchTargetsResolveIntoTheirTexture) {
  std::string messages;
  ASSERT_TRUE(init(&messages));
  Framebuffer::scratch2().bind();
  clear_to(0.0f, 1.0f, 0.0f);
  glEnable(GL_BLEND);
  Framebuffer::scratch2().resolve_to_texture2d();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));  // left as found
  glDisable(GL_BLEND);
  Framebuffer::scratch2().resolve_to_texture2d();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  Framebuffer::scratch2().bind_texture2d();
  std::vector<unsigned char> texels(64 * 48 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 0);
  EXPECT_EQ(texels[1], 255);
  EXPECT_EQ(texels[2], 0);
  EXPECT_EQ(texels[3], 255);
}

TEST_F(FramebufferTest, WithoutSamplesTheOutputIsTheWindowAndSpritesBake) {
  window_aa_samples = 0;
  std::string messages;
  ASSERT_TRUE(init(&messages));
  EXPECT_NE(messages.find("Using fewer than four samples for antialiasing generally isn't pretty."),
            std::string::npos);
  EXPECT_TRUE(Framebuffer::baking());
  EXPECT_EQ(Framebuffer::output().fb, 0u);
  // Each scratch target draws straight into a texture of its own.
  EXPECT_NE(Framebuffer::scratch1().tex, 0u);
  EXPECT_NE(Framebuffer::scratch2().tex, 0u);
  EXPECT_NE(Framebuffer::scratch1().tex, Framebuffer::scratch2().tex);
  EXPECT_EQ(Framebuffer::scratch2().share, nullptr);

  Framebuffer::output().bind();
  clear_to(0.0f, 0.0f, 1.0f);
  glDisable(GL_BLEND);
  Framebuffer::output().resolve_screen();  // nothing to do
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(window_pixel(5, 5), (std::vector<unsigned char>{0, 0, 255, 255}));
}

TEST_F(FramebufferTest, BakingFlagsOverrideTheSampleChoice) {
  struct Case {
    unsigned samples;
    bool force, force_no, baking;
    bool override_message;
  } cases[] = {
      {4, true, false, true, false},
      {0, false, true, false, false},
      {0, true, true, false, true},
  };
  for (const Case& c : cases) {
    window_aa_samples = c.samples;
    debug_force_baking = c.force;
    debug_force_no_baking = c.force_no;
    std::string messages;
    ASSERT_TRUE(init(&messages));
    EXPECT_EQ(Framebuffer::baking(), c.baking) << c.samples << c.force << c.force_no;
    EXPECT_EQ(
        messages.find("debug.force-no-baking overrides debug.force-baking") != std::string::npos,
        c.override_message);
    Framebuffer::deinit();
  }
}

TEST_F(FramebufferTest, IncompleteFramebufferIsReportedNotFatal) {
  std::string messages;
  ASSERT_TRUE(init(&messages));
  GLuint empty = 0;
  fbo::glGenFramebuffers(1, &empty);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, empty);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Framebuffer::check_complete());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Incomplete fb: FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT.\n");
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  fbo::glDeleteFramebuffers(1, &empty);
  EXPECT_TRUE(Framebuffer::output().check());
}

TEST_F(FramebufferTest, DeinitDropsEveryTarget) {
  std::string messages;
  ASSERT_TRUE(init(&messages));
  Framebuffer::deinit();
  EXPECT_DEATH(Framebuffer::output(), "output_ptr");
}

}  // namespace

namespace kept {

std::array<GLint, 4> scissor_box() {
  std::array<GLint, 4> b{};
  glGetIntegerv(GL_SCISSOR_BOX, b.data());
  return b;
}

// A frame of owner: the output cleared to a colour (inside the clip when
// the frame is partial), then shown. Returns whether it was partial.
bool frame(const void* owner, bool idle, float r, float g, float b, int margin = -1) {
  const bool partial = Framebuffer::begin_frame(owner, idle, Framebuffer::Rect{10, 10, 20, 20}, margin);
  Framebuffer::output().bind();
  clear_to(r, g, b);
  Framebuffer::output().resolve_screen();
  return partial;
}

}  // namespace kept

// The frames after init give the kept copy a first picture unseen, but
// never over a kept picture already shown.
TEST_F(FramebufferTest, TheKeptPictureOutlivesTheFramesAfterInit) {
  using kept::frame;
  for (unsigned samples : {4u, 0u}) {
    SCOPED_TRACE("samples " + std::to_string(samples));
    window_aa_samples = samples;
    std::string messages;
    ASSERT_TRUE(start(&messages));
    int a = 0;
    EXPECT_FALSE(frame(&a, true, 1, 0, 0));
    Framebuffer::output().bind();
    clear_to(0.0f, 0.0f, 1.0f);  // never shown
    for (int i = 0; i < 30; ++i) run_frame_hooks();
    EXPECT_EQ(claims(1), ".");  // all made
    EXPECT_TRUE(frame(&a, true, 0, 1, 0));
    EXPECT_EQ(window_pixel(15, 15), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(window_pixel(5, 5), (std::vector<unsigned char>{255, 0, 0, 255}));
    Framebuffer::deinit();
  }
}

// With and without antialiasing: an idle frame after the screen's own kept
// frame draws and copies only its dirty rectangle, the rest of the window
// shows the kept picture even after a swap, and any other frame shown in
// between makes the next one whole.
TEST_F(FramebufferTest, IdleFramesAfterTheirOwnKeptFrameRedrawOnlyTheirClip) {
  using kept::frame;
  for (unsigned samples : {4u, 0u}) {
    SCOPED_TRACE("samples " + std::to_string(samples));
    window_aa_samples = samples;
    std::string messages;
    ASSERT_TRUE(start(&messages));
    int a = 0, b = 0;
    EXPECT_FALSE(frame(&a, true, 1, 0, 0));  // nothing kept yet: whole
    EXPECT_FALSE(Framebuffer::last_frame_clipped(nullptr));
    SDL_GL_SwapWindow(Graphics::window);
    EXPECT_TRUE(frame(&a, true, 0, 1, 0));
    Framebuffer::Rect clip;
    ASSERT_TRUE(Framebuffer::last_frame_clipped(&clip));
    EXPECT_EQ(std::vector<int>({clip.x0, clip.y0, clip.x1, clip.y1}), std::vector<int>({10, 10, 20, 20}));
    EXPECT_EQ(window_pixel(15, 15), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(window_pixel(5, 5), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(window_pixel(20, 15), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));  // the clip ends with the frame

    // Another screen's frame, or an ordinary one, in between: whole again.
    EXPECT_FALSE(frame(&b, true, 0, 0, 1));
    EXPECT_FALSE(frame(&a, true, 0, 0, 1));
    EXPECT_EQ(window_pixel(5, 5), (std::vector<unsigned char>{0, 0, 255, 255}));
    EXPECT_FALSE(frame(&a, false, 1, 1, 1));
    EXPECT_FALSE(frame(&a, true, 1, 0, 0));
    EXPECT_TRUE(frame(&a, true, 0, 1, 0));

    // Inside a partial frame: drawing code's scissor meets the clip on the
    // output only, and on the scratch targets the clip grown by the margin.
    ASSERT_TRUE(Framebuffer::begin_frame(&a, true, Framebuffer::Rect{10, 10, 20, 20}, 2));
    const Framebuffer::Rect wanted{15, 0, 64, 48};
    Framebuffer::set_scissor(&wanted);
    Framebuffer::output().bind();
    EXPECT_EQ(kept::scissor_box(), (std::array<GLint, 4>{15, 10, 5, 10}));
    Framebuffer::scratch1().bind();
    EXPECT_EQ(kept::scissor_box(), (std::array<GLint, 4>{15, 8, 7, 14}));
    Framebuffer::set_scissor(nullptr);
    EXPECT_EQ(kept::scissor_box(), (std::array<GLint, 4>{8, 8, 14, 14}));
    {
      // Baking into a target of its own is not clipped.
      const Framebuffer::NoScissor bake;
      EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    Framebuffer::output().bind();
    EXPECT_EQ(kept::scissor_box(), (std::array<GLint, 4>{10, 10, 10, 10}));
    Framebuffer::output().resolve_screen();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    Framebuffer::deinit();
  }
}

// The kept picture is of the window's frames: once the multisampled output
// has taken over, the next idle frame is drawn whole.
TEST_F(FramebufferTest, AnOutputTakingOverMakesTheNextIdleFrameWhole) {
  using kept::frame;
  ASSERT_GE(max_samples(), 2) << "driver without multisampling";
  ASSERT_TRUE(init(nullptr));
  ASSERT_TRUE(Framebuffer::output_pending());
  int a = 0;
  EXPECT_FALSE(frame(&a, true, 1, 0, 0));
  EXPECT_TRUE(frame(&a, true, 0, 1, 0));  // kept on the window meanwhile
  for (int i = 0; i < 20 && Framebuffer::output_pending(); ++i) run_frame_hooks();
  ASSERT_FALSE(Framebuffer::output_pending());
  EXPECT_FALSE(frame(&a, true, 0, 0, 1));
  EXPECT_EQ(window_pixel(5, 5), (std::vector<unsigned char>{0, 0, 255, 255}));
  EXPECT_EQ(window_pixel(15, 15), (std::vector<unsigned char>{0, 0, 255, 255}));
}

// The driver fails the multisampled output (the window is made wider than
// its targets may be while the output's pieces are made): everything runs
// as with antialiasing 0. Frames stay on the window, sprites bake, and the
// scratch targets, also ones a use made before, are single-sampled
// textures of their own. The setting init ran with is kept: the player
// changed nothing.
TEST_F(FramebufferTest, AFailedMultisampledOutputRunsAsWithoutAntialiasing) {
  ASSERT_GE(max_samples(), 2) << "driver without multisampling";
  for (bool used_before : {false, true}) {
    SCOPED_TRACE(used_before ? "scratch used before" : "scratch not used before");
    ASSERT_TRUE(init(nullptr));
    ASSERT_TRUE(Framebuffer::output_pending());
    if (used_before) {
      EXPECT_NE(Framebuffer::scratch2().color_rb, 0u);
    }
    const std::string messages = refuse_multisampled_output();
    EXPECT_NE(messages.find("Failed to allocate output framebuffer; drawing without antialiasing.\n"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(Framebuffer::output_pending());
    EXPECT_EQ(Framebuffer::output().fb, 0u);
    EXPECT_TRUE(Framebuffer::baking());
    EXPECT_EQ(Framebuffer::configured_samples, 4);
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    for (const Framebuffer::FB* fb : {&Framebuffer::scratch1(), &Framebuffer::scratch2()}) {
      EXPECT_EQ(fb->color_rb, 0u);
      EXPECT_NE(fb->tex, 0u);
      EXPECT_EQ(fb->share, nullptr);
      EXPECT_TRUE(fb->check());
    }

    Framebuffer::scratch2().bind();
    clear_to(0.0f, 1.0f, 0.0f);
    Framebuffer::output().bind();
    clear_to(1.0f, 0.0f, 0.0f);
    Framebuffer::output().resolve_screen();
    EXPECT_EQ(window_pixel(10, 10), (std::vector<unsigned char>{255, 0, 0, 255}));
    Framebuffer::scratch2().bind_texture2d();
    std::vector<unsigned char> texels(64 * 48 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(std::vector<unsigned char>(texels.begin(), texels.begin() + 4),
              (std::vector<unsigned char>{0, 255, 0, 255}));
    Framebuffer::deinit();
  }
}

// A scratch target the driver cannot complete ends the program, with the
// start-up marker saved set: the start did not complete, so the next one
// takes the conservative settings. (In a process of its own: it ends.)
TEST_F(FramebufferTest, AScratchTargetThatCannotBeMadeEndsTheStartAsFailed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test's child runs this test again: it keeps its parent's HOME.
  std::string home = testing::TempDir() + "fb-marker-" + std::to_string(getpid());
  if (const char* h = std::getenv("HOME"); h && std::string(h).find("/fb-marker-") != std::string::npos)
    home = h;
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  EXPECT_EXIT(
      {
        debug_startup_paranoia = false;  // saved so after the black frames
        if (!save_config()) std::_Exit(2);
        std::string messages;
        if (!start(&messages)) std::_Exit(2);
        GLint max_size = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
        Graphics::screen_x = max_size + 1;
        Framebuffer::scratch1();
      },
      testing::ExitedWithCode(1),
      "Failed to allocate scratch1 framebuffer.\n(.|\n)*Could not initialize framebuffers, not continuing.\n");
  std::ifstream in(home + "/.ormik/ormik.conf");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\ndebug.startup-paranoia true\n"), std::string::npos) << text;
  std::filesystem::remove_all(home);
}

}  // namespace util_Graphics_framebuffer_test
