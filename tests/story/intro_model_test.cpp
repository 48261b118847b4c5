/*
 * Tests the intro's model without drawing: unpacking packed colours, the beams that flood each
 * maker letter, the letters' paths and swinging tails, and splitting a mesh into letter shapes by
 * colour. Beams and letters take their randomness from an MT19937 passed in, so two generators
 * given one seed must give equal results, step for step. A SampleNode built from nullptr serves as
 * the sound in every test. The squares helper builds meshes with known colour groups for
 * letters_from_mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "Scene/scene_fixture.h"
#include "Sound/sample_nodes.h"
#include "story/intro_model.h"

namespace story_intro_model_test {

namespace {

// 0xFF5B00 splits high byte first: FF gives x 1, 5B (91) gives y 91/255, 00 gives the third
// channel 0.
TEST(IntroModel, PackedColoursSplitIntoBytes) {
  const Vector3f c = hex_to_rgb(0xFF5B00);
  EXPECT_EQ(c.x, 1.0f);
  EXPECT_EQ(c.y, 91.0f * (1.0f / 255.0f));
  EXPECT_EQ(c.c[2], 0.0f);
}

// Every letter of the name: the beam floods all of it in 4-connected
// layers ending at its start, comes from beyond the upper left and leaves
// beyond the lower right.
TEST(IntroModel, BeamsFloodEachLetterAndRunOffScreenBothWays) {
  // The x range each of the five letters' cells must keep to; the last letter's range, 8 to 12, is
  // wider than the others.
  const int cols[5][2] = {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 12}};
  Sound::SampleNode silent(nullptr);
  for (uint32_t seed : {1u, 7u, 12345u}) {
    MT19937 rng(seed);
    for (int l = 0; l < 5; ++l) {
      const Beam beam(rng, MakerLetters[l], 0.7f, silent, Vector3f(1, 0, 0));
      const std::string grid = MakerLetters[l];
      size_t letter_cells = 0;
      // Counts the letter's 'x' cells; since lit cells go into a set, equal sizes mean every cell
      // was lit and nothing outside the letter was.
      for (char ch : grid) letter_cells += ch == 'x';
      std::set<std::pair<int, int>> lit;
      int max_order = -1000, first_lit = -1, last_lit = -1;
      for (size_t i = 0; i < beam.cells.size(); ++i) {
        const BeamCell& c = beam.cells[i];
        if (!c.lit) continue;
        if (first_lit < 0) first_lit = int(i);
        last_lit = int(i);
        lit.insert({c.x, c.y});
        max_order = std::max(max_order, c.order);
        EXPECT_GE(c.x, cols[l][0]);
        EXPECT_LE(c.x, cols[l][1]);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.y, 4);
      }
      EXPECT_EQ(lit.size(), letter_cells) << "letter " << l << " is one 4-connected shape";
      EXPECT_EQ(max_order, 0);  // the last layer lights at start
      // Layers are consecutive from the entrance.
      for (int i = first_lit + 1; i <= last_lit; ++i)
        EXPECT_LE(beam.cells[i].order - beam.cells[i - 1].order, 1);
      const BeamCell& in = beam.cells.front();
      // The cell just before the first lit one ends the entry run: it must lie past x -9 or above
      // y 19, yet within x -14 and y 24.
      const BeamCell& entry_end = beam.cells[first_lit - 1];
      EXPECT_FALSE(in.lit);
      EXPECT_TRUE(entry_end.x < -9 || entry_end.y > 19);
      EXPECT_GE(entry_end.x, -14);
      EXPECT_LE(entry_end.y, 24);
      // The last cell ends the exit run: unlit, past x 29 or below y -19, and within x 34 and y
      // -24.
      const BeamCell& out = beam.cells.back();
      EXPECT_FALSE(out.lit);
      EXPECT_TRUE(out.x > 29 || out.y < -19);
      EXPECT_LE(out.x, 34);
      EXPECT_GE(out.y, -24);
      EXPECT_GT(in.order, entry_end.order);  // made backwards from the letter
    }
  }
}

// Two generators seeded alike must give equal beams cell by cell, then, carrying on from the same
// state, letters whose tail tips match after 50 updates.
TEST(IntroModel, SameSeedSameBeamsAndTails) {
  Sound::SampleNode silent(nullptr);
  MT19937 a(99), b(99);
  const Beam x(a, MakerLetters[4], 2.8f, silent, Vector3f(1, 0, 1));
  const Beam y(b, MakerLetters[4], 2.8f, silent, Vector3f(1, 0, 1));
  ASSERT_EQ(x.cells.size(), y.cells.size());
  for (size_t i = 0; i < x.cells.size(); ++i) {
    EXPECT_EQ(x.cells[i].x, y.cells[i].x);
    EXPECT_EQ(x.cells[i].order, y.cells[i].order);
  }
  const std::vector<Vector2f> tri{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
  Letter p(a, tri, tri, 1.7f, silent, Vector3f(1, 0, 0));
  Letter q(b, tri, tri, 1.7f, silent, Vector3f(1, 0, 0));
  for (int i = 0; i < 50; ++i) {
    p.update();
    q.update();
  }
  EXPECT_EQ(p.spine.back(), q.spine.back());
}

TEST(IntroModel, LetterPathIsClosedNormalisedAndTheTailSwingsDown) {
  Sound::SampleNode silent(nullptr);
  MT19937 rng(5);
  const std::vector<Vector2f> tri{Vector2f(2, 2), Vector2f(4, 2), Vector2f(2, 6)};
  Letter l(rng, tri, tri, 1.7f, silent, Vector3f(0, 1, 0));
  // The anchor is the bounding box's centre (x 2..4 gives 3, y 2..6 gives 4), and the outline is
  // kept relative to it, so (2,2) becomes (-1,-2).
  EXPECT_EQ(l.anchor, Vector2f(3, 4));
  EXPECT_EQ(l.outline[0], Vector2f(-1, -2));
  // Sixteen path points plus a copy of the first, which closes the path.
  ASSERT_EQ(l.path.size(), 17u);
  EXPECT_EQ(l.path.front(), l.path.back());
  float mnx = 1e9f, mxx = -1e9f, sx = 0;
  for (size_t i = 0; i < 16; ++i) {
    mnx = std::min(mnx, l.path[i].x);
    mxx = std::max(mxx, l.path[i].x);
    sx += l.path[i].x;
  }
  // The first sixteen points span a width of 1 in x and average 0 in x.
  EXPECT_NEAR(mxx - mnx, 1.0f, 1e-5);
  EXPECT_NEAR(sx / 16, 0.0f, 1e-5);
  // sample_path wraps its parameter: 1 returns the first point, and -0.5 lands where 0.5 does.
  EXPECT_EQ(sample_path(l.path, 1.0f), l.path[0]);
  EXPECT_EQ(sample_path(l.path, -0.5f), sample_path(l.path, 0.5f));
  for (int i = 0; i < 100; ++i) l.update();  // clock 1.0, before the flash
  const Vector3f tip = l.spine.back();
  EXPECT_LT(tip.x, l.anchor.x - 2.5f);
  EXPECT_NEAR(tip.y, l.anchor.y, 1.0f);
  // The spine starts at the anchor at height 1, while the tip has swung back behind the anchor to
  // height 0.
  EXPECT_EQ(l.spine.front(), Vector3f(3, 4, 1));
  EXPECT_NEAR(tip.c[2], 0.0f, 1e-6);
  for (int i = 0; i < 200; ++i) l.update();  // well past start + 0.7
  EXPECT_LT(l.spine.back().y, l.anchor.y - 1.5f);
}

// Unit squares side by side, each of two triangles sharing an edge, in
// colours given right to left.
Scene::Mesh squares(int n) {
  Scene::Mesh m;
  // Built right to left, so the vertex list holds colour groups in reverse x order; square i spans
  // x 2i to 2i+1 with red 10*i, a unit gap apart.
  for (int i = n - 1; i >= 0; --i) {
    const Vector<uint8_t, 4> c(uint8_t(10 * i), 50, 60, 255);
    const unsigned base = unsigned(m.verts.size());
    const float x = float(2 * i);
    m.verts.push_back({c, Vector2f(x, 0)});
    m.verts.push_back({c, Vector2f(x + 1, 0)});
    m.verts.push_back({c, Vector2f(x + 1, 1)});
    m.verts.push_back({c, Vector2f(x, 1)});
    m.triangles.push_back(Vector3ui(base, base + 1, base + 2));
    m.triangles.push_back(Vector3ui(base, base + 2, base + 3));
  }
  m.compute_bounds();
  return m;
}

// Six colours draw a warning, and only the five leftmost are kept, numbered 0 to 4 by x; four
// colours give four shapes and the same kind of warning.
TEST(IntroModel, LettersAreTheLeftmostFiveColourGroupsWithTheirBoundaries) {
  std::vector<LetterShape> shapes;
  Logs logs = capture([&] { shapes = letters_from_mesh(squares(6)); });
  EXPECT_EQ(logs.err, "Have 6 color bins instead of five.\n");
  ASSERT_EQ(shapes.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shapes[i].number, i);
    EXPECT_EQ(shapes[i].triangles.size(), 6u);
    ASSERT_EQ(shapes[i].outline.size(), 4u);  // the shared diagonal is inside
    // Each shape keeps its own square's colour, red 10*i/255, although the squares were built in
    // reverse order.
    EXPECT_EQ(shapes[i].color.x, float(10 * i) * (1.0f / 255.0f));
    for (const Vector2f& p : shapes[i].outline) EXPECT_TRUE(p.x == 2 * i || p.x == 2 * i + 1);
  }
  logs = capture([&] { shapes = letters_from_mesh(squares(4)); });
  EXPECT_EQ(logs.err, "Have 4 color bins instead of five.\n");
  EXPECT_EQ(shapes.size(), 4u);
}

}  // namespace

}  // namespace story_intro_model_test
