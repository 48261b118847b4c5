// The simulate mode on a level with one movable box: real-time stepping,
// pause and single steps, the debug counters and grabbing.
#include <gtest/gtest.h>

#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/root_mode.h"
#include "editor/sim_mode.h"
#include "mode_test_util.h"
#include "world/zone.h"

namespace editor_sim_mode_test {

namespace {

// A level holding one 2-unit square and a dynamic polygon made from it, simulated in a zone built
// without art; the base IFMode under the sim is what is left on the stack after Escape.
struct SimFixture : ::testing::Test {
  Edit edit;
  IFModeController con;
  IFMSim* sim = nullptr;
  void SetUp() override {
    auto box = std::make_unique<E_Poly>();
    box->verts = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};
    // add_poly hands back the stored polygon, so the dynamic polygon can name it as its source.
    E_Poly* src = edit.add_poly(std::move(box));
    auto dyn = std::make_unique<E_DynamicPoly>();
    dyn->set_source(src);
    edit.add_poly(std::move(dyn));
    edit.compute_polys();
    con.push_mode(new IFMode);
    sim = new IFMSim(&edit, edit.make_zone(false));
    con.push_mode(sim);
  }
  uint32_t tick() const { return sim->sim->state.current_tick; }
};

}  // namespace

// At 100 ticks a second, 0.025 s runs 3 ticks and leaves the accumulator 0.005 in debt (0.025 - 3
// × 0.01); a further 0.004 only brings it to -0.001, so no tick runs.
TEST_F(SimFixture, RunsAHundredTicksASecondAndCatchesUp) {
  ASSERT_EQ(sim->zone->dynamics.size(), 1u);
  EXPECT_EQ(tick(), 0u);
  const float y0 = sim->state.dynamics[0].pos.y;
  con.update(0.025);
  EXPECT_EQ(tick(), 3u);
  EXPECT_NEAR(sim->accumulator, -0.005f, 1e-6f);
  con.update(0.004);
  EXPECT_EQ(tick(), 3u);
  con.update(0.5);
  EXPECT_LT(sim->state.dynamics[0].pos.y, y0);  // the box falls
}

// Return pauses, so a whole second runs nothing. Space asks for one step, and two updates still
// give only tick 1. On resuming, the paused second is not made up: 0.01 s gives exactly one more
// tick.
TEST_F(SimFixture, PauseAndSingleSteps) {
  EXPECT_TRUE(con.handle_event(key_down(SDLK_RETURN)));
  con.update(1.0);
  EXPECT_EQ(tick(), 0u);
  con.handle_event(key_down(SDLK_SPACE));
  con.update(0.0);
  con.update(0.0);
  EXPECT_EQ(tick(), 1u);
  con.update(1.0);
  con.handle_event(key_down(SDLK_RETURN));  // resumes without catching up
  con.update(0.01);
  EXPECT_EQ(tick(), 2u);
}

// q and w lower the two counters but leave them at zero; a and s raise them. z is not handled.
TEST_F(SimFixture, DebugCountersStopAtZero) {
  con.handle_event(key_down(SDLK_q));
  con.handle_event(key_down(SDLK_w));
  EXPECT_EQ(sim->debug_edge, 0u);
  EXPECT_EQ(sim->debug_poly, 0u);
  con.handle_event(key_down(SDLK_a));
  con.handle_event(key_down(SDLK_a));
  con.handle_event(key_down(SDLK_s));
  EXPECT_EQ(sim->debug_edge, 2u);
  EXPECT_EQ(sim->debug_poly, 1u);
  EXPECT_FALSE(con.handle_event(key_down(SDLK_z)));
}

// A click outside the box grabs nothing and is not used. A click inside grabs body 0 and keeps the
// click's offset from it, 0.5 in x here.
TEST_F(SimFixture, GrabPullsTheBodyTowardTheMouse) {
  con.mouse_world = Vector2d(5.0, 5.0);
  EXPECT_FALSE(con.handle_event(button_down(SDL_BUTTON_LEFT)));
  EXPECT_EQ(sim->grabbed, -1);
  con.mouse_world = Vector2d(0.5, 0.5);
  con.handle_event(button_down(SDL_BUTTON_LEFT));
  EXPECT_EQ(sim->grabbed, 0);
  EXPECT_NEAR(sim->grab_offset.x, 0.5f, 1e-5f);
  con.mouse_world = Vector2d(0.5, 20.0);  // far above: the spring beats gravity
  con.update(0.5);
  EXPECT_GT(sim->state.dynamics[0].pos.y, 0.5f);
  EXPECT_FALSE(con.handle_event(button_up(SDL_BUTTON_LEFT)));
  EXPECT_EQ(sim->grabbed, -1);
  EXPECT_TRUE(con.handle_event(key_down(SDLK_ESCAPE)));
  EXPECT_EQ(con.stack.size(), 1u);
}

// With a portal side created and then deselected, Return has nothing to act on and pushes the
// simulation over the root mode.
TEST(SimFromRoot, ReturnWithoutASideOpensTheSimulation) {
  Edit edit;
  IFModeController con;
  auto* root = new IFMRoot(&edit);
  con.push_mode(root);
  root->create("side", &con, Vector2d(0.0, 0.0));
  root->clear_selection();
  EXPECT_TRUE(con.handle_event(key_down(SDLK_RETURN)));
  ASSERT_EQ(con.stack.size(), 2u);
  EXPECT_NE(dynamic_cast<IFMSim*>(con.stack.back()), nullptr);
}

}  // namespace editor_sim_mode_test
