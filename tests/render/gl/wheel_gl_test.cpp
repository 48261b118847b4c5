// Wheels, the thrust indicator and trails read back from the window, at
// eight times the usual scale (the wheel radius is a quarter unit).
#include <gtest/gtest.h>

#include "render/gl/render_fixture.h"
#include "render/wheel.h"
#include "sim/paths_fixture.h"
#include "sprites/mesh_sprite.h"
#include "util/Graphics/Cache.h"

namespace render_gl_wheel_gl_test {

namespace {

class WheelTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    glScalef(8.0f, 8.0f, 1.0f);
  }
  void TearDown() override { graphics_simple_future = false; }
  static WheelState wheel(float x, float y, uint16_t charge = 0) {
    WheelState w;
    w.body.pos = Vector3f(x, y, 0.0f);
    w.charge = charge;
    return w;
  }
  // Yellow pixels in a band around the origin's row.
  static int yellow_pixels() {
    int n = 0;
    for (int x = 0; x < 64; ++x)
      for (int y = 20; y < 28; ++y) {
        const auto p = pixel(x, y);
        if (p[0] > 20 && p[1] > 20 && p[2] == 0) ++n;
      }
    return n;
  }
};

TEST_F(WheelTest, TwoToneDiscsScaledInSizeAndAlpha) {
  const Vector4f white(1, 1, 1, 1);
  draw_wheel(wheel(0, 0), front_wheel_look, 1.0f, white);
  EXPECT_RGB(at(0.1, 0.6), 102, 102, 102, 1);  // dark inside its light rim
  clear(0, 0, 0);
  draw_wheel(wheel(0, 0), back_wheel_look, 1.0f, white);
  EXPECT_RGB(at(0.1, 0.6), 230, 230, 230, 1);  // light core
  EXPECT_RGB(at(0.1, 1.4), 102, 102, 102, 1);  // dark disc
  clear(0, 0, 0);
  draw_wheel(wheel(0, 0), back_wheel_look, 0.5f, Vector4f(1, 0, 0, 1));
  // Light core, tinted red, at alpha 0.5 over the dark disc at alpha 0.5.
  EXPECT_RGB(at(-0.2, 0.2), 0.45 * 255 + 0.5 * 51, 0, 0, 1);
  EXPECT_RGB(at(0.1, 0.7), 51, 0, 0, 1);
  EXPECT_RGB(at(0.1, 1.4), 0, 0, 0, 0);  // half the size
}

TEST_F(WheelTest, ChargedWheelsShowYellowRings) {
  draw_wheel(wheel(0, 0, 9), front_wheel_look, 1.0f, Vector4f(1, 1, 1, 1));
  EXPECT_EQ(yellow_pixels(), 0);
  draw_wheel(wheel(0, 0, 10), front_wheel_look, 1.0f, Vector4f(1, 1, 1, 1));
  EXPECT_GT(yellow_pixels(), 3);
}

TEST_F(WheelTest, ThrustIndicatorShowsOneFlamePerThrust) {
  const Vector2f front(0.5f, 0.0f), back(-0.5f, 0.0f);
  draw_thrust_indicator(Control::from_packed(4), front, back);
  EXPECT_FALSE(lit(at(4.0, 2.6)));
  draw_thrust_indicator(Control::from_packed(0), front, back);
  const auto up = at(4.0, 2.6);
  EXPECT_TRUE(lit(up));
  EXPECT_GT(up[0], up[2]);
  EXPECT_TRUE(lit(at(-1.6, 0.1)));  // ahead of the back wheel
  EXPECT_FALSE(lit(at(4.0, -2.6)));
}

std::vector<WheelPair> straight_trail() {
  std::vector<WheelPair> t(2);
  t[0].first.body.pos = Vector3f(-0.25f, 0.125f, 0.0f);
  t[0].second.body.pos = Vector3f(-0.25f, -0.125f, 0.0f);
  t[1].first.body.pos = Vector3f(0.25f, 0.125f, 0.0f);
  t[1].second.body.pos = Vector3f(0.25f, -0.125f, 0.0f);
  return t;
}

TEST_F(WheelTest, SimpleTrailIsARibbonBetweenTheWheelPaths) {
  graphics_simple_future = true;
  draw_trail(SpriteRef(), straight_trail(), 0, 0.0f, 0.0f);
  EXPECT_RGB(at(0.1, 0.1), 38, 64, 102, 2);  // (0.3, 0.5, 0.8) at half alpha
  EXPECT_FALSE(lit(at(0.1, 2.0)));
}

