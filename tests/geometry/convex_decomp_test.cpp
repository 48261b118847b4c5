/*
 * Tests ConvexDecomp, which takes a polygon, a limit on vertices per piece and a seed, and exposes
 * the cleaned counter-clockwise poly, its pieces as index lists into poly in chunks, errors and
 * area_sign. The cases cover convex input kept whole, the cleaning and orientation messages
 * printed to stdout, random splits that repeat from the seed, and process-level behaviour run in
 * death tests. expect_partition is the shared check that every piece is convex, stays within the
 * limit and that the pieces' areas add up to the polygon's.
 */
#include "geometry/convex_decomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace geometry_convex_decomp_test {

namespace {

using Chunks = std::vector<std::vector<unsigned>>;
// Fixed so that the decomposition's random choices repeat; the split test redraws from the same
// seed to predict them.
const unsigned Seed = 0x42424241u;

const std::vector<Vector2d> Square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Vector2d> LShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Twice the signed area of a piece.
double area2(const ConvexDecomp& d, const std::vector<unsigned>& piece) {
  double a = 0;
  for (size_t i = 0; i < piece.size(); ++i)
    a += cross(d.poly[piece[i]], d.poly[piece[(i + 1) % piece.size()]]);
  return a;
}

// Every piece convex, counter-clockwise and within the limit, and together
// they cover the polygon.
void expect_partition(const ConvexDecomp& d) {
  double total = 0;
  for (const auto& piece : d.chunks) {
    ASSERT_GE(piece.size(), 3u);
    EXPECT_LE(piece.size(), d.limit);
    for (size_t i = 0; i < piece.size(); ++i) {
      const size_t n = piece.size();
      // -1 would be a clockwise turn; 0 is allowed, so straight vertices such as the pentagon's
      // (1,0) pass.
      EXPECT_NE(d.area_sign(piece[(i + n - 1) % n], piece[i], piece[(i + 1) % n]), -1);
    }
    total += area2(d, piece);
  }
  std::vector<unsigned> all(d.poly.size());
  for (unsigned i = 0; i < all.size(); ++i) all[i] = i;
  // Equal totals of twice the area show the pieces cover as much area as the whole polygon.
  EXPECT_DOUBLE_EQ(total, area2(d, all));
}

TEST(ConvexDecomp, ConvexPolygonsWithinTheLimitStayWhole) {
  // Captured so the test can check that input that is already clean and counter-clockwise prints
  // nothing.
  testing::internal::CaptureStdout();
  ConvexDecomp square(Square, 4, Seed);
  EXPECT_EQ(square.chunks, (Chunks{{0, 1, 2, 3}}));
  EXPECT_TRUE(square.errors.empty());
  // A straight vertex is neither reflex nor cutting.
  ConvexDecomp pentagon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, 8, Seed);
  EXPECT_EQ(pentagon.chunks, (Chunks{{0, 1, 2, 3, 4}}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ConvexDecomp, CleaningAndOrientation) {
  testing::internal::CaptureStdout();
  ConvexDecomp cw({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 4, Seed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reversed cw polygon to ccw.\n");
  EXPECT_EQ(cw.poly, (std::vector<Vector2d>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(cw.chunks, (Chunks{{0, 1, 2, 3}}));

  testing::internal::CaptureStdout();
  ConvexDecomp closed({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 4, Seed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removed 1 duplicate verts.\n");
  EXPECT_EQ(closed.poly, Square);

  testing::internal::CaptureStdout();
  // The count of 4 is one extra (0,0) at the start, two extra (1,1) and the closing (0,0).
  ConvexDecomp repeats({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 0}}, 4, Seed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Removed 4 duplicate verts.\n");
  EXPECT_EQ(repeats.poly, Square);
}

TEST(ConvexDecomp, OversizedConvexPolygonSplitsAtARandomVertex) {
  // Limit 3: one draw picks the start vertex; the only diagonal from it
  // cuts two triangles, and every attempt ties with the first.
  ConvexDecomp d(Square, 3, Seed);
  MT19937 rng(Seed);
  // Same seed, same first draw. For example, r = 2 gives the pieces {2,3,0} and {2,0,1}.
  const unsigned r = randInt(rng, 0u, 3u);
  EXPECT_EQ(d.chunks, (Chunks{{r, (r + 1) % 4, (r + 2) % 4}, {r, (r + 2) % 4, (r + 3) % 4}}));
  expect_partition(d);
}

TEST(ConvexDecomp, LShapeSplitsThroughItsReflexVertex) {
  ConvexDecomp d(LShape, 8, Seed);
  // Index 3 is (1,1), the only reflex corner, so the cut runs along the diagonal 3–0.
  EXPECT_EQ(d.chunks, (Chunks{{3, 4, 5, 0}, {3, 0, 1, 2}}));
  EXPECT_TRUE(d.errors.empty());
  expect_partition(d);
  // A tight limit needs more pieces, each still convex.
  ConvexDecomp triangles(LShape, 3, Seed);
  EXPECT_EQ(triangles.chunks.size(), 4u);
  expect_partition(triangles);
}

TEST(ConvexDecomp, SameSeedSamePieces) {
  // A star: seven reflex vertices, so many random choices.
  std::vector<Vector2d> star;
  for (int i = 0; i < 14; ++i) {
    const double angle = i * 3.141592653589793 / 7, r = i % 2 ? 4.0 : 10.0;
    star.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  for (unsigned seed : {Seed, 1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    ConvexDecomp a(star, 8, seed), b(star, 8, seed);
    EXPECT_EQ(a.chunks, b.chunks);
    EXPECT_TRUE(a.errors.empty());
    expect_partition(a);
  }
}

TEST(ConvexDecompDeathTest, ExactZeroWarnsOncePerProcess) {
  // Run in a fresh process: the warning flag is process-wide.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ConvexDecomp(Square, 4, Seed);  // no collinear triple
        std::cerr << "square|";
        ConvexDecomp(LShape, 8, Seed);
        std::cerr << "|";
        ConvexDecomp(LShape, 8, Seed);
        std::cerr << "end";
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^square\\|We should probably be using an exact area_sign predicate\\.\n\\|end$");
}

TEST(ConvexDecompDeathTest, DegenerateInputIsRefused) {
  EXPECT_DEATH(ConvexDecomp({{0, 0}, {1, 0}, {1, 0}, {0, 0}}, 8, Seed), "poly.size\\(\\) >= 3");
  EXPECT_DEATH(ConvexDecomp(Square, 2, Seed), "limit >= 3");
}

}  // namespace

}  // namespace geometry_convex_decomp_test
