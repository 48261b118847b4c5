// StyleLayer::draw read back from the window: colours, blends, ranges that
// follow bodies, tile atlases, own images, files and the paper shaders.
#include <gtest/gtest.h>

#include "render/gl/png_fixture.h"
#include "render/gl/render_fixture.h"
#include "util/Graphics/Cache.h"
#include "world/zone.h"

namespace render_gl_style_layer_gl_test {

namespace {

using Xforms = std::vector<Matrix<float, 2, 3>>;

// Two triangles over the square (x0, y0)-(x1, y1).
std::vector<Vector2f> square(float x0, float y0, float x1, float y1) {
  // Both triangles run counter-clockwise and share the diagonal from (x0, y0) to (x1, y1), so each
  // square is six vertices, the unit the ranges below count in.
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
}

// Covers the camera's whole view, -8 to 8 by -6 to 6, with one colour that every vertex takes.
StyleLayer plain(Vector4ub color, uint8_t blend = 0) {
  StyleLayer l;
  l.blend = blend;
  l.verts = square(-8, -6, 8, 6);
  l.colors = {color};
  return l;
}

// The destination factor of the current blend function, used to check what draw leaves behind.
GLint blend_dst() {
  GLint v = 0;
  glGetIntegerv(GL_BLEND_DST, &v);
  return v;
}

class StyleLayerTest : public RenderTest {};

TEST_F(StyleLayerTest, BlendModesAndTheBlendLeftAfterwards) {
  struct Case {
    uint8_t blend;
    int expect;  // red over a background of 51 with a layer of 128 at alpha 128
  };
  // alpha: 51 + (128 - 51) / 2; additive: 51 + 128; multiply: 51 * 128 / 255;
  // 3 keeps the function set before, here (ONE, ZERO).
  for (const Case c : {Case{0, 90}, Case{1, 179}, Case{2, 26}, Case{3, 128}}) {
    clear(0.2f, 0.2f, 0.2f);
    glEnable(GL_BLEND);
    // Starting each case from (ONE, ZERO) lets mode 3 show the layer's red unchanged, and shows
    // that the check after the draw is not just reading a value that was already set.
    glBlendFunc(GL_ONE, GL_ZERO);
    plain(Vector4ub(128, 0, 0, 128), c.blend).draw(0, 0.0f, Xforms());
    // Pixel (10, 10) lies inside the full-window square; for the alpha case, 51 + 77 * 128 / 255 =
    // 89.6, which rounds to 90.
    EXPECT_NEAR(pixel(10, 10)[0], c.expect, 2) << int(c.blend);
    EXPECT_EQ(blend_dst(), GL_ONE_MINUS_SRC_ALPHA) << int(c.blend);
  }
  // No vertices: nothing drawn, nothing changed.
  glBlendFunc(GL_ONE, GL_ZERO);
  StyleLayer empty;
  empty.draw(0, 0.0f, Xforms());
  // The empty draw must leave the destination factor at the ZERO set just above.
  EXPECT_EQ(blend_dst(), GL_ZERO);
}

TEST_F(StyleLayerTest, PerVertexColoursAndNoColoursAtAll) {
  StyleLayer l;
  l.verts = square(-8, -6, 0, 6);
  l.colors.assign(6, Vector4ub(0, 255, 0, 255));
  l.draw(0, 0.0f, Xforms());
  // A layer with no colours at all draws white, as the right half shows.
  StyleLayer white;
  white.verts = square(0, -6, 8, 6);
  white.draw(0, 0.0f, Xforms());
  EXPECT_RGB(at(-4, 0), 0, 255, 0, 0);
  EXPECT_RGB(at(4, 0), 255, 255, 255, 0);
}

TEST_F(StyleLayerTest, OnlyPlainLayersInOpaqueColoursSkipTheBlend) {
  const auto with = [](auto change) {
    StyleLayer l = plain(Vector4ub(10, 20, 30, 255));
    change(l);
    return l;
  };
  struct Case {
    const char* what;
    StyleLayer layer;
    bool opaque;
  };
  const Case cases[] = {
      {"one opaque colour", plain(Vector4ub(10, 20, 30, 255)), true},
      {"no colours (white)", with([](StyleLayer& l) { l.colors.clear(); }), true},
      {"translucent colour", plain(Vector4ub(10, 20, 30, 254)), false},
      {"one translucent vertex", with([](StyleLayer& l) {
         l.colors.assign(l.verts.size(), Vector4ub(10, 20, 30, 255));
         // Only the fifth vertex loses its alpha, so one vertex is enough to make the layer count
         // as translucent.
         l.colors[4][3] = 0;
       }),
       false},
      {"own image", with([](StyleLayer& l) {
         l.texture_size = Vector2ui(1u, 1u);
         l.texture_data = {0x00ffffffu};
       }),
       false},
      {"file texture", with([](StyleLayer& l) { l.texture_file = "any"; }), false},
      {"lines", with([](StyleLayer& l) { l.mode = 2; }), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.layer.opaque(), c.opaque) << c.what;

  // An opaque layer covers what was there exactly and leaves the usual blend on;
  // a translucent vertex still blends over it.
  clear(0.2f, 0.2f, 0.2f);
  // Blending is switched off first, so the checks below show that an opaque layer still leaves
  // blending on with the usual function.
  glDisable(GL_BLEND);
  plain(Vector4ub(10, 20, 30, 255)).draw(0, 0.0f, Xforms());
  EXPECT_RGB(at(0, 0), 10, 20, 30, 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(blend_dst(), GL_ONE_MINUS_SRC_ALPHA);
  plain(Vector4ub(210, 20, 30, 128)).draw(0, 0.0f, Xforms());
  // Worked: 210 * 128 / 255 + 10 * 127 / 255 = 105.4 + 5.0, about 110.
  EXPECT_NEAR(at(0, 0)[0], 110, 2);
}

TEST_F(StyleLayerTest, RangesFollowTheirBodyOrStayWhenTheyNameNone) {
  StyleLayer l;
  l.verts = square(-1, -1, 1, 1);
  const std::vector<Vector2f> second = square(-1, 3, 1, 5);
  l.verts.insert(l.verts.end(), second.begin(), second.end());
  l.colors = {Vector4ub(255, 0, 0, 255)};
  // Each range is a start, a length and a body index: the first square follows body 0, and the
  // second names 0xFFFFFFFF, which is no body, so it stays where it is.
  l.ranges = {VertRange{0, 6, 0}, VertRange{6, 6, 0xFFFFFFFFu}};
  Matrix<float, 2, 3> moved = Matrix<float, 2, 3>::identity();
  moved.m[0][2] = 5.0f;  // body 0 moved 5 to the right
  // The only transform belongs to body 0, so the square from -1 to 1 lands at 4 to 6 and its old
  // place is left black.
  l.draw(0, 0.0f, Xforms{moved});
  EXPECT_RGB(at(5.1, 0.1), 255, 0, 0, 0);
  EXPECT_RGB(at(0.1, 0.1), 0, 0, 0, 0);
  EXPECT_RGB(at(0.1, 4.1), 255, 0, 0, 0);
}

TEST_F(StyleLayerTest, TileAtlasReadsItsCellFromTheColourBytes) {
  // Own image 4 x 2: the left 2 x 2 tile red, the right one green.
  StyleLayer l;
  l.mode = 1;
  l.quad_size = 2;
  l.texture_size = Vector2ui(4u, 2u);
  // Texels keep red in the lowest byte, so red is 0xff0000ff and green is 0xff00ff00.
  const uint32_t red = 0xff0000ffu, green = 0xff00ff00u;
  l.texture_data = {red, red, green, green, red, red, green, green};
  // Mode 1 takes four vertices for one quad, not the two triangles of square().
  l.verts = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
  // Column 1, row 0; inside positions 0 to 2 (clamped to the cell).
  l.colors = {Vector4ub(1, 0, 0, 0), Vector4ub(1, 0, 2, 0), Vector4ub(1, 0, 2, 2),
              Vector4ub(1, 0, 0, 2)};
  l.draw(0, 0.0f, Xforms());
  // Column 1 is the right-hand tile, so both corners read green.
  EXPECT_RGB(at(-3.9, -3.9), 0, 255, 0, 0);
  EXPECT_RGB(at(3.9, 3.9), 0, 255, 0, 0);
  // The own image is uploaded on the first draw and kept, so the second draw reuses the same
  // texture name.
  EXPECT_NE(l.texture_id, 0u);
  const uint32_t made = l.texture_id;
  l.draw(0, 0.0f, Xforms());
  EXPECT_EQ(l.texture_id, made);
  EXPECT_TRUE(glIsTexture(made));
  { StyleLayer gone = std::move(l); }
  EXPECT_FALSE(glIsTexture(made));
}

TEST_F(StyleLayerTest, AFileTextureWinsOverTheOwnImage) {
  GameDir game("ormik-style-file");
  // 0xffff0000 is blue with red in the lowest byte; the own image is red, so a blue pixel shows
  // that the file was used.
  write_rgba_png("textures/blue.png", 4, 4, 0xffff0000u);
  StyleLayer l;
  l.verts = square(-8, -6, 8, 6);
  l.texcoords = {Vector2f(0.5f, 0.5f)};
  l.texture_file = "blue";
  l.texture_size = Vector2ui(1u, 1u);
  l.texture_data = {0xff0000ffu};
  l.draw(0, 0.0f, Xforms());
  EXPECT_RGB(at(0, 0), 0, 0, 255, 0);
  // The own image was never uploaded, because the file took its place.
  EXPECT_EQ(l.texture_id, 0u);
  // The cache is cleaned up while the test's folder still exists; GameDir deletes that folder at
  // the end of the scope.
  Graphics::cache().garbage_collect();
}

TEST_F(StyleLayerTest, PaperLightAndPaperMaskReadTheBumpMap) {
  GameDir game("ormik-style-paper");
  write_grey_png("textures/flat.png", 4, 4, std::vector<uint8_t>(16, 0));
  write_grey_png("textures/high.png", 4, 4, std::vector<uint8_t>(16, 200));
  write_rgba_png("textures/ink.png", 4, 4, 0xffffffffu);
  StyleLayer light;
  light.mode = 3;
  light.verts = square(-8, -6, 8, 6);
  light.paper_texture_file = "flat";
  light.draw(0, 0.0f, Xforms());
  // A flat paper faces the viewer: amt = L.z = 2 / sqrt(6).
  const double amt = 2.0 / std::sqrt(6.0);
  // With amt about 0.816, red is 0.3 * 150 * 0.184 + 255 * 0.816 = 8.3 + 208.2, about 216.
  EXPECT_RGB(at(0, 0), (0.3 * 150 * (1 - amt) + 255 * amt), (0.3 * 156 * (1 - amt) + 253 * amt),
             (0.3 * 170 * (1 - amt) + 244 * amt), 3);

  // Strokes break up where the paper is high: alpha (1 - h) * 4.
  StyleLayer ink;
  ink.mode = 4;
  ink.verts = square(-8, -6, 0, 6);
  ink.texcoords = {Vector2f(0.5f, 0.5f)};
  ink.texture_file = "ink";
  ink.paper_texture_file = "flat";
  clear(0, 0, 0);
  ink.draw(0, 0.0f, Xforms());
  // The copy keeps the ink texture and the mode; only its half of the window and its paper change.
  StyleLayer thin = ink;
  thin.verts = square(0, -6, 8, 6);
  thin.paper_texture_file = "high";
  thin.draw(0, 0.0f, Xforms());
  // Flat paper, at height 0, gives alpha 4, so the left half is full white over black.
  EXPECT_RGB(at(-4, 0), 255, 255, 255, 1);
  // Height 200 gives (55 / 255) * 4 * 255 = 220, so white ink over black reads 220.
  const int a = int((1.0 - 200.0 / 255.0) * 4.0 * 255.0 + 0.5);
  EXPECT_RGB(at(4, 0), a, a, a, 3);

  // A paper that is not a bump map is refused.
  StyleLayer bad = light;
  bad.paper_texture_file = "ink";
  // The refusal shows up as a message on standard error, not as a test failure, so the text is
  // captured and searched.
  testing::internal::CaptureStderr();
  bad.draw(0, 0.0f, Xforms());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Making normal map from something that isn't a bump map."),
            std::string::npos);
  Graphics::cache().garbage_collect();
}

TEST_F(StyleLayerTest, BrokenLayersAreAssertions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the GL driver runs threads
  StyleLayer mode = plain(Vector4ub(1, 1, 1, 1));
  mode.mode = 5;
  EXPECT_DEATH(mode.draw(0, 0.0f, Xforms()), "unknown mode");
  StyleLayer range = plain(Vector4ub(1, 1, 1, 1));
  // Vertices 4 to 6 run past the six that a square has.
  range.ranges = {VertRange{4, 3, 0}};
  EXPECT_DEATH(range.draw(0, 0.0f, Xforms()), "r->start \\+ r->length <= verts.size\\(\\)");
  StyleLayer colors = plain(Vector4ub(1, 1, 1, 1));
  // Two colours for six vertices is none of the counts the earlier tests draw with: no colours,
  // one colour, or one per vertex.
  colors.colors.resize(2);
  EXPECT_DEATH(colors.draw(0, 0.0f, Xforms()), "colors.empty\\(\\)");
}

}  // namespace

}  // namespace render_gl_style_layer_gl_test
