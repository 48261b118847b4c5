// Zone::draw read back from the window: outlines standing in for missing
// art, bodies in their drawn pose, the two disrupted passes cut open around
// the wheels, the vehicle, bursts and the border mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "captured_output.h"
#include "render/draw_info.h"
#include "render/gl/render_fixture.h"
#include "sim/draw_state.h"
#include "sim/paths_fixture.h"
#include "sprites/mesh_sprite.h"
#include "util/Graphics/window_fixture.h"
#include "world/zone.h"

namespace render_gl_zone_draw_test {

namespace {

// Border (-10, -8) to (10, 8), so that its inward shade ends at the window's
// edges; a two-sided block at the origin, a one-sided block at (4, 0) and a
// body (a 2 x 1 box, its centre of mass 0.5 from its left end) placed at
// (-4, -2).
Zone outline_zone() {
  Zone z;
  z.border = Box2d(Vector2d(-10, -8), Vector2d(10, 8));
  z.statics = {make_box(-1, -1, 1, 1), make_box(3, -1, 5, 1)};
  z.statics[1].collide = 1;
  DynamicItem body;
  body.shape = {make_box(0, 0, 2, 1)};
  body.com = Vector2d(0.5, 0.5);
  body.pos = Vector3d(-4, -2, 0);
  z.dynamics = {body};
  z.portals = {make_portal("p", 2.5, 2.5, 0)};
  return z;
}

DrawState state_for(const Zone& z) {
  DrawState s;
  s.dynamics.resize(z.dynamics.size());
  for (size_t i = 0; i < z.dynamics.size(); ++i)
    s.dynamics[i].pos = Vector3f(Vector3d(z.dynamics[i].pos));
  s.gems.resize(z.gems.size());
  s.current_tick = 10;
  s.back_wheel.body.pos = Vector3f(-30.0f, 0.0f, 0.0f);
  s.front_wheel.body.pos = Vector3f(-30.0f, 1.0f, 0.0f);
  return s;
}

// A full-window layer of one colour.
StyleLayer plain_layer(Vector4ub color, uint8_t disrupt) {
  StyleLayer l;
  l.disrupt = disrupt;
  l.verts = {{-20, -20}, {20, -20}, {20, 20}, {-20, -20}, {20, 20}, {-20, 20}};
  l.colors = {color};
  return l;
}

class ZoneDrawTest : public RenderTest {};

TEST_F(ZoneDrawTest, WithoutLayersOutlinesStandInAndTheMaskBlacksOutTheRest) {
  Zone z = outline_zone();
  clear(1, 1, 1);
  z.draw(DrawInfo(), nullptr);
  EXPECT_RGB(at(0.1, 0.1), 128, 128, 128, 3);   // two-sided static, grey
  EXPECT_RGB(at(4.1, 0.1), 255, 255, 255, 0);   // one-sided: nothing drawn
  EXPECT_RGB(at(-4.1, -2.1), 128, 179, 128, 3);  // the body where it was placed
  EXPECT_RGB(at(-2.1, 2.1), 255, 255, 255, 0);  // inside the border, empty

  // A border within the window: black outside, shading from black at each
  // edge to clear two units inside.
  z.border = Box2d(Vector2d(-6, -4), Vector2d(6, 4));
  clear(1, 1, 1);
  z.draw(DrawInfo(), nullptr);
  EXPECT_RGB(at(7, 5), 0, 0, 0, 0);
  EXPECT_RGB(at(-7, -5.5), 0, 0, 0, 0);
  const struct {
    double x, y, inside;
  } shade[] = {
      {-2.125, 3.875, 0.125}, {-2.125, 3.125, 0.875}, {-2.125, 2.125, 1.875}, {-2.125, 1.875, 2.125},  // top
      {2.125, -3.125, 0.875}, {2.125, -1.875, 2.125},                                                  // bottom
      {-5.125, 0.125, 0.875}, {5.125, 0.125, 0.875}, {4.125, 0.125, 1.875},                            // sides
  };
  for (const auto& c : shade) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const int v = int(std::lround(255.0 * std::min(1.0, c.inside / 2.0)));
    EXPECT_RGB(at(c.x, c.y), v, v, v, 3);
  }
}

TEST_F(ZoneDrawTest, BodiesFollowTheDrawStateAndTheMaskFollowsATurnedCamera) {
  const Zone z = outline_zone();
  DrawState s = state_for(z);
  s.dynamics[0].pos = Vector3f(-4.0f, 2.0f, float(M_PI / 2));
  glRotatef(45, 0, 0, 1);
  glScalef(0.7f, 0.7f, 1);
  clear(1, 1, 1);
  DrawInfo info;
  info.draw_car = false;
  z.draw(info, &s);
  // Corners of the window lie outside the turned, shrunken border.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}})
    EXPECT_EQ(pixel(x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
  // The middle is inside and white apart from the static block.
  EXPECT_RGB(pixel(32, 30), 255, 255, 255, 0);
  world_camera();
  clear(1, 1, 1);
  z.draw(info, &s);
  // Turned a quarter turn about its centre of mass: its long end points up.
  EXPECT_RGB(at(-4.1, 2.1), 128, 179, 128, 3);
  EXPECT_RGB(at(-4.1, 3.2), 128, 179, 128, 3);
  EXPECT_RGB(at(-2.9, 2.1), 255, 255, 255, 0);
  EXPECT_RGB(at(-4.1, -2.1), 255, 255, 255, 0);
}

TEST_F(ZoneDrawTest, DisruptedLayersAreDimmedAndOpenAroundTheOtherWheel) {
  Zone z = outline_zone();
  z.layers = {plain_layer(Vector4ub(255, 0, 0, 255), 1)};
  DrawState s = state_for(z);
  const Vector2f back(float(centre_x(16)), float(centre_y(24)));
  const Vector2f front(float(centre_x(48)), float(centre_y(24)));
  s.back_wheel.body.pos = Vector3f(back.x, back.y, 0.0f);
  s.front_wheel.body.pos = Vector3f(front.x, front.y, 0.0f);
  DrawInfo info;
  info.draw_car = false;
  z.draw(info, &s);
  // Front layer: 0.9 of its colour, a hole at the back wheel, whole at the front.
  EXPECT_RGB(pixel(32, 34), 230, 0, 0, 2);
  EXPECT_RGB(pixel(16, 24), 0, 0, 0, 0);
  EXPECT_RGB(pixel(48, 24), 230, 0, 0, 2);

  // Mirrored, the same layer is a back layer: darker, open at the front wheel.
  info.mirrored = true;
  clear(0, 0, 0);
  z.draw(info, &s);
  EXPECT_RGB(pixel(32, 34), 102, 0, 0, 2);
  EXPECT_RGB(pixel(48, 24), 0, 0, 0, 0);
  EXPECT_RGB(pixel(16, 24), 102, 0, 0, 2);
}

// Every pixel of the window, row by row.
std::vector<std::array<int, 3>> window_pixels() {
  std::vector<std::array<int, 3>> out;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) out.push_back(back_buffer_pixel(x, y));
  return out;
}

TEST_F(ZoneDrawTest, ASmallDisruptedLayerReadsNothingOfAnEarlierPicture) {
  // A blue main layer and a green front layer over (-1, -1) to (1, 1).
  Zone small = outline_zone();
  StyleLayer square = plain_layer(Vector4ub(0, 255, 0, 255), 1);
  for (Vector2f& v : square.verts) v = v / 20.0f;
  small.layers = {plain_layer(Vector4ub(0, 0, 255, 255), 0), square};
  Zone wide = outline_zone();
  wide.layers = {plain_layer(Vector4ub(255, 0, 0, 255), 1), plain_layer(Vector4ub(255, 0, 0, 255), 2)};
  DrawInfo info;
  info.draw_car = false;
  const DrawState s = state_for(small);

  clear(0, 0, 0);
  small.draw(info, &s);
  const auto fresh = window_pixels();
  EXPECT_RGB(at(0.1, 0.1), 0, 230, 0, 2);
  EXPECT_RGB(at(1.3, 0.1), 0, 0, 255, 0);
  EXPECT_RGB(at(6.1, 4.1), 0, 0, 255, 0);
  // After a zone whose disrupted layers fill the whole window, the same.
  clear(0, 0, 0);
  wide.draw(info, &s);
  clear(0, 0, 0);
  small.draw(info, &s);
  EXPECT_EQ(window_pixels(), fresh);
}

TEST_F(ZoneDrawTest, LayersReplaceTheOutlinesAndTheExtraAndCallbackDraw) {
  Zone z = outline_zone();
  z.layers = {plain_layer(Vector4ub(0, 0, 255, 255), 0)};
  DrawInfo info;
  info.extra.set(new BlankSprite(Box2d(Vector2d(-2.5, 1.5), Vector2d(-1.5, 2.5)),
                                 Vector4f(0, 1, 0, 1)));
  int calls = 0;
  info.callback = [&] { ++calls; };
  z.draw(info, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_RGB(at(0.1, 0.1), 0, 0, 255, 0);  // no grey outline over the layer
  EXPECT_RGB(at(-2.1, 2.1), 0, 255, 0, 0);
  // GL state handed back.
  GLint blend_src = 0, program = 1, texture = 1;
  glGetIntegerv(GL_BLEND_SRC, &blend_src);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(blend_src, GL_SRC_ALPHA);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(texture, 0);
}

TEST_F(ZoneDrawTest, PlainWheelsWithoutACarPicture) {
  const Zone z = outline_zone();
  DrawState s = state_for(z);
  s.back_wheel.body.pos = Vector3f(-3.0f, 2.0f, 0.0f);
  s.front_wheel.body.pos = Vector3f(3.0f, 2.0f, 0.0f);
  z.draw(DrawInfo(), &s);
  EXPECT_RGB(at(-3.01, 2.01), 230, 230, 230, 3);  // back wheel's light core
  EXPECT_RGB(at(3.01, 2.01), 102, 102, 102, 3);   // front wheel's dark centre
}

TEST_F(ZoneDrawTest, CarPicturesOfTheWrongKindAreReportedAndLeftOut) {
  const Zone z = outline_zone();
  DrawState s = state_for(z);
  s.back_wheel.body.pos = Vector3f(-3.0f, 2.0f, 0.0f);
  s.front_wheel.body.pos = Vector3f(3.0f, 2.0f, 0.0f);
  DrawInfo info;
  auto* five = new MultiSprite();
  const SpriteRef blank(new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(1, 0, 0, 1)));
  for (int i = 0; i < 5; ++i) five->add_sprite(blank, Transform2d::identity(), "");
  info.car.set(five);
  testing::internal::CaptureStderr();
  z.draw(info, &s);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Car sprite has 5 sub-sprites; expecting six."),
            std::string::npos);
  EXPECT_RGB(at(-3.01, 2.01), 0, 0, 0, 0);
  info.car = blank;
  testing::internal::CaptureStderr();
  z.draw(info, &s);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Car sprite isn't multisprite."),
            std::string::npos);
}

