// The claims view's selected traversal drawn: a line from blue at the from
// portal to white at the to portal, through the selected gem.
#include "world/screens/claims_view.h"
#include "world/screens/gl/screens_gl_fixture.h"

namespace world_screens_gl_claims_view_gl_test {

namespace {

class ClaimsViewGlTest : public ScreensGlTest {};

TEST_F(ClaimsViewGlTest, SelectedTraversalRunsFromBlueToWhite) {
  // Zone units are window pixels; the line runs along row 10 through the
  // gem half way.
  auto z = std::make_unique<Zone>();
  z->name = "cvg";
  z->portals = {make_portal("a", 4.5, 10.5), make_portal("b", 60.5, 10.5)};
  z->gems = {make_gem("g", Gem::COLLECT, Gem::COLLECT, 32.5, 10.5)};
  ClaimsView v(lasting_zone(std::move(z)));
  v.to = 1;
  v.gems = 1;
  Framebuffer::output().bind();
  glViewport(0, 0, 64, 48);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 48, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  v.draw_world();
  Framebuffer::output().resolve_screen();
  EXPECT_RGB(pixel(6, 10), 0, 0, 255, 20);       // from portal: blue
  EXPECT_RGB(pixel(32, 10), 128, 128, 255, 20);  // the gem: half way
  EXPECT_RGB(pixel(59, 10), 250, 250, 255, 20);  // to portal: white
  EXPECT_RGB(pixel(32, 30), 0, 0, 0, 3);

  v.to = 5;  // no such portal: nothing
  glClear(GL_COLOR_BUFFER_BIT);
  v.draw_world();
  Framebuffer::output().resolve_screen();
  EXPECT_RGB(pixel(32, 10), 0, 0, 0, 3);
}

}  // namespace

}  // namespace world_screens_gl_claims_view_gl_test
