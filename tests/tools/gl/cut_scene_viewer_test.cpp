#include "tools/cut_scene_test.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Scene/mesh_fixture.h"
#include "core/config.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "tools_gl_fixture.h"
#include "util/Basis/Basis.h"

namespace {

// A green room 4 wide and 2 high on y = 0, framed whole by its camera.
SpriteRef green_room() {
  auto* s = new MeshSprite(square(-2, 0, 2, 2, Vector<uint8_t, 4>(0, 200, 0, 255)));
  s->boxes["camera"] = SpriteBox(Vector2d(0, 1), Vector2d(2, 0), Vector2d(0, 1));
  return SpriteRef(s);
}

CutScript parse(const std::string& text) {
  std::istringstream in(text);
  CutScript s;
  EXPECT_TRUE(CutScene::load_script(&in, s, ""));
  return s;
}

// The viewer as the top layer of the screen stack, as Basis::run keeps it.
class CutSceneViewerTest : public ToolsGLTest {
 protected:
  void SetUp() override {
    ToolsGLTest::SetUp();
    loaded_sprites().emplace("room-lab", green_room());
    loaded_sprites().emplace("room-pad", green_room());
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