TEST_F(ZoneDrawTest, SixPartCarIsLaidOntoTheWheels) {
  const Zone z = outline_zone();
  DrawState s = state_for(z);
  s.back_wheel.body.pos = Vector3f(-3.0f, 2.0f, 0.0f);
  s.front_wheel.body.pos = Vector3f(3.0f, 2.0f, 0.0f);
  // Each part a unit square carrying the boxes zone drawing asks for.
  auto part = [](Vector4f c) {
    auto* b = new BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), c);
    b->boxes["wheel"] = SpriteBox();
    b->boxes["car"] = SpriteBox(Vector2d(0, 0), Vector2d(3, 0), Vector2d(0, 1));
    b->boxes["spring"] = SpriteBox(Vector2d(0, 0), Vector2d(1.5, 0), Vector2d(0, 0.5));
    return SpriteRef(b);
  };
  auto* car = new MultiSprite();
  car->add_sprite(part(Vector4f(1, 1, 1, 1)), Transform2d::identity(), "0");
  car->add_sprite(part(Vector4f(1, 0, 0, 1)), Transform2d::identity(), "1");
  car->add_sprite(part(Vector4f(0, 1, 0, 1)), Transform2d::identity(), "2");
  car->add_sprite(part(Vector4f(0, 0, 1, 1)), Transform2d::identity(), "3");
  car->add_sprite(part(Vector4f(1, 1, 0, 1)), Transform2d::identity(), "4");
  car->add_sprite(part(Vector4f(0, 1, 1, 1)), Transform2d::identity(), "5");
  DrawInfo info;
  info.car.set(car);
  z.draw(info, &s);
  // The halves are 0.5 units long, reaching from their wheel inwards; the
  // spring spans the rest.
  EXPECT_RGB(at(0.1, 2.1), 0, 0, 255, 0);     // spring in the middle
  EXPECT_RGB(at(-2.4, 2.1), 255, 255, 0, 0);  // back half
  EXPECT_RGB(at(2.4, 2.1), 0, 255, 255, 0);   // front half
  EXPECT_RGB(at(-3.01, 2.01), 255, 0, 0, 0);   // back wheel part
  EXPECT_RGB(at(0.1, 3.1), 0, 0, 0, 0);       // nothing of part 0 above
}

