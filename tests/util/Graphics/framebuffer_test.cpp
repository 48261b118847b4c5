#include "util/Graphics/Framebuffer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/window_fixture.h"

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
  // init with its messages captured.
  bool init(std::string* messages) {
    testing::internal::CaptureStderr();
    const bool ok = Framebuffer::init();
    *messages = testing::internal::GetCapturedStderr();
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
  ASSERT_TRUE(init(&messages));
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
