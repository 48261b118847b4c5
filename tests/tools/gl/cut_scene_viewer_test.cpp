#include "tools/cut_scene_test.h"

#include <gtest/gtest.h>

#include "core/config.h"
#include "story/gl/cut_scene_fixture.h"
#include "tools_gl_fixture.h"
#include "util/Basis/Basis.h"

namespace tools_gl_cut_scene_viewer_test {

namespace {

// The viewer as the top layer of the screen stack, as Basis::run keeps it.
class CutSceneViewerTest : public ToolsGLTest {
 protected:
  void SetUp() override {
    ToolsGLTest::SetUp();
    load_rooms(green_room);
  }
  void TearDown() override {
    Basis::layers.clear();
    loaded_sprites().clear();
    ToolsGLTest::TearDown();
  }
  static bool quit_after(CutSceneTest& viewer, double seconds) {
    for (int i = 0; i < int(seconds * 100 + 0.5) && !Basis::layers.back().quit; ++i) {
      viewer.update(0.01f);
    }
    return Basis::layers.back().quit;
  }
};

const char* const kScript = "<Room:lab>\n(#) Prof: one\n\n(#) Kid1: two\n\n(#) Kid2: three\n";

TEST_F(CutSceneViewerTest, QuitKeyEndsTheViewerAtOnce) {
  CutSceneTest viewer(parse(kScript));
  Basis::layers.push_back({&viewer, false});
  viewer.update(0.01f);
  EXPECT_FALSE(Basis::layers.back().quit);
  viewer.handle_event(key(SDLK_ESCAPE, SDL_Scancode(int(key_quit))));
  EXPECT_TRUE(Basis::layers.back().quit);
}

TEST_F(CutSceneViewerTest, OnwardHurriesThroughEveryDirectionAndTheViewerQuitsAtTheEnd) {
  CutSceneTest viewer(parse(kScript));
  Basis::layers.push_back({&viewer, false});
  EXPECT_FALSE(quit_after(viewer, 3.0));  // waits for the advance key
  int presses = 0;
  while (!Basis::layers.back().quit && presses < 20) {
    viewer.handle_event(key(SDLK_RETURN, SDL_Scancode(int(key_onward))));
    ++presses;
    quit_after(viewer, 1.0);
  }
  EXPECT_TRUE(Basis::layers.back().quit);
  EXPECT_GE(presses, 3);
  EXPECT_EQ(viewer.scene.current, viewer.scene.script.size());
}

TEST_F(CutSceneViewerTest, DrawsTheSceneIntoTheOutputWithItsOwnView) {
  CutSceneTest viewer(parse("<Room:lab>\n[#] Words.\n"));
  Basis::layers.push_back({&viewer, false});
  quit_after(viewer, 2.0);
  // Whatever the screen before left bound and set up, the room shows.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(5.0, 5.0, 1.0);
  viewer.draw();
  EXPECT_RGB(pixel(4, 4), 0, 200, 0, 3);  // the room's lower left
  EXPECT_RGB(pixel(32, 47), 38, 38, 38, 3);  // the scene's dimming over black above it
}

}  // namespace

}  // namespace tools_gl_cut_scene_viewer_test
