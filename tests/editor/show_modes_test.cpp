// The display modes: the claim browser's camera and write-back, the gem
// panel's clock, a decomposition's pieces and a stroke's planar-map edges.
#include <gtest/gtest.h>

#include "editor/edit.h"
#include "editor/show_modes.h"
#include "mode_test_util.h"
#include "sim/path_store.h"

namespace editor_show_modes_test {

TEST(GemTestPanel, HundredTicksASecondAndPause) {
  IFModeController con;
  auto* panel = new IFMGemTest;
  con.push_mode(panel);
  con.update(0.025);
  EXPECT_EQ(panel->ticks, 3u);
  EXPECT_NEAR(panel->time, -0.005f, 1e-6f);
  EXPECT_TRUE(con.handle_event(key_down(SDLK_SPACE)));
  con.update(1.0);
  EXPECT_EQ(panel->ticks, 3u);
  con.handle_event(key_down(SDLK_SPACE));
  con.update(0.004);  // resumes where it stopped
  EXPECT_EQ(panel->ticks, 3u);
  EXPECT_FALSE(con.handle_event(key_down(SDLK_a)));
  EXPECT_TRUE(con.handle_event(key_down(SDLK_ESCAPE)));
  EXPECT_TRUE(con.stack.empty());
}

TEST(ClaimsMode, CameraStaysWithoutASelectionAndComesBackExactly) {
  // The browser starts the path store's reading of the player's folder.
  use_temp_home();
  Edit edit;
  edit.camera = Vector2d(1.1, -2.3);
  edit.zoom = 7.7;
  IFModeController con;
  con.push_mode(new IFMode);
  con.push_mode(new IFMClaims(&edit));
  con.update(0.1);
  EXPECT_NEAR(edit.camera.x, 1.1, 1e-6);
  EXPECT_NEAR(edit.zoom, 7.7, 1e-6);
  edit.camera = Vector2d(50.0, 50.0);
  EXPECT_TRUE(con.handle_event(key_down(SDLK_ESCAPE)));
  EXPECT_EQ(con.stack.size(), 1u);
  EXPECT_EQ(edit.camera, Vector2d(1.1, -2.3));
  EXPECT_EQ(edit.zoom, 7.7);
  // The reader must not outlive the test: at the process's exit it would
  // read the user folder while that goes.
  PathsDB::shutdown();
}

TEST(DecompMode, PiecesCoverAnLShape) {
  IFMDecomp decomp({{0.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {1.0, 1.0}, {1.0, 2.0}, {0.0, 2.0}}, 8);
  EXPECT_EQ(decomp.cd.chunks.size(), 2u);
  for (const auto& chunk : decomp.cd.chunks)
    for (unsigned i : chunk) EXPECT_LT(i, decomp.cd.poly.size());
}

TEST(PlanarMapMode, EachOutlineChainsItsPointsBackwards) {
  IFMPlanarMap map({{{0.0, 0.0}, {4.0, 0.0}}});
  ASSERT_GE(map.verts.size(), 4u);
  EXPECT_EQ(map.edges.size(), map.verts.size() - 1);  // one open path: one outline
  EXPECT_EQ(map.edges[0], std::make_pair(1u, 0u));
}

}  // namespace editor_show_modes_test
