// The product name's tails: drawn from the outward-moving quads only, a tail
// must cover the same samples as the strip of every band it stands for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scene/scene_fixture.h"
#include "Sound/sample_data.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "story/intro.h"
#include "story_fixture.h"
#include "test_data.h"

namespace story_gl_letter_tail_test {

namespace {

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;

constexpr int W = 440, H = 300;

// A multisampled target of W x H, resolved into a plain one for reading.
struct Target {
  GLuint ms_fb = 0, ms_rb = 0, fb = 0, rb = 0;
  Target() {
    fbo::glGenRenderbuffers(1, &ms_rb);
    fbo::glBindRenderbuffer(GL_RENDERBUFFER, ms_rb);
    fbo::glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, W, H);
    fbo::glGenFramebuffers(1, &ms_fb);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ms_fb);
    fbo::glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ms_rb);
    fbo::glGenRenderbuffers(1, &rb);
    fbo::glBindRenderbuffer(GL_RENDERBUFFER, rb);
    fbo::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    fbo::glGenFramebuffers(1, &fb);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    fbo::glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    fbo::glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  ~Target() {
    fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fbo::glDeleteFramebuffers(1, &ms_fb);
    fbo::glDeleteFramebuffers(1, &fb);
    fbo::glDeleteRenderbuffers(1, &ms_rb);
    fbo::glDeleteRenderbuffers(1, &rb);
  }
  // Draws the letters' tails, last first, over white in the view
  // x -5..3, y -4..1.5 and reads the pixels back.
  std::vector<uint32_t> draw(const std::vector<Letter>& letters, bool every_band) const {
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ms_fb);
    glViewport(0, 0, W, H);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5, 3, -4, 1.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (auto l = letters.rbegin(); l != letters.rend(); ++l) every_band ? l->draw_all_bands() : l->draw();
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, ms_fb);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    fbo::glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    std::vector<uint32_t> px(size_t(W) * H);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Graphics::screen_x, Graphics::screen_y);
    return px;
  }
};

struct Compared {
  size_t drawn = 0;  // pixels not white in the strip of every band
  size_t differ = 0;
};

Compared compare(const Target& t, const std::vector<Letter>& letters) {
  const std::vector<uint32_t> all = t.draw(letters, true);
  const std::vector<uint32_t> trimmed = t.draw(letters, false);
  Compared c;
  for (size_t i = 0; i < all.size(); ++i) {
    c.drawn += (all[i] & 0xffffffu) != 0xffffffu;
    c.differ += all[i] != trimmed[i];
  }
  return c;
}

class LetterTailTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(testing::TempDir()) / ("tail-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "e_sprites");
    std::filesystem::current_path(dir_);
    glDisable(GL_MULTISAMPLE);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
  std::shared_ptr<Sound::SampleData> wave = Sound::SampleData::make("tick", 48000, std::vector<float>(8, 0.0f));
  Sound::SampleNode node{wave.get()};
};

// The shipped letters, swinging and settled, under several random curves:
// the trimmed tails differ at most in a few edge pixels.
TEST_F(LetterTailTest, ShippedLettersTrimmedCoverWhatEveryBandCovers) {
  glEnable(GL_MULTISAMPLE);
  std::filesystem::copy_file(std::filesystem::path(ORMIK_TEST_DATA) / ".." / ".." / "data" / "e_sprites" /
                                 "intro-ormik.svg",
                             "e_sprites/intro-ormik.svg");
  std::unique_ptr<MeshSprite> sprite;
  capture([&] { sprite.reset(load_sprite("intro-ormik")); });
  ASSERT_TRUE(sprite);
  const std::vector<LetterShape> shapes = letters_from_mesh(sprite->mesh);
  ASSERT_EQ(shapes.size(), 5u);
  const Target target;
  for (uint32_t seed : {1u, 2u, 3u}) {
    MT19937 rng(seed);
    std::vector<Letter> letters;
    for (const LetterShape& s : shapes) letters.emplace_back(rng, s.triangles, s.outline, 1.0f, node, s.color);
    int steps = 0;
    for (int until : {60, 130, 400}) {
      for (; steps < until; ++steps)
        for (Letter& l : letters) l.update();
      const Compared c = compare(target, letters);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(steps) + " steps");
      EXPECT_GT(c.drawn, size_t(W * H / 10));
      EXPECT_LE(c.differ, c.drawn / 500);
    }
  }
}

// A letter whose triangles leave a hole inside its outline cannot stand in
// for the first ring: it keeps every band, and so does a tail whose last
// ring has not shrunk to a point.
TEST_F(LetterTailTest, LetterWithAHoleOrAnOpenTailKeepsEveryBand) {
  // A square ring: the outline is the outer square, the triangles leave the
  // middle out.
  const Vector2f o[4] = {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)};
  const Vector2f i[4] = {Vector2f(-0.6f, -0.6f), Vector2f(0.6f, -0.6f), Vector2f(0.6f, 0.6f),
                         Vector2f(-0.6f, 0.6f)};
  std::vector<Vector2f> tris;
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    tris.insert(tris.end(), {o[k], o[n], i[n], o[k], i[n], i[k]});
  }
  const std::vector<Vector2f> outline(o, o + 4);
  MT19937 rng(7);
  std::vector<Letter> ring{Letter(rng, tris, outline, 1.0f, node, Vector3f(0.2f, 0.4f, 0.9f))};
  for (int s = 0; s < 200; ++s) ring[0].update();
  const Target target;
  Compared c = compare(target, ring);
  EXPECT_GT(c.drawn, size_t(1000));
  EXPECT_EQ(c.differ, 0u);

  // The same square filled is trimmed; with a short tail that keeps its
  // width, the middle that no edge ever crosses stays empty.
  std::vector<Vector2f> full{o[0], o[1], o[2], o[0], o[2], o[3]};
  std::vector<Letter> open{Letter(rng, full, outline, 1.0f, node, Vector3f(0.9f, 0.4f, 0.2f))};
  for (int s = 0; s < 200; ++s) open[0].update();
  c = compare(target, open);
  EXPECT_GT(c.drawn, size_t(1000));
  EXPECT_LE(c.differ, c.drawn / 500);
  for (size_t j = 0; j < open[0].spine.size(); ++j)
    open[0].spine[j] = Vector3f(-2.0f + 0.01f * float(j), -1.0f, 0.5f);
  c = compare(target, open);
  EXPECT_GT(c.drawn, size_t(1000));
  EXPECT_EQ(c.differ, 0u);
}

}  // namespace

}  // namespace story_gl_letter_tail_test