TEST_F(ZoneDrawTest, BurstsShowHaloAndRaysOnceActive) {
  const Zone z = outline_zone();
  DrawState s = state_for(z);
  BurstInfo b;
  b.activated_tick = 0;
  b.at = Vector2f(2.0f, -2.5f);
  b.rays.assign(60, Vector2f(3.0f, 1.0f));
  s.bursts = {b};
  s.current_tick = 10;
  DrawInfo info;
  info.draw_car = false;
  z.draw(info, &s);
  EXPECT_TRUE(lit(at(2.1, -2.4)));  // halo at full size
  EXPECT_TRUE(lit(at(4.3, -2.4)));  // within 2.625 of the centre
  // At activation the halo is a point and "unexpected rays." is reported.
  s.current_tick = 0;
  s.bursts[0].rays.assign(60, Vector2f(0.0f, 0.0f));
  clear(0, 0, 0);
  testing::internal::CaptureStderr();
  z.draw(info, &s);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unexpected rays."), std::string::npos);
  EXPECT_FALSE(lit(at(2.6, -2.4)));
}

TEST_F(ZoneDrawTest, APortalViewShowsTheNeighbourOnlyInsideTheOpening) {
  Zone z = outline_zone();
  z.layers = {plain_layer(Vector4ub(0, 255, 0, 255), 0)};
  z.border = Box2d(Vector2d(-20, -20), Vector2d(20, 20));
  // Portal at the origin facing up: wall at x = -1, inside towards +x.
  const PortalSide portal = make_portal("p", 0, 0, 4);
  DrawInfo info;
  info.portal = &portal;
  info.fade = 0.5f;
  clear(0, 0, 1);
  z.draw(info, nullptr);
  // In the half disc of radius 1.5 the neighbour replaces the blue output,
  // under the white glow and the rim's shadow.
  const auto inside = at(0.2, 0.1);
  EXPECT_GT(inside[1], inside[0] + 20);
  EXPECT_EQ(inside[0], inside[2]);
  EXPECT_RGB(at(4.0, 0.1), 0, 0, 255, 0);   // beyond it, the output as it was
  EXPECT_RGB(at(-4.0, 3.0), 0, 0, 255, 0);  // behind the wall
  GLint draw_fb = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
  EXPECT_EQ(draw_fb, 0);

  // Closed, nothing of the neighbour shows.
  info.fade = 0.0f;
  clear(0, 0, 1);
  z.draw(info, nullptr);
  for (double x : {-0.9, -0.5, 0.2})
    for (double y : {-1.0, 0.1, 1.2}) EXPECT_EQ(at(x, y), (std::array<int, 3>{0, 0, 255}));
}

}  // namespace

