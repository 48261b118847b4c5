/*
 * Tests the viewer model's pure helpers, with no window involved. They cover splitting a
 * dash-separated selection and titling a view with it, and stepping through a map where end()
 * stands for "none". They also check parsing poster sizes and deriving rows and 256-pixel tiles
 * from them, and packing candidates into a row. The rest build the box curve, walk a polyline by
 * distance and place figures of given widths along it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/viewer_model.h"

namespace tools_viewer_model_test {

namespace {

using Strings = std::vector<std::string>;

// Empty text gives no selectors, "a-" loses only its final empty selector, and "-" keeps the one
// empty selector before its dash.
TEST(SplitSelection, EveryDashEndsASelectorAndATrailingEmptyOneIsDropped) {
  const struct {
    std::string text;
    Strings want;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a-b", {"a", "b"}},
      {"a--b", {"a", "", "b"}},
      {"a-", {"a"}},
      {"-a", {"", "a"}},
      {"-", {""}},
  };
  // Streaming the input text makes a failing case name itself.
  for (const auto& c : cases) EXPECT_EQ(split_selection(c.text), c.want) << c.text;
}

TEST(SvgViewTitle, SelectionIsAppendedAsTyped) {
  EXPECT_EQ(svg_view_title("art/x.svg", ""), "art/x.svg");
  EXPECT_EQ(svg_view_title("art/x.svg", "a-b"), "art/x.svg + a-b");
}

// Stepping from end() wraps to either end of the map, stepping off either end returns end(), and
// on an empty map both directions stay at end().
TEST(BoxStepping, NoneWrapsToEitherEndAndEndsGoBackToNone) {
  std::map<std::string, int> boxes{{"a", 1}, {"b", 2}};
  auto it = boxes.end();
  it = next_entry(boxes, it);
  EXPECT_EQ(it->first, "a");
  it = next_entry(boxes, it);
  EXPECT_EQ(it->first, "b");
  EXPECT_EQ(next_entry(boxes, it), boxes.end());
  EXPECT_EQ(previous_entry(boxes, boxes.end())->first, "b");
  EXPECT_EQ(previous_entry(boxes, boxes.begin()), boxes.end());
  std::map<std::string, int> none;
  EXPECT_EQ(next_entry(none, none.end()), none.end());
  EXPECT_EQ(previous_entry(none, none.end()), none.end());
}

TEST(PosterSize, WellFormedSizesParseAndOthersAreRefused) {
  PosterSize s;
  ASSERT_TRUE(parse_poster_size("2400x3600-300", s));
  EXPECT_EQ(s.width, 2400u);
  EXPECT_EQ(s.height, 3600u);
  EXPECT_EQ(s.ppi, 300u);
  EXPECT_EQ(poster_suffix(s), "-2400x3600-300.png");
  ASSERT_TRUE(parse_poster_size("1x1000-2", s));  // the most rows a poster may have
  // A trailing "px" after the ppi is accepted and does not change the parsed numbers.
  ASSERT_TRUE(parse_poster_size("300x200-100px", s));
  EXPECT_EQ(s.width, 300u);
  EXPECT_EQ(s.ppi, 100u);
  // Refused are missing or extra parts, zero sizes, a ppi of 1, signs or doubled dashes, and
  // numbers too large to fit.
  for (const char* bad : {"300x200", "300-200-100", "300x200x100", "", "x200-100", "0x200-100",
                          "300x0-100", "300x200-1", "-300x200-100", "300x-200-100",
                          "300x200--100", "100000x100000-100", "300x200-99999999999",
                          "1x268435456-2", "1x1001-2"}) {  // rows bound like pixels
    EXPECT_FALSE(parse_poster_size(bad, s)) << bad;
  }
}

// Rows are height/ppi inches divided by 0.6 and rounded up: 3600/300 is 12 inches, giving 20 rows,
// while 61/100 is 0.61 inches, just over one row, giving 2.
TEST(PosterRows, OneRowPerSixTenthsOfAnInchWithTheRemainderAddingOne) {
  EXPECT_EQ(poster_rows(3600, 300), 20u);
  EXPECT_EQ(poster_rows(60, 100), 1u);
  EXPECT_EQ(poster_rows(61, 100), 2u);
  EXPECT_EQ(poster_rows(1, 2), 1u);
}

// With 256-pixel tiles, 2400 is 9 full columns plus 96 and 3600 is 14 full rows plus 16, so 10 ×
// 15 = 150 tiles. Index 1 at x 256, y 0 shows a row is filled before the next.
TEST(PosterTiles, TilesCoverThePosterRowByRowFromTheBottom) {
  const auto tiles = poster_tiles(2400, 3600);
  ASSERT_EQ(tiles.size(), 150u);
  EXPECT_EQ(tiles[1].x, 256u);
  EXPECT_EQ(tiles[1].y, 0u);
  EXPECT_EQ(tiles[9].w, 96u);   // last column
  EXPECT_EQ(tiles[149].h, 16u);  // last row
  EXPECT_EQ(tiles[149].w, 96u);
  ASSERT_EQ(poster_tiles(256, 256).size(), 1u);

  std::vector<uint32_t> image(300 * 2, 0);
  // The 44 × 2 tile covers columns 256 to 299 of both rows of a 300-wide image, so its 88 pixels
  // end at index 599 and column 255 stays untouched.
  copy_tile(image, 300, {256, 0, 44, 2}, std::vector<uint32_t>(88, 7));
  EXPECT_EQ(image[255], 0u);
  EXPECT_EQ(image[256], 7u);
  EXPECT_EQ(image[300 + 299], 7u);
}

TEST(PackPosterRow, PlacesWhileTheRowGetsNearerTheTargetAndSpreadsTheRest) {
  MT19937 rng(1);
  // All items 1 wide: 0.1 + (1 + 0.1) k nears 4.5 up to k = 4.
  std::vector<std::pair<double, int>> pool, items;
  int made = 0;
  auto refill = [&](std::vector<std::pair<double, int>>& p) { p.emplace_back(1.0, made++); };
  // Here 0.1 + 1.1 × 4 is exactly 4.5, so the returned extra per gap comes out near zero.
  const double extra = pack_poster_row(pool, items, 4.5, rng, refill);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(pool.size(), 9u);  // the refused candidate stays in the pool
  EXPECT_EQ(made, 13);
  // 4 items of 1, five margins of 0.1, spread over 3 gaps makes 4.5.
  EXPECT_NEAR(0.1 + 4 * 1.0 + 4 * 0.1 + 3 * extra, 4.5, 1e-12);

  // A first candidate wider than the whole row leaves the row empty.
  std::vector<std::pair<double, int>> wide, placed;
  auto huge = [](std::vector<std::pair<double, int>>& p) { p.emplace_back(10.0, 0); };
  // Even one 10-wide item overshoots the 1.0 target by more than the empty row falls short.
  pack_poster_row(wide, placed, 1.0, rng, huge);
  EXPECT_TRUE(placed.empty());
}

TEST(BoxCurve, LeadsInAlongXWindsOnceAndLeavesThroughTheTop) {
  // With this aspect, about 0.727, the curve ends near x = -0.427.
  const double aspect = 872.0 / 1200.0;
  const auto curve = make_box_curve(aspect);
  ASSERT_EQ(curve.size(), BoxCurvePoints);
  EXPECT_DOUBLE_EQ(curve[0].x, 0.02);
  EXPECT_DOUBLE_EQ(curve[0].y, 0.0);
  EXPECT_DOUBLE_EQ(curve[0].c[2], 0.03);
  EXPECT_NEAR(curve.back().c[2], 0.2, 1e-12);
  EXPECT_NEAR(curve.back().x, -(aspect - 0.3), 1e-9);
  EXPECT_NEAR(curve.back().y, 1.0, 1e-9);
}

TEST(CurveIter, WalksSegmentsByDistanceAndRunsOnPastTheEnd) {
  const std::vector<Vector3d> line{Vector3d(0, 0, 1), Vector3d(1, 0, 3), Vector3d(1, 2, 3)};
  CurveIter it(line);
  it.advance(0.5);
  EXPECT_DOUBLE_EQ(it.point.x, 0.5);
  EXPECT_DOUBLE_EQ(it.point.c[2], 2.0);  // the scale changes with distance
  it.advance(1.5);
  EXPECT_DOUBLE_EQ(it.point.x, 1.0);
  EXPECT_DOUBLE_EQ(it.point.y, 1.0);
  EXPECT_FALSE(it.used_up());
  it.advance(2.0);
  EXPECT_DOUBLE_EQ(it.point.y, 3.0);
  EXPECT_TRUE(it.used_up());
}

TEST(PlaceOnCurve, FiguresFollowOneAnotherAndThosePastTheEndAreDropped) {
  const std::vector<Vector3d> line{Vector3d(0, 0, 1), Vector3d(10, 0, 1)};
  const auto places = place_on_curve(line, 1.0, {2.0, 3.0, 100.0, 1.0});
  ASSERT_EQ(places.size(), 3u);  // the figure after the 100-wide one is dropped
  EXPECT_DOUBLE_EQ(places[0].pos.x, 2.0);  // from 1 to 3
  EXPECT_DOUBLE_EQ(places[0].rot.x, 1.0);
  EXPECT_DOUBLE_EQ(places[0].rot.y, 0.0);
  // The second figure starts 0.06 after the first one ends at 3, and its centre is half its width
  // of 3 further on.
  EXPECT_DOUBLE_EQ(places[1].pos.x, 3.06 + 1.5);
}

}  // namespace

}  // namespace tools_viewer_model_test
