/*
 * Checks sprites through pixels read back from the GL fixture. BlankSprite templates copy their
 * boxes, MultiSprite places one child twice under scaled, shifted transforms and prefixes the
 * child's box names, and SpriteObject draws under its scene transform. Each expected colour
 * follows from the transforms the test builds, so changing a transform means recomputing the pixel
 * coordinates checked.
 */
#include "sprites/sprite.h"

#include <gtest/gtest.h>

#include "util/Graphics/resource_fixture.h"

namespace sprites_gl_sprite_test {

namespace {

using SpriteTest = PixelViewTest;

// Colours as the integer channel triples that pixel() returns.
const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0}, black = {0, 0, 0};

// The SpriteRef takes the new sprite, so callers never delete it themselves.
SpriteRef blank(const Box2d& box, const Vector4f& color) {
  return SpriteRef(new BlankSprite(box, color));
}

TEST_F(SpriteTest, BlankTemplatesKeepTheFirstBoxOfAName) {
  BlankSprite base(Box2d(Vector2d(-1, -1), Vector2d(1, 1)), Vector4f(1, 0, 0, 1));
  BlankSprite one(base, {"car", SpriteBox(1, 2, 1, 0, 1)});
  // The second "car" at (5, 5) is dropped: the check below expects (1, 2), the first box of that
  // name.
  BlankSprite two(one, {"car", SpriteBox(5, 5, 1, 0, 1)});
  BlankSprite three(two, {"prof", SpriteBox(0, 0, 1, 0, 1)});
  EXPECT_EQ(three.boxes.size(), 2u);
  EXPECT_EQ(three.get_box("car").pos, Vector2d(1, 2));
  EXPECT_EQ(three.box.max, Vector2d(1, 1));
  EXPECT_TRUE(base.boxes.empty());
}

TEST_F(SpriteTest, MultiSpriteLayersAndBoxes) {
  auto* part = new BlankSprite(Box2d(Vector2d(0, 0), Vector2d(4, 4)), Vector4f(1, 0, 0, 1));
  part->boxes["car"] = SpriteBox(Vector2d(1, 1), Vector2d(1, 0), Vector2d(0, 1));
  SpriteRef part_ref(part);
  MultiSprite multi;
  Transform2d t = Transform2d::identity();
  // Scale by 2 and shift x by 10, so the child's car box at (1, 1) with right (1, 0) comes out at
  // (12, 2) with right (2, 0).
  t.m[0][0] = t.m[1][1] = 2.0;
  t.m[0][2] = 10.0;
  multi.add_sprite(part_ref, t, "shadow-");
  Transform2d t2 = t;
  t2.m[0][2] = 30.0;
  multi.add_sprite(part_ref, t2, "shadow-");  // the first "shadow-car" stays
  part->boxes["wheel"] = SpriteBox();          // later boxes of the child do not appear
  ASSERT_EQ(multi.boxes.size(), 1u);
  const SpriteBox car = multi.get_box("shadow-car");
  EXPECT_EQ(car.pos, Vector2d(12, 2));
  EXPECT_EQ(car.right, Vector2d(2, 0));
  // One count for part_ref and one for each of the two add_sprite calls.
  EXPECT_EQ(part->refcount, 3);

  // A green layer added at the front is drawn under the red ones.
  multi.add_sprite(blank(Box2d(Vector2d(0, 0), Vector2d(64, 48)), Vector4f(0, 1, 0, 1)),
                   Transform2d::identity(), "", true);
  multi.draw();
  // The child's 0..4 box covers x 10..18 in the first copy and 30..38 in the second, so x 20 shows
  // only the green layer.
  EXPECT_EQ(pixel(11, 1), red);
  EXPECT_EQ(pixel(31, 7), red);
  EXPECT_EQ(pixel(20, 1), green);
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // draw() must leave the modelview translation as it found it.
  EXPECT_EQ(m[12], 0.0);

  clear();
  MultiSprite empty;
  empty.draw();
  // A zero-size box draws nothing, so the cleared view stays dark.
  blank(Box2d(Vector2d(5, 5), Vector2d(5, 5)), Vector4f(1, 1, 1, 1)).ref->draw();
  EXPECT_FALSE(any_lit());
}

TEST_F(SpriteTest, SpriteObjectDrawsUnderItsTransform) {
  Scene::Object root("root");
  auto* node = new SpriteObject(blank(Box2d(Vector2d(0, 0), Vector2d(2, 2)), Vector4f(1, 0, 0, 1)));
  root.add_child(node);
  Transform2d t = Transform2d::identity();
  // Shift by (20, 10): the 0..2 box covers 20..22 by 10..12, so (21, 11) is red and (19, 11) stays
  // black.
  t.m[0][2] = 20, t.m[1][2] = 10;
  node->set_transform(t);
  root.update(0.1);
  root.draw();
  EXPECT_EQ(pixel(21, 11), red);
  EXPECT_EQ(pixel(19, 11), black);
  EXPECT_FALSE(node->hit_test(Vector2d(1, 1)));
}

}  // namespace

}  // namespace sprites_gl_sprite_test