TEST_F(WheelTest, TrailDrawsTheBakedWheelsTintedAlongIt) {
  GLuint tint = 0;
  glGenTextures(1, &tint);
  glBindTexture(GL_TEXTURE_2D, tint);
  const unsigned char texels[8] = {255, 255, 255, 255, 255, 0, 0, 255};  // white, then red
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
  std::vector<WheelPair> t(2);
  t[0].first.body.pos = Vector3f(-0.5f, 0.0f, 0.0f);
  t[0].second.body.pos = Vector3f(0.5f, 0.0f, 0.0f);
  t[1].first.body.pos = Vector3f(-0.5f, 0.5f, 0.0f);
  t[1].second.body.pos = Vector3f(0.5f, 0.5f, 0.0f);
  // Entry k reads the tint at 0.25 + k * 0.5: entry 0 white, entry 1 red.
  draw_trail(SpriteRef(), t, tint, 0.25f, 0.5f);
  EXPECT_RGB(at(-4.0 + 0.1, 0.6), 102, 102, 102, 12);  // front wheel's dark centre
  EXPECT_RGB(at(4.0 + 0.1, 0.6), 230, 230, 230, 12);   // back wheel's light core
  EXPECT_RGB(at(4.0 + 0.1, 4.6), 230, 0, 0, 12);       // the second entry, red
  GLint program = 1, blend_dst = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_BLEND_DST, &blend_dst);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(blend_dst, GL_ONE_MINUS_SRC_ALPHA);
  glDeleteTextures(1, &tint);
}

// The futures tint: one texel per preview step, never blended between steps.
TEST_F(WheelTest, FuturesTintIsNearestRepeatingAlongAndClampedAcross) {
  glBindTexture(GL_TEXTURE_2D, futures_tint());
  const std::pair<GLenum, GLint> params[] = {{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                             {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                             {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                             {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
  for (auto [name, want] : params) {
    GLint got = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &got);
    EXPECT_EQ(got, want) << std::hex << name;
  }
  std::vector<unsigned char> texels(256 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ((std::vector<int>{texels[0], texels[1], texels[2], texels[3]}),
            (std::vector<int>{204, 204, 255, 8}));
  EXPECT_EQ(texels[128 * 4 + 3], 19);
  EXPECT_EQ(texels[255 * 4 + 3], 54);
}

// A square mesh picture of one colour with a unit "wheel" box.
SpriteRef square_part(Vector<uint8_t, 4> color) {
  Scene::Mesh m;
  for (auto [x, y] : {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f},
                      std::pair{-1.0f, 1.0f}})
    m.verts.push_back(Scene::Vert{color, Vector2f(x, y)});
  m.triangles = {Vector<unsigned int, 3>(0u, 1u, 2u), Vector<unsigned int, 3>(0u, 2u, 3u)};
  m.compute_bounds();
  auto* sprite = new MeshSprite(m);
  sprite->boxes["wheel"] = SpriteBox();
  return SpriteRef(sprite);
}

TEST_F(WheelTest, TrailOfACarShowsItsOwnWheelPictures) {
  GLuint tint = 0;
  glGenTextures(1, &tint);
  glBindTexture(GL_TEXTURE_2D, tint);
  const unsigned char white[4] = {255, 255, 255, 255};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glBindTexture(GL_TEXTURE_2D, 0);
  auto* car = new MultiSprite();
  const SpriteRef other = square_part(Vector<uint8_t, 4>(255, 0, 0, 255));
  car->add_sprite(other, Transform2d::identity(), "a");
  car->add_sprite(square_part(Vector<uint8_t, 4>(0, 255, 0, 255)), Transform2d::identity(), "b");
  car->add_sprite(square_part(Vector<uint8_t, 4>(0, 0, 255, 255)), Transform2d::identity(), "c");
  for (int i = 0; i < 3; ++i) car->add_sprite(other, Transform2d::identity(), "d");
  const SpriteRef picture(car);
  std::vector<WheelPair> t(1);
  t[0].first.body.pos = Vector3f(-0.5f, 0.0f, 0.0f);
  t[0].second.body.pos = Vector3f(0.5f, 0.0f, 0.0f);
  draw_trail(picture, t, tint, 0.0f, 0.0f);
  // Each wheel picture fills the wheel's quarter-unit radius (2 units here).
  EXPECT_RGB(at(-4.0 + 0.1, 0.1), 0, 0, 255, 2);  // part 2, the front wheel
  EXPECT_RGB(at(4.0 + 0.1, 0.1), 0, 255, 0, 2);   // part 1, the back wheel
  EXPECT_RGB(at(-4.0 + 0.1, 2.6), 0, 0, 0, 0);
  glDeleteTextures(1, &tint);
}

}  // namespace

}  // namespace render_gl_wheel_gl_test
