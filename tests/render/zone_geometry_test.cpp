#include "render/zone_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render_zone_geometry_test {

namespace {

Mat4 identity() {
  Mat4 m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

// Column-major 2-D camera: rotate by angle, scale, then translate.
Mat4 camera(float angle, float scale, float tx, float ty) {
  Mat4 m = identity();
  m[0] = scale * std::cos(angle);
  m[1] = scale * std::sin(angle);
  m[4] = -scale * std::sin(angle);
  m[5] = scale * std::cos(angle);
  m[12] = tx;
  m[13] = ty;
  return m;
}

TEST(BurstHalo, ThreeRingsOf65PairsWalkingTheInnerVertices) {
  const BurstHalo& h = burst_halo();
  ASSERT_EQ(h.verts.size(), 390u);
  ASSERT_EQ(h.colors.size(), 390u);
  // Ring 1: outer glow at 1.05, transparent; edge at 1.
  EXPECT_FLOAT_EQ(h.verts[0].x, 1.05f);
  EXPECT_EQ(h.colors[0], Vector4ub(255, 249, 202, 0));
  EXPECT_FLOAT_EQ(h.verts[1].x, 1.0f);
  EXPECT_EQ(h.colors[1], Vector4ub(253, 223, 3, 170));
  // Ring 2 starts by repeating vertex 1 and goes in to 0.9.
  EXPECT_EQ(h.verts[130], h.verts[1]);
  EXPECT_EQ(h.colors[130], h.colors[1]);
  EXPECT_FLOAT_EQ(h.verts[131].x, 0.9f);
  EXPECT_EQ(h.colors[131], Vector4ub(197, 82, 49, 136));
  // Ring 3 repeats the 0.9 vertices and closes on the centre.
  EXPECT_EQ(h.verts[260], h.verts[131]);
  EXPECT_EQ(h.verts[261], Vector2f(0.0f, 0.0f));
  EXPECT_EQ(h.colors[261], Vector4ub(120, 22, 95, 34));
  EXPECT_EQ(h.verts[388], h.verts[259]);
}

TEST(BurstHalo, GrowsOverTenTicks) {
  EXPECT_FLOAT_EQ(burst_halo_scale(100, 0.0f, 100), 0.0f);
  EXPECT_FLOAT_EQ(burst_halo_scale(105, 0.0f, 100), 0.75f);
  EXPECT_FLOAT_EQ(burst_halo_scale(110, 0.0f, 100), 1.0f);
  EXPECT_NEAR(burst_halo_scale(110, -0.005f, 100), 1.0f - 0.05f * 0.05f, 1e-6);
  // Outer radius at full size: 2.5 * 1.05.
  EXPECT_FLOAT_EQ(2.5f * burst_halo_scale(110, 0.0f, 100) * burst_halo().verts[0].x, 2.625f);
}

TEST(BurstRays, HiddenRaysDrawNothingAndTheOthersPointOut) {
  ASSERT_EQ(ray_dirs().size(), 60u);
  EXPECT_FLOAT_EQ(ray_dirs()[15].y, 1.0f);
  std::vector<Vector2f> rays(60, Vector2f(0.0f, 0.0f));
  rays[0] = Vector2f(2.0f, 1.0f);
  rays[15] = Vector2f(1.0f, 1.0f);
  std::vector<Vector2f> verts;
  std::vector<Vector4ub> colors;
  burst_ray_triangles(rays, verts, colors);
  ASSERT_EQ(verts.size(), 6u);
  EXPECT_EQ(verts[0], Vector2f(2.5f, 0.0f));
  EXPECT_EQ(colors[0], Vector4ub(255, 243, 10, 17));
  EXPECT_NEAR(verts[1].y, -0.1f, 1e-6);
  EXPECT_NEAR(verts[2].y, 0.1f, 1e-6);
  EXPECT_EQ(colors[2], Vector4ub(236, 181, 35, 170));
  EXPECT_NEAR(verts[3].y, 1.5f, 1e-6);
}

TEST(DisruptRipple, OneTurnEveryFiftyTicks) {
  EXPECT_FLOAT_EQ(disrupt_ripple(0, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(disrupt_ripple(50, 0.0f), 0.0f);
  EXPECT_NEAR(disrupt_ripple(25, 0.0f), float(M_PI), 1e-5);
  EXPECT_NEAR(disrupt_ripple(26, -0.01f), float(M_PI), 1e-5);
}

TEST(InverseCamera, UndoesTheAffinePart) {
  const Mat4 m = camera(0.7f, 0.25f, 0.3f, -0.2f);
  const Mat4 r = mat4_mul(inverse_affine_2d(m), m);
  const Mat4 id = identity();
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(r[i], id[i], 1e-5) << i;
  Mat4 singular = identity();
  singular[0] = 0.0f;
  EXPECT_EQ(inverse_affine_2d(singular), identity());
}

TEST(BorderMask, CoversEverythingOutsideATurnedBorder) {
  const Box2d border(Vector2d(-2.0, -1.0), Vector2d(2.0, 1.0));
  const BorderMask m = border_mask(border, camera(float(M_PI / 4), 0.2f, 0.0f, 0.0f));
  // Corners projected and turned.
  EXPECT_NEAR(m.corner[0].x, 0.2f * (-2.0f * std::cos(M_PI / 4) + std::sin(M_PI / 4)), 1e-5);
  for (size_t i = 0; i < 4; ++i) {
    // Outer points lie outside, further from the centre than their corner.
    EXPECT_GT(length(m.outer[i]), length(m.corner[i]) + 1.0f);
  }
  EXPECT_NEAR(m.lo.x, -m.hi.x, 1e-6);
  EXPECT_NEAR(m.lo.y, -m.hi.y, 1e-6);
  // Perspective w divides.
  Mat4 w = identity();
  w[15] = 2.0f;
  const BorderMask d = border_mask(border, w);
  EXPECT_EQ(d.corner[2], Vector2f(1.0f, 0.5f));
}

TEST(VehicleLayout, WheelsAndHalvesFollowTheWheels) {
  // Parts drawn in units where the wheel is a unit box and the car 3 x 1.
  VehicleBoxes boxes;
  boxes.back_wheel = boxes.front_wheel = SpriteBox(Vector2d(0, 0), Vector2d(1, 0), Vector2d(0, 1));
  boxes.spring_car = SpriteBox(Vector2d(0, 0), Vector2d(3, 0), Vector2d(0, 1));
  boxes.spring = SpriteBox(Vector2d(0, 0), Vector2d(1.5, 0), Vector2d(0, 0.5));
  boxes.back_car = boxes.front_car = SpriteBox(Vector2d(0, 0), Vector2d(3, 0), Vector2d(0, 1));
  WheelState back, front;
  back.body.pos = Vector3f(1.0f, 2.0f, 0.0f);
  front.body.pos = Vector3f(1.0f, 4.0f, 0.5f);
  const auto t = vehicle_layout(boxes, back, front);
  // The wheel pictures' centres land on the wheels, a quarter unit across.
  EXPECT_NEAR((t[1] * Vector2d(0, 0)).y, 2.0, 1e-9);
  EXPECT_NEAR(length(t[2] * Vector2d(1, 0) - t[2] * Vector2d(0, 0)), 0.25, 1e-6);
  // Spring: in the 1.5-unit car it ends 0.125 inside each wheel; stretched
  // between wheels 2 apart its ends keep that distance.
  const Vector2d s0 = t[3] * Vector2d(-1.5, 0.0), s1 = t[3] * Vector2d(1.5, 0.0);
  EXPECT_NEAR(s0.x, 1.0, 1e-9);
  EXPECT_NEAR(s0.y, 2.125, 1e-9);
  EXPECT_NEAR(s1.y, 3.875, 1e-9);
  // Back half: two thirds of the way to its left edge lands on the back wheel.
  const Vector2d anchor = t[4] * Vector2d(-2.0, 0.0);
  EXPECT_NEAR(anchor.x, 1.0, 1e-9);
  EXPECT_NEAR(anchor.y, 2.0, 1e-9);
  const Vector2d front_anchor = t[5] * Vector2d(2.0, 0.0);
  EXPECT_NEAR(front_anchor.y, 4.0, 1e-9);

  // Wheels on one point: everything is laid along (1, 0).
  front.body.pos = back.body.pos;
  const auto same = vehicle_layout(boxes, back, front);
  const Vector2d dir = same[4] * Vector2d(1.0, 0.0) - same[4] * Vector2d(0.0, 0.0);
  EXPECT_GT(dir.x, 0.0);
  EXPECT_NEAR(dir.y, 0.0, 1e-12);
}

}  // namespace

TEST(WindowRect, BoxesOfPointsInPixelsGrownPaddedAndClamped) {
  // Identity: clip space is the world, a 100 x 50 window.
  const Mat4 id = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<Vector2d> box = {{-0.5, -0.5}, {0.5, 0.0}};
  const struct {
    double grow;
    int pad;
    PixelRect want;
  } cases[] = {
      {0.0, 0, {25, 12, 75, 25}},   // y0 = floor(12.5)
      {0.0, 2, {23, 10, 77, 27}},
      {0.1, 0, {20, 10, 80, 28}},   // a tenth of clip space each way
      {2.0, 0, {0, 0, 100, 50}},    // clamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grow << " " << c.pad);
    const PixelRect r = window_rect(box, id, 100, 50, c.grow, c.pad);
    EXPECT_EQ(std::vector<int>({r.x0, r.y0, r.x1, r.y1}),
              std::vector<int>({c.want.x0, c.want.y0, c.want.x1, c.want.y1}));
  }
  // A camera of half scale, turned a quarter: grow follows the scale.
  const Mat4 turned = {0, 0.5f, 0, 0, -0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const PixelRect t = window_rect({{0.0, 0.0}, {1.0, 1.0}}, turned, 100, 100, 0.25, 0);
  EXPECT_EQ(std::vector<int>({t.x0, t.y0, t.x1, t.y1}), std::vector<int>({18, 43, 57, 82}));
  EXPECT_TRUE(window_rect({}, id, 100, 50, 1.0, 1).empty());
  EXPECT_TRUE(window_rect({{3.0, 3.0}}, id, 100, 50, 0.0, 1).empty());  // off the window
  const PixelRect both = intersect(PixelRect{0, 0, 10, 10}, PixelRect{5, -5, 20, 8});
  EXPECT_EQ(std::vector<int>({both.x0, both.y0, both.x1, both.y1}), std::vector<int>({5, 0, 10, 8}));
  EXPECT_TRUE(intersect(PixelRect{0, 0, 10, 10}, PixelRect{10, 0, 20, 10}).empty());
}

}  // namespace render_zone_geometry_test
