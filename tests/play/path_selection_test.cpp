/*
 * Tests PathSelection, which is built from a run of controls plus candidate paths and picks one
 * leaf path. The tests cover moving between leaves with path_up and path_down, moving the tick
 * cursor with step_past and step_future, choosing a path by exit portal, and cutting runs at the
 * cursor. They also cover TickWindow's tick-to-screen mapping and the morphing shape of
 * time_glyph_quads. Each test calls build on a fresh selection before any query, and compares
 * selections as digit strings with one character per tick.
 */
#include "play/path_selection.h"
#include "play/time_glyph.h"

#include <gtest/gtest.h>

#include "tree_fixture.h"

namespace play_path_selection_test {

using tree_fixture::path;

namespace {

// Expands each (control, ticks) run into that many copies of the digit '0' + packed, so
// {4,3},{1,2} becomes "44411".
std::string packed_runs(const std::vector<ControlRun>& runs) {
  std::string out;
  for (auto& r : runs) out += std::string(r.second, char('0' + r.first.packed));
  return out;
}

// The whole selected path of s, spelled the same way.
std::string selected(const PathSelection& s) { return packed_runs(s.runs()); }

}  // namespace

TEST(PathSelection, EmptyRunAndNoPathsGiveOneNeutralTick) {
  PathSelection s;
  // With no run and no paths there is still a single tick of control 4, with the cursor after it.
  s.build(path({}), {}, 0, WorldState(), false);
  EXPECT_EQ(selected(s), "4");
  EXPECT_EQ(s.tick, 1u);
  EXPECT_EQ(s.tick_mode, PathSelection::TICK_AT_END);
}

TEST(PathSelection, RunAloneWrapsOntoItself) {
  PathSelection s;
  // The run is the only leaf, so up and down wrap back to it, and the cursor rests at its length,
  // 3 + 2 = 5.
  s.build(path({{4, 3}, {1, 2}}), {}, 0, WorldState(), false);
  EXPECT_EQ(selected(s), "44411");
  s.path_up();
  EXPECT_EQ(selected(s), "44411");
  s.path_down();
  EXPECT_EQ(selected(s), "44411");
  EXPECT_EQ(s.tick, 5u);
}

TEST(PathSelection, RunThatIsAPrefixSelectsTheLongerPath) {
  PathSelection s;
  // The run "44" is a prefix of "444477" only, so that path is selected, and its exit portal, 1,
  // is the one lit.
  s.build(path({{4, 2}}), {path({{4, 4}, {7, 2}}, -1, 1), path({{0, 3}}, -1, 2)}, 0, WorldState(), false);
  EXPECT_EQ(selected(s), "444477");
  EXPECT_EQ(s.tick, 6u);
  EXPECT_EQ(s.lit_portal(0), 1u);
}

TEST(PathSelection, OnlyPathsFromTheSameStartAndStateTakePart) {
  // Paths from the fixture differ from the run only in start portal (1) or world state (1 or 2).
  const auto other_portal = path({{0, 3}}, -1, -1, 0, 1);
  const auto mirrored = path({{2, 3}}, -1, -1, 1);
  const auto other_gravity = path({{3, 3}}, -1, -1, 2);
  for (bool agnostic : {false, true}) {
    PathSelection s;
    s.build(path({{8, 1}}), {other_portal, mirrored, other_gravity}, 0, WorldState(), agnostic);
    int roots = 0;
    // Counts the roots by following next_sib from first_root; agnostic admits exactly one extra
    // root here.
    for (auto* r = s.first_root.get(); r; r = r->next_sib.get()) ++roots;
    EXPECT_EQ(roots, agnostic ? 2 : 1);
  }
}

TEST(PathSelection, UpAndDownWalkTheLeavesInDisplayOrderAndWrap) {
  // Leaves in display order: "3", "4 0", "4 1", "8"; the run is "4 0".
  PathSelection s;
  // Up steps forward through the display order and wraps from the last leaf to the first; down
  // walks the same order backwards.
  s.build(path({{4, 1}, {0, 1}}), {path({{3, 1}}), path({{4, 1}, {1, 1}}), path({{8, 1}})}, 0,
          WorldState(), false);
  EXPECT_EQ(selected(s), "40");
  std::vector<std::string> up;
  for (int i = 0; i < 4; ++i) {
    s.path_up();
    up.push_back(selected(s));
  }
  EXPECT_EQ(up, (std::vector<std::string>{"41", "8", "3", "40"}));
  std::vector<std::string> down;
  for (int i = 0; i < 4; ++i) {
    s.path_down();
    down.push_back(selected(s));
  }
  EXPECT_EQ(down, (std::vector<std::string>{"3", "8", "41", "40"}));
}

TEST(PathSelection, PastAndFutureJumpBetweenStartGemAndEnd) {
  PathSelection s;
  // A 10-tick path with a gem at tick 4: big steps stop at the gem and then at the start or the
  // end, and stay there once reached.
  s.build(path({{4, 10}}, 4, 1), {}, 0, WorldState(), false);
  EXPECT_EQ(s.tick, 10u);
  std::vector<uint32_t> ticks;
  for (int i = 0; i < 3; ++i) {
    s.step_past(false);
    ticks.push_back(s.tick);
  }
  for (int i = 0; i < 3; ++i) {
    s.step_future(false);
    ticks.push_back(s.tick);
  }
  EXPECT_EQ(ticks, (std::vector<uint32_t>{4, 0, 0, 4, 10, 10}));
  s.step_past(true);
  // A single step goes back one tick, 10 to 9; forward single steps stop at 10.
  EXPECT_EQ(s.tick, 9u);
  s.step_future(true);
  s.step_future(true);  // single steps stop at the end
  EXPECT_EQ(s.tick, 10u);
  EXPECT_EQ(s.tick_mode, PathSelection::TICK_AT_END);
}

TEST(PathSelection, ClickingAPortalSelectsItsFastestPath) {
  PathSelection s;
  // Both paths exit to portal 1: "44" plus eight ticks of 1 with a gem at tick 5 (10 ticks), and
  // "44000" (5 ticks) without a gem.
  s.build(path({{4, 1}}), {path({{4, 2}, {1, 8}}, 5, 1), path({{4, 2}, {0, 3}}, -1, 1)}, 0,
          WorldState(), false);
  const std::string before = selected(s);
  // No path exits to portal 2, so the call returns false and the selection is unchanged.
  EXPECT_FALSE(s.select_fastest_to(2));
  EXPECT_EQ(selected(s), before);
  // The cursor has not passed a gem: the path that takes it is preferred.
  EXPECT_TRUE(s.select_fastest_to(1));
  EXPECT_EQ(selected(s), "4411111111");
  EXPECT_EQ(s.tick, 10u);
  EXPECT_TRUE(s.gem_before_cursor());
  // The gem now lies before the cursor (5 < 10), so a second click takes the faster path.
  EXPECT_TRUE(s.select_fastest_to(1));
  EXPECT_EQ(selected(s), "44000");
  check_tree(nullptr, s.first_root.get(), s.current_root);
}

TEST(PathSelection, RunsAreCutAtTheCursorAndStepsExtendTheEnd) {
  PathSelection s;
  s.build(path({{4, 3}, {1, 2}}), {}, 0, WorldState(), false);
  // runs(4) keeps ticks 0..3 only: three 4s and one 1, two runs; runs(0) keeps none.
  EXPECT_EQ(s.runs(4).size(), 2u);
  EXPECT_EQ(packed_runs(s.runs(4)), "4441");
  EXPECT_TRUE(s.runs(0).empty());
  s.tick = 2;
  EXPECT_EQ(s.control_for_step().packed, 4);
  s.tick = 5;
  // At the end (tick 5) the step control repeats the last control and the path grows by one tick.
  EXPECT_EQ(s.control_for_step().packed, 1);
  EXPECT_EQ(selected(s), "444111");
  EXPECT_EQ(s.lit_portal(3), TreeNone);
  s.tick = 0;
  EXPECT_EQ(s.lit_portal(3), 3u);
}

TEST(TickWindow, ShortTreesKeepOneScaleLongOnesCompress) {
  // In the window tests the first argument is the tree's tick length and the second is the cursor.
  const float a = 4.0f / 3.0f;
  // The whole tree within 20 ticks: the window clamps to -0.5..19.5.
  const TickWindow small(12.0f, 5.0f, a);
  EXPECT_EQ(small.lo, -0.5f);
  EXPECT_EQ(small.hi, 19.5f);
  EXPECT_EQ(small.f, 0.02f);
  EXPECT_FLOAT_EQ(small.map(0.0f), 0.05f - a);
  // A long tree: the window follows the cursor and the ends stay in view.
  const TickWindow mid(1000.0f, 500.0f, a);
  // 500 ± 10 ticks keep the 0.02-per-tick scale, since 510 - 490 maps to 0.4 = 20 × 0.02; the rest
  // is squeezed so that ticks 0 and 1000 still map to ∓(a - 0.05).
  EXPECT_EQ(mid.lo, 490.0f);
  EXPECT_EQ(mid.hi, 510.0f);
  EXPECT_LT(mid.f, 0.02f);
  EXPECT_NEAR(mid.map(0.0f), 0.05f - a, 1e-5f);
  EXPECT_NEAR(mid.map(1000.0f), a - 0.05f, 1e-4f);
  EXPECT_NEAR(mid.map(510.0f) - mid.map(490.0f), 0.4f, 1e-5f);
  // Near the end: the last 20 ticks before end + 0.5.
  const TickWindow end(1000.0f, 998.0f, a);
  EXPECT_EQ(end.hi, 1000.5f);
  EXPECT_EQ(end.lo, 980.5f);
}

TEST(TimeGlyph, MorphsContinuouslyBetweenItsShapes) {
  // Rightmost x over every vertex of the glyph at shape value s.
  const auto xmax = [](double s) {
    float m = -100;
    for (const Vector2f& v : time_glyph_quads(s)) m = std::max(m, v[0]);
    return m;
  };
  // Twelve vertices at s = 0; the width grows through 5.75 at 0.25 and 7 at 1, and is capped at 11
  // from 3 on.
  EXPECT_EQ(time_glyph_quads(0.0).size(), 12u);  // two bars and a flat triangle
  EXPECT_EQ(xmax(0.0), 3.0f);
  EXPECT_FLOAT_EQ(xmax(0.25), 5.75f);
  EXPECT_EQ(xmax(1.0), 7.0f);
  EXPECT_EQ(xmax(3.0), 11.0f);
  EXPECT_EQ(xmax(10.0), 11.0f);
  // Shapes meet at the range boundaries.
  for (double b : {0.1, 0.5, 1.0, 2.0}) EXPECT_NEAR(xmax(b - 1e-7), xmax(b), 1e-4) << b;
}

}  // namespace play_path_selection_test