namespace {

// The same pictures through multisampled targets, where both scratch
// targets resolve into one texture.
class MultisampledZoneDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Framebuffer::deinit();
    window_aa_samples = 4;
    {
      CapturedOutput quiet(CapturedOutput::Stderr);
      ASSERT_TRUE(start_framebuffers());
    }
    Framebuffer::output().bind();
    clear(0, 0, 0);
  }
  void TearDown() override {
    Framebuffer::deinit();
    window_aa_samples = 0;
    testing::internal::CaptureStderr();
    Framebuffer::init();
    testing::internal::GetCapturedStderr();
  }
};

TEST_F(MultisampledZoneDrawTest, DisruptedLayersAndPortalViewsResolveThroughTheSharedTexture) {
  Zone z = outline_zone();
  z.layers = {plain_layer(Vector4ub(255, 0, 0, 255), 1), plain_layer(Vector4ub(0, 255, 0, 255), 0)};
  z.layers[1].verts.resize(3);  // the lower right half only
  z.border = Box2d(Vector2d(-20, -20), Vector2d(20, 20));
  DrawState s = state_for(z);
  s.back_wheel.body.pos = Vector3f(float(centre_x(16)), float(centre_y(24)), 0.0f);
  s.front_wheel.body.pos = Vector3f(float(centre_x(48)), float(centre_y(24)), 0.0f);
  DrawInfo info;
  info.draw_car = false;
  z.draw(info, &s);
  Framebuffer::output().resolve_screen();
  EXPECT_RGB(pixel(32, 40), 230, 0, 0, 2);
  EXPECT_RGB(pixel(16, 24), 0, 0, 0, 1);

  const PortalSide portal = make_portal("p", 0, 0, 4);
  DrawInfo through;
  through.portal = &portal;
  Framebuffer::output().bind();
  clear(0, 0, 1);
  z.draw(through, nullptr);
  Framebuffer::output().resolve_screen();
  EXPECT_RGB(at(-4.0, 3.0), 0, 0, 255, 0);  // behind the wall
  const auto inside = at(0.2, 0.1);         // the neighbour's red front layer
  EXPECT_GT(inside[0], inside[2] + 20);
}

}  // namespace

}  // namespace render_gl_zone_draw_test
