// The vertex editors, the point move and the paint brush, driven with
// synthetic events through a mode stack.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/e_poly.h"
#include "editor/edit_view.h"
#include "editor/paint.h"
#include "editor/smooth_arc_poly.h"
#include "editor/vertex_modes.h"
#include "mode_test_util.h"

namespace editor_vertex_modes_test {

namespace {

// snap_on and snap_level are shared globals that the Move tests change, so each fixture test
// starts with snapping off. The polygon is the unit square.
struct PolyFixture : ::testing::Test {
  IFModeController con;
  E_Poly poly;
  IFMPoly* ed = nullptr;
  void SetUp() override {
    snap_on = false;
    snap_level = 0;
    poly.verts = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    con.push_mode(new IFMode);
    ed = new IFMPoly(&poly);
    con.push_mode(ed);
  }
  // HeldMods holds the modifier state until the end of the scope. A right click picks a vertex and
  // must always be used, even on a miss.
  void right_click(Vector2d at, bool shift = false) {
    HeldMods mods(shift ? KMOD_LSHIFT : KMOD_NONE);
    con.mouse_world = at;
    EXPECT_TRUE(con.handle_event(button_down(SDL_BUTTON_RIGHT)));
  }
  void key(SDL_Keycode k) { EXPECT_TRUE(con.handle_event(key_down(k))); }
  // The selection is synced before it is read, so its flags match the polygon's vertices after
  // edits that change their count.
  std::vector<bool> sel() {
    ed->sync();
    return ed->selected;
  }
};

}  // namespace

// (0.9, 0.1) is nearest vertex 1. Shift toggles vertex 3 on and then off. The a key selects all
// while any vertex is unselected, and clears all when every vertex is selected.
TEST_F(PolyFixture, PickSelectsOneOrTogglesWithShift) {
  right_click({0.9, 0.1});
  right_click({0.9, 0.1});  // without Shift the same vertex stays selected
  EXPECT_EQ(sel(), (std::vector<bool>{false, true, false, false}));
  right_click({0.1, 0.9}, true);
  EXPECT_EQ(sel(), (std::vector<bool>{false, true, false, true}));
  right_click({0.1, 0.9}, true);
  EXPECT_EQ(sel(), (std::vector<bool>{false, true, false, false}));
  right_click({5.0, 5.0});  // a miss is used and changes nothing
  EXPECT_EQ(sel(), (std::vector<bool>{false, true, false, false}));
  key(SDLK_a);
  EXPECT_EQ(sel(), std::vector<bool>(4, true));
  key(SDLK_a);
  EXPECT_EQ(sel(), std::vector<bool>(4, false));
}

// From (0, 0) the distances are 1, 1, 0.4 and 0.4, so index 2 wins as the first of the equals.
// From (0, 0.9) the nearest point is exactly 0.5 away, so the bound is strict.
TEST(VertexPick, NearestWithinHalfAUnitFirstOfEquals) {
  std::vector<Vector2d> pts = {{1.0, 0.0}, {-1.0, 0.0}, {0.0, 0.4}, {0.0, 0.4}};
  EXPECT_EQ(pick_vertex(pts, Vector2d(0.0, 0.0)), 2);
  EXPECT_EQ(pick_vertex(pts, Vector2d(0.0, 0.9)), -1);  // exactly 0.5 away misses
  std::vector<Vector2d> tie = {{0.3, 0.0}, {-0.3, 0.0}};
  EXPECT_EQ(pick_vertex(tie, Vector2d(0.0, 0.0)), 0);
}

// Only the edge between two selected vertices, (1,0)–(1,1), gains a selected midpoint at (1, 0.5).
// With all 5 selected, every edge splits, giving 10 vertices. The midpoint of the closing edge
// from (0,1) to (0,0) is appended last.
TEST_F(PolyFixture, SubdivideSplitsSelectedEdgesOnce) {
  right_click({1.0, 0.0});
  right_click({1.0, 1.0}, true);
  key(SDLK_d);
  EXPECT_EQ(poly.verts, (std::vector<Vector2d>{{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.5}, {1.0, 1.0}, {0.0, 1.0}}));
  EXPECT_EQ(sel(), (std::vector<bool>{false, true, true, true, false}));
  key(SDLK_a);  // some unselected: all
  key(SDLK_d);  // the closing edge's midpoint goes last
  EXPECT_EQ(poly.verts.size(), 10u);
  EXPECT_EQ(poly.verts.back(), Vector2d(0.0, 0.5));
  EXPECT_EQ(sel(), std::vector<bool>(10, true));
}

// Extruding the single selected vertex of a triangle leaves copies of it on both sides and selects
// the middle one. The move holds a pointer to it. The move starts from the click at (1, 0), so a
// mouse at (3, 0.5) puts the vertex there.
TEST_F(PolyFixture, ExtrudeLeavesCopiesAndMovesTheRun) {
  poly.verts = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
  right_click({1.0, 0.0});
  key(SDLK_e);
  EXPECT_EQ(poly.verts, (std::vector<Vector2d>{{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}));
  EXPECT_EQ(sel(), (std::vector<bool>{false, false, true, false, false}));
  auto* move = dynamic_cast<IFMMove*>(con.stack.back());
  ASSERT_NE(move, nullptr);
  ASSERT_EQ(move->pts.size(), 1u);
  EXPECT_EQ(move->pts[0], &poly.verts[2]);
  con.mouse_world = Vector2d(3.0, 0.5);
  EXPECT_TRUE(con.handle_event(motion()));
  EXPECT_EQ(poly.verts[2], Vector2d(3.0, 0.5));
  EXPECT_TRUE(con.handle_event(button_down(SDL_BUTTON_LEFT)));  // keep
  EXPECT_EQ(con.stack.back(), ed);
  key(SDLK_a);
  key(SDLK_e);  // all selected: no copies, still a move
  EXPECT_EQ(poly.verts.size(), 5u);
  EXPECT_NE(dynamic_cast<IFMMove*>(con.stack.back()), nullptr);
}

// The first update reports the polygon once (version 1). f reverses the order, so (1, 0) moves to
// index 2, the selection follows it, and the version rises at once. A delete is only reported at
// the next update.
TEST_F(PolyFixture, FlipDeleteAndVersionReports) {
  ed->update(&con, 0.01);  // the first frame reports the polygon once
  EXPECT_EQ(poly.version, 1u);
  ed->update(&con, 0.01);
  EXPECT_EQ(poly.version, 1u);
  right_click({1.0, 0.0});
  key(SDLK_f);
  EXPECT_EQ(poly.verts[2], Vector2d(1.0, 0.0));
  EXPECT_EQ(sel(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(poly.version, 2u);
  key(SDLK_x);
  EXPECT_EQ(poly.verts.size(), 3u);
  ed->update(&con, 0.01);
  EXPECT_EQ(poly.version, 3u);
  key(SDLK_a);
  key(SDLK_x);
  EXPECT_TRUE(poly.verts.empty());
  EXPECT_FALSE(con.handle_event(key_down(SDLK_q)));
  key(SDLK_TAB);
  EXPECT_EQ(con.stack.size(), 1u);
}

// g does nothing without a selection. With a vertex selected, r opens a move in mode 1, the
// rotation used by the Move tests below.
TEST_F(PolyFixture, MoveKeysNeedASelection) {
  key(SDLK_g);
  EXPECT_EQ(con.stack.back(), ed);
  right_click({0.0, 0.0});
  key(SDLK_r);
  auto* move = dynamic_cast<IFMMove*>(con.stack.back());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->mode, 1);
}

// Mode 0 translates by the mouse's offset from the start (0, 0): 0.3 + 2.7 = 3.0 and 0.3 - 0.2 =
// 0.1. With snapping, the offset is floored to (2, -1). Each of the 3 motions bumps the version,
// and the restore bumps it to 4.
TEST(Move, TranslateSnapsAndRightClickRestores) {
  IFModeController con;
  std::vector<Vector2d> pts = {{0.3, 0.3}, {1.3, 0.3}};
  unsigned version = 0;
  auto* mv = new IFMMove({&pts[0], &pts[1]}, Vector2d(0.0, 0.0), 0, &version);
  con.push_mode(mv);
  con.mouse_world = Vector2d(2.7, -0.2);
  con.handle_event(motion());
  EXPECT_NEAR(pts[0].x, 3.0, 1e-12);
  EXPECT_NEAR(pts[0].y, 0.1, 1e-12);
  snap_on = true;
  snap_level = 0;
  con.handle_event(motion());
  EXPECT_NEAR(pts[0].x, 2.3, 1e-12);  // the offset floored to (2, -1)
  EXPECT_NEAR(pts[0].y, -0.7, 1e-12);
  {
    HeldMods shift(KMOD_LSHIFT);
    con.handle_event(motion());
    EXPECT_EQ(pts[0], Vector2d(2.0, -1.0));  // the first point lands on the grid
    EXPECT_EQ(pts[1], Vector2d(3.0, -1.0));
  }
  snap_on = false;
  EXPECT_EQ(version, 3u);
  EXPECT_TRUE(con.handle_event(button_down(SDL_BUTTON_RIGHT)));
  EXPECT_EQ(pts[0], Vector2d(0.3, 0.3));
  EXPECT_EQ(pts[1], Vector2d(1.3, 0.3));
  EXPECT_EQ(version, 4u);
  EXPECT_TRUE(con.stack.empty());
}

// The centre is the points' midpoint. Moving from (2, 0) to (0, 3) turns the points by 90°. With
// Shift, angles go to the nearest 15° step: 20° becomes 15° and 23° becomes 30°.
TEST(Move, RotateInFifteenDegreeStepsWithShift) {
  std::vector<Vector2d> pts = {{-1.0, 0.0}, {1.0, 0.0}};
  IFMMove mv({&pts[0], &pts[1]}, Vector2d(2.0, 0.0), 1, nullptr);
  EXPECT_EQ(mv.centre, Vector2d(0.0, 0.0));
  mv.move_to(Vector2d(0.0, 3.0));
  EXPECT_NEAR(pts[1].x, 0.0, 1e-12);
  EXPECT_NEAR(pts[1].y, 1.0, 1e-12);
  HeldMods shift(KMOD_RSHIFT);
  const double a = 20.0 * M_PI / 180;
  mv.move_to(Vector2d(std::cos(a), std::sin(a)));
  EXPECT_NEAR(std::atan2(pts[1].y, pts[1].x), 15.0 * M_PI / 180, 1e-12);
  const double b = 23.0 * M_PI / 180;
  mv.move_to(Vector2d(std::cos(b), std::sin(b)));
  EXPECT_NEAR(std::atan2(pts[1].y, pts[1].x), 30.0 * M_PI / 180, 1e-12);
}

// When the move starts at the centre, +x is taken as the start direction, so (0, 5) turns by 90°.
// Scaling from the centre keeps the points in place. Starting 2 away and moving to 3 away scales
// by 1.5, so (1, 0) goes to (1.5, 0).
TEST(Move, RotateFromTheCentreUsesPlusXAndScaleFromTheCentreStays) {
  std::vector<Vector2d> pts = {{-1.0, 0.0}, {1.0, 0.0}};
  IFMMove rot({&pts[0], &pts[1]}, Vector2d(0.0, 0.0), 1, nullptr);
  rot.move_to(Vector2d(0.0, 5.0));
  EXPECT_NEAR(pts[1].y, 1.0, 1e-12);
  pts = {{-1.0, 0.0}, {1.0, 0.0}};
  IFMMove sc({&pts[0], &pts[1]}, Vector2d(0.0, 0.0), 2, nullptr);
  sc.move_to(Vector2d(4.0, 0.0));
  EXPECT_EQ(pts[1], Vector2d(1.0, 0.0));
  IFMMove sc2({&pts[0], &pts[1]}, Vector2d(2.0, 0.0), 2, nullptr);
  sc2.move_to(Vector2d(0.0, 3.0));
  EXPECT_EQ(pts[1], Vector2d(1.5, 0.0));
}

TEST(ArcEditor, RadiusDragNeverGoesNegative) {
  IFModeController con;
  E_ArcPoly arc;
  arc.pts = {{0.0, 0.0, 0.5}, {2.0, 0.0, 1.0}, {2.0, 2.0, 1.0}};
  auto* ed = new IFMArcPoly(&arc);
  con.push_mode(ed);
  con.mouse_world = Vector2d(0.0, 0.0);
  con.handle_event(button_down(SDL_BUTTON_RIGHT));
  con.prev_mouse_world = Vector2d(5.0, 0.0);
  con.mouse_world = Vector2d(4.0, 0.0);
  EXPECT_FALSE(con.handle_event(motion(0, 0, SDL_BUTTON_LMASK)));
  EXPECT_EQ(arc.pts[0].c[2], 0.0);
  EXPECT_EQ(arc.pts[1].c[2], 1.0);
  con.handle_event(key_down(SDLK_a));
  con.handle_event(key_down(SDLK_d));
  EXPECT_EQ(arc.pts.size(), 6u);
  EXPECT_EQ(arc.pts[1], Vector3d(1.0, 0.0, 0.5));  // all three components averaged
}

// A left stroke is a single splat whose last component is 1; right strokes below give -1. A right
// press during a left stroke is not used. Up halves the lattice step and down doubles it again,
// and neither paints.
TEST(Paint, PressAndReleaseSplatsOnceAndUpDownRelays) {
  IFModeController con;
  E_PaintGrid grid(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  auto* paint = new IFMPaint(&grid);
  con.push_mode(paint);
  con.mouse_world = Vector2d(1.0, 1.0);
  EXPECT_TRUE(con.handle_event(button_down(SDL_BUTTON_LEFT)));
  EXPECT_FALSE(con.handle_event(button_down(SDL_BUTTON_RIGHT)));  // during a stroke
  EXPECT_TRUE(con.handle_event(button_up(SDL_BUTTON_LEFT)));
  ASSERT_EQ(grid.splats.size(), 1u);
  EXPECT_EQ(grid.splats[0], (Vector<double, 5>(1.0, 1.0, 0.0, 1.0, 1.0)));
  const auto splats = grid.splats;
  EXPECT_FALSE(con.handle_event(key_down(SDLK_UP)));
  EXPECT_EQ(grid.grid_right, Vector2d(0.05, 0.0));
  EXPECT_FALSE(con.handle_event(key_down(SDLK_DOWN)));
  EXPECT_EQ(grid.grid_right, Vector2d(0.1, 0.0));
  EXPECT_EQ(grid.splats, splats);
}

// Splats fall at x = 0, 0.25, 0.5 and 0.75. The 0.25 left after the last one carries into the next
// motion, so moving on to 1.5 adds splats at 1.0 and 1.25, making 6. Releasing the button ends the
// stroke.
TEST(Paint, StrokeSplatsAtTheBrushSpacing) {
  IFModeController con;
  E_PaintGrid grid(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  auto* paint = new IFMPaint(&grid);
  con.push_mode(paint);
  con.mouse_world = Vector2d(0.0, 0.0);
  con.handle_event(button_down(SDL_BUTTON_RIGHT));
  con.mouse_world = Vector2d(1.0, 0.0);
  con.handle_event(motion());
  con.update(0.01);
  // Radius 1 spaces splats 0.25 apart; the last quarter carries over.
  ASSERT_EQ(grid.splats.size(), 4u);
  EXPECT_DOUBLE_EQ(paint->travelled, 0.25);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(grid.splats[i].c[0], 0.25 * double(i), 1e-12);
    EXPECT_EQ(grid.splats[i].c[4], -1.0);
  }
  con.mouse_world = Vector2d(1.5, 0.0);
  con.handle_event(motion());
  con.handle_event(button_up(SDL_BUTTON_RIGHT));
  ASSERT_EQ(grid.splats.size(), 6u);
  EXPECT_NEAR(grid.splats[5].c[0], 1.25, 1e-12);
  EXPECT_TRUE(paint->stroke.empty());
}

// A plain wheel is not used. Shift grows the core from 0 to one lattice step of 0.1, giving radius
// 1.1. Ctrl grows the band from 1.0 to 1.1, so the radius becomes 0.1 + 1.1 = 1.2.
TEST(Paint, WheelResizesTheCoreAndTheBand) {
  IFModeController con;
  E_PaintGrid grid(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  auto* paint = new IFMPaint(&grid);
  con.push_mode(paint);
  EXPECT_FALSE(con.handle_event(wheel(-1)));
  {
    HeldMods shift(KMOD_LSHIFT);
    EXPECT_TRUE(con.handle_event(wheel(-1)));  // core 0 becomes one lattice step
  }
  EXPECT_NEAR(paint->radius, 1.1, 1e-12);
  EXPECT_NEAR(paint->radius * paint->inner_fraction, 0.1, 1e-12);
  {
    HeldMods ctrl(KMOD_LCTRL);
    EXPECT_TRUE(con.handle_event(wheel(-1)));  // band 1 grows by 1.1
  }
  EXPECT_NEAR(paint->radius, 1.2, 1e-12);
}

}  // namespace editor_vertex_modes_test
