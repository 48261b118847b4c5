// The editor screen drawn under Xvfb in a 64 x 48 window (aspect 4/3) and
// read back: the level through the root mode, selection colours, the zoom
// mark, the compass and the prompt's bar.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

#include "core/work_queue.h"
#include "editor/color_chooser.h"
#include "editor/dynamic_poly.h"
#include "editor/e_poly.h"
#include "editor/paint.h"
#include "editor/edit.h"
#include "editor/edit_screen_gl.h"
#include "editor/material_mode.h"
#include "editor/prompt.h"
#include "editor/root_mode.h"
#include "editor/sim_mode.h"
#include "util/Basis/Basis.h"
#include "util/Basis/ProgramHooks.h"
#include "util/Graphics/window_fixture.h"

namespace editor_gl_edit_screen_test {

namespace {

class EditScreenTest : public ProcessWindowTest {
 protected:
  void SetUp() override {
    ProcessWindowTest::SetUp();
    if (HasFatalFailure()) return;
    main_thread_id = SDL_ThreadID();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // The brightest pixel of a column between two rows.
  static std::array<int, 3> brightest(int x, int y0, int y1) {
    std::array<int, 3> best{0, 0, 0};
    for (int y = y0; y <= y1; ++y) {
      auto p = pixel(x, y);
      if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
    }
    return best;
  }
  // A 4 x 2 polygon at the origin, under a camera of zoom 2: its lower edge
  // lies on view y -0.5, window row 12.
  std::unique_ptr<EditScreen> screen_with_poly() {
    auto edit = std::make_unique<Edit>();
    auto poly = std::make_unique<E_Poly>();
    poly->verts = {{-2.0, -1.0}, {2.0, -1.0}, {2.0, 1.0}, {-2.0, 1.0}};
    edit->add_poly(std::move(poly));
    edit->zoom = 2.0;
    return std::make_unique<EditScreen>(std::move(edit));
  }
};

}  // namespace

TEST_F(EditScreenTest, RootModeDrawsTheLevelWithSelectionColours) {
  auto screen = screen_with_poly();
  screen->draw();
  auto p = brightest(40, 10, 14);
  EXPECT_GT(p[0], 200);  // white outline while the root mode is on top
  EXPECT_GT(p[2], 200);
  auto* root = static_cast<IFMRoot*>(screen->view.controller.stack[0]);
  root->current_poly = 0;
  screen->draw();
  p = brightest(40, 10, 14);
  EXPECT_GT(p[1], 200);  // yellow when selected (under its green frame)
  EXPECT_LT(p[2], 150);
  // With a mode above the root the outline turns grey.
  std::string text;
  screen->view.controller.push_mode(new IFMPrompt("(t)", &text, nullptr, false, false));
  screen->draw();
  p = brightest(40, 10, 14);
  EXPECT_NEAR(p[0], 128, 20);
  EXPECT_NEAR(p[2], 128, 20);
  EXPECT_EQ(pixel(20, 24), (std::array<int, 3>{0, 0, 0}));  // inside stays clear
}

TEST_F(EditScreenTest, CompassHalvesSwapWhenMirrored) {
  auto screen = screen_with_poly();
  screen->view.update(0.01f);
  screen->draw();
  // The arrow sits at view (aspect - 0.15, -0.85): window (60.4, 3.6); its
  // head spans about a pixel and a half to each side. The right half is
  // reddish.
  auto right = pixel(61, 4), left = pixel(59, 4);
  EXPECT_GT(right[0], right[1] + 60);
  EXPECT_NEAR(left[0], left[1], 30);
  screen->view.edit->mirrored = true;
  screen->view.update(0.01f);
  screen->draw();
  right = pixel(61, 4);
  left = pixel(59, 4);
  EXPECT_GT(left[0], left[1] + 60);
  EXPECT_NEAR(right[0], right[1], 30);
}

TEST_F(EditScreenTest, SavePromptBarIsRed) {
  auto screen = screen_with_poly();
  std::string name = "level";
  screen->view.controller.push_mode(new IFMPrompt("(save)", &name, nullptr, false, true));
  screen->draw();
  auto p = pixel(5, 0);
  EXPECT_NEAR(p[0], 204, 10);
  EXPECT_LT(p[1], 20);
}

TEST_F(EditScreenTest, SimulationDrawsTheBorderAndBodies) {
  auto screen = screen_with_poly();
  auto dyn = std::make_unique<E_DynamicPoly>();
  dyn->set_source(screen->view.edit->polys[0].get());
  screen->view.edit->add_poly(std::move(dyn));
  screen->view.edit->compute_polys();
  screen->view.controller.push_mode(new IFMSim(screen->view.edit.get(), screen->view.edit->make_zone(false)));
  screen->draw();
  EXPECT_EQ(pixel(20, 24), (std::array<int, 3>{26, 26, 26}));  // the border box covers the level
  auto p = brightest(40, 10, 14);  // the body's lower edge in translucent cyan
  EXPECT_LT(p[0], 60);
  EXPECT_GT(p[1], 100);
  EXPECT_GT(p[2], 100);
}

TEST_F(EditScreenTest, ColourChooserShowsOldAndNewColours) {
  auto screen = screen_with_poly();
  Vector3f target(1.0f, 0.0f, 0.0f);
  auto* chooser = new IFMColor(target);
  screen->view.controller.push_mode(chooser);
  chooser->hsv = Vector3f(4.0f / 6.0f, 1.0f, 1.0f);  // green
  chooser->apply();
  screen->draw();
  // The opaque swatches along the chooser's top edge, window row 23: the
  // old colour left of the middle, the new one right of it.
  auto old_px = pixel(45, 23), new_px = pixel(58, 23);
  EXPECT_GT(old_px[0], 200);
  EXPECT_LT(old_px[1], 40);
  EXPECT_LT(new_px[0], 40);
  EXPECT_GT(new_px[1], 200);
}

TEST_F(EditScreenTest, MaterialCheckerboardBehindTheLayers) {
  auto screen = screen_with_poly();
  screen->view.edit->layers.emplace_back();
  auto* mat = new IFMMaterial(screen->view.edit.get());
  screen->view.controller.push_mode(mat);
  mat->view_flags = 1;
  screen->view.update(0.01f);
  screen->draw();
  // World (0.5, 0.5) and (1.5, 0.5) under zoom 2: cells (0, 0) and (1, 0).
  EXPECT_EQ(pixel(38, 30), (std::array<int, 3>{51, 51, 51}));
  EXPECT_EQ(pixel(50, 30), (std::array<int, 3>{204, 204, 204}));
  mat->view_flags = 0;
  screen->draw();
  EXPECT_EQ(pixel(50, 30), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(EditScreenTest, F5ReachesTheEditorPastTheBakedSpritesHook) {
  SDL_Event f5{};
  f5.type = SDL_KEYDOWN;
  f5.key.keysym.sym = SDLK_F5;
  f5.key.keysym.scancode = SDL_SCANCODE_F5;
  auto screen = screen_with_poly();
  Basis::layers.push_back({screen.get(), false});
  EXPECT_FALSE(toggle_baked_sprites(f5, nullptr));
  Basis::Screen other;
  Basis::layers.push_back({&other, false});
  EXPECT_TRUE(toggle_baked_sprites(f5, nullptr));
  EXPECT_TRUE(toggle_baked_sprites(f5, nullptr));  // flipped back
  Basis::layers.pop_back();
  Basis::layers.pop_back();
}

TEST_F(EditScreenTest, PaintGridShowsItsDensity) {
  auto screen = screen_with_poly();
  Edit& edit = *screen->view.edit;
  edit.paints.emplace_back(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f);
  edit.paints[0].add_splats({Vector<double, 5>(0.0, 0.0, 0.5, 0.5, 1.0)});
  screen->draw();
  // World (0.2, 0.2), inside the splat's full-strength core: (1, 0.5, 1) at
  // half alpha.
  auto p = pixel(35, 26);
  EXPECT_NEAR(p[0], 128, 6);
  EXPECT_NEAR(p[1], 64, 6);
  EXPECT_NEAR(p[2], 128, 6);
  EXPECT_EQ(pixel(5, 40), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(EditScreenTest, SimulationShowsTheColliderOfTheChosenPolygonAndEdge) {
  auto edit = std::make_unique<Edit>();
  auto ground = std::make_unique<E_Poly>();
  ground->verts = {{-3.0, -2.0}, {3.0, -2.0}, {3.0, -1.0}, {-3.0, -1.0}};
  edit->add_poly(std::move(ground));
  auto box = std::make_unique<E_Poly>();
  box->verts = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
  E_Poly* src = edit->add_poly(std::move(box));
  auto dyn = std::make_unique<E_DynamicPoly>();
  dyn->set_source(src);
  edit->add_poly(std::move(dyn));
  edit->zoom = 2.0;
  edit->compute_polys();
  EditScreen screen(std::move(edit));
  auto* sim = new IFMSim(screen.view.edit.get(), screen.view.edit->make_zone(false));
  screen.view.controller.push_mode(sim);
  for (int i = 0; i < 10; ++i) sim->update(&screen.view.controller, 0.1);  // the box settles
  auto frame = [&] {
    screen.draw();
    std::vector<unsigned char> px(64 * 48 * 4);
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  const auto with_display = frame();
  sim->debug_poly = 99;  // no such fixture: no collider display
  const auto without = frame();
  EXPECT_NE(with_display, without);
  sim->debug_poly = 0;
  sim->debug_edge = 99;
  EXPECT_EQ(frame(), without);
}

// What the first frames draw is drawn behind the loading screen, a piece a
// call, and none of it reaches the window; then the warm-up ends and the
// screen draws as ever.
TEST_F(EditScreenTest, WarmUpDrawsUnseenAndEnds) {
  auto screen = screen_with_poly();
  screen->view.edit->layers.emplace_back();
  GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  int pieces = 0;
  while (screen->warm_up_step()) ASSERT_LT(++pieces, 100) << "the warm-up should end";
  EXPECT_GE(pieces, 2);
  EXPECT_FALSE(screen->warm_up_step());
  glFinish();
  for (int y = 0; y < 48; y += 6)
    for (int x = 0; x < 64; x += 8) EXPECT_EQ(pixel(x, y), (std::array<int, 3>{0, 255, 0})) << x << ", " << y;
  screen->draw();
  const auto p = brightest(40, 10, 14);
  EXPECT_GT(p[0], 200);
  EXPECT_GT(p[2], 200);
}

}  // namespace editor_gl_edit_screen_test
