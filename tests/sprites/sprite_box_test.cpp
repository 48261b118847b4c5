/*
 * Tests the SpriteBox geometry helpers without drawing. It covers the nine anchors of a box, the
 * constructor that builds up from right and a ratio, box_frame under the BoxRight/BoxUp flags, and
 * box_transform carrying one box onto another. It also checks that get_box falls back to a unit
 * frame for unknown names, and that SpriteRef counts shares and deletes its sprite after the last
 * one is released.
 */
#include <gtest/gtest.h>

#include "sprites/sprite.h"

namespace sprites_sprite_box_test {

namespace {

// A tolerance is used because the turned and scaled transforms below do not round to exact values.
void expect_near(const Vector2d& a, const Vector2d& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
}

TEST(SpriteBox, AnchorsAndTheConvenienceConstructor) {
  const SpriteBox b(Vector2d(10, 20), Vector2d(2, 0), Vector2d(0, 3));
  // Anchors run row by row from pos - right - up to pos + right + up, so anchor 0 is (10 - 2, 20 -
  // 3) = (8, 17) and anchor 4 is pos itself.
  const Vector2d expected[9] = {{8, 17},  {10, 17}, {12, 17}, {8, 20}, {10, 20},
                                {12, 20}, {8, 23},  {10, 23}, {12, 23}};
  for (int a = 0; a < 9; ++a) EXPECT_EQ(box_anchor(b, a), expected[a]) << a;

  // Up is right turned a quarter counter-clockwise and scaled by the last argument: (3, 4) gives
  // (-4, 3), times 0.5 is (-2, 1.5).
  const SpriteBox c(1, 2, 3, 4, 0.5);
  EXPECT_EQ(c.pos, Vector2d(1, 2));
  EXPECT_EQ(c.right, Vector2d(3, 4));
  EXPECT_EQ(c.up, Vector2d(-2, 1.5));
}

TEST(SpriteBox, FramesByAxes) {
  const SpriteBox b(Vector2d(1, 2), Vector2d(2, 0), Vector2d(1, 3));
  // Images of the unit x and y axes for each flag set. A missing axis is built from the kept one
  // turned a quarter: with BoxRight alone, y is (2, 0) turned to (0, 2); with BoxUp alone, x is
  // (1, 3) turned back to (3, -1). With neither flag, the axes stay unit.
  struct Case {
    int axes;
    Vector2d x, y;
  } cases[] = {
      {BoxRight | BoxUp, {2, 0}, {1, 3}},
      {BoxRight, {2, 0}, {0, 2}},
      {BoxUp, {3, -1}, {1, 3}},
      {0, {1, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    const Transform2d f = box_frame(b, c.axes);
    EXPECT_EQ(f * Vector2d(0, 0), b.pos) << c.axes;
    EXPECT_EQ(f * Vector2d(1, 0) - b.pos, c.x) << c.axes;
    EXPECT_EQ(f * Vector2d(0, 1) - b.pos, c.y) << c.axes;
  }
}

TEST(SpriteBox, TransformCarriesOneBoxOntoAnother) {
  const SpriteBox b(Vector2d(3, -1), Vector2d(0.5, 0.25), Vector2d(-1, 2));
  // A box carried onto itself, anchor to the same anchor, must give the identity.
  const Transform2d id = box_transform(b, b, 4, 4, BoxRight | BoxUp);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(id.m[r][c], Transform2d::identity().m[r][c], 1e-12);

  // Axes 0 only moves the from anchor onto the to anchor.
  const SpriteBox small(Vector2d(0, 0), Vector2d(1, 0), Vector2d(0, 1));
  const SpriteBox big(Vector2d(10, 10), Vector2d(5, 0), Vector2d(0, 7));
  // With axes 0 the linear part stays unit and only the translation changes.
  const Transform2d move = box_transform(small, big, 1, 1, 0);
  EXPECT_EQ(move.m[0][0], 1.0);
  EXPECT_EQ(move.m[0][1], 0.0);
  EXPECT_EQ(move * box_anchor(small, 1), box_anchor(big, 1));

  // Axes 4: a quarter turn counter-clockwise, lengths doubled.
  const SpriteBox from(Vector2d(1, 1), Vector2d(0.5, 0), Vector2d(0, 9));
  const SpriteBox to(Vector2d(-2, 5), Vector2d(0, 1), Vector2d(4, 0));
  // Only the right axes are matched: (0.5, 0) onto (0, 1) turns a quarter counter-clockwise and
  // doubles lengths, while the long up of from is ignored.
  const Transform2d turn = box_transform(from, to, 1, 1, BoxRight);
  expect_near(turn * Vector2d(1, 0) - turn * Vector2d(0, 0), Vector2d(0, 2), "x axis");
  expect_near(turn * Vector2d(0, 1) - turn * Vector2d(0, 0), Vector2d(-2, 0), "y axis");
  expect_near(turn * box_anchor(from, 1), box_anchor(to, 1), "anchor");

  // A degenerate from box sends every point to the to anchor.
  const SpriteBox flat(Vector2d(4, 4), Vector2d(0, 0), Vector2d(0, 1));
  // With a zero right there is no scale to match, so all points collapse onto the centre anchor of
  // to.
  const Transform2d collapse = box_transform(flat, to, 4, 4, BoxRight);
  EXPECT_EQ(collapse * Vector2d(100, -3), box_anchor(to, 4));
  EXPECT_EQ(collapse * Vector2d(0, 0), box_anchor(to, 4));
}

// A minimal Sprite with an empty draw, so box lookup and reference counting can be tested without
// GL.
struct PlainSprite : Sprite {
  void draw() override {}
};

TEST(SpriteBox, MissingBoxIsTheUnitFrame) {
  PlainSprite s;
  s.boxes["car"] = SpriteBox(Vector2d(1, 2), Vector2d(3, 4), Vector2d(5, 6));
  bool found = false;
  EXPECT_EQ(s.get_box("car", &found).up, Vector2d(5, 6));
  EXPECT_TRUE(found);
  // An unknown name clears found and yields the unit frame at the origin.
  const SpriteBox none = s.get_box("wheel", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(none.pos, Vector2d(0, 0));
  EXPECT_EQ(none.right, Vector2d(1, 0));
  EXPECT_EQ(none.up, Vector2d(0, 1));
  s.get_box("wheel");  // found may be null
}

TEST(SpriteBox, HandlesCountAndRelease) {
  // Static, so the local struct's destructor can count without capturing anything.
  static int destroyed = 0;
  struct Counted : PlainSprite {
    ~Counted() override { ++destroyed; }
  };
  {
    SpriteRef a(new Counted());
    SpriteRef b = a;
    EXPECT_EQ(a.ref->refcount, 2);
    // Releasing b's share leaves a holding the sprite; the destructor runs only when a leaves the
    // scope.
    b.set(nullptr);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

}  // namespace sprites_sprite_box_test
