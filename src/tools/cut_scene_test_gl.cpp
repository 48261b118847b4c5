#include <GL/gl.h>

#include "tools/cut_scene_test.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"

CutSceneTest::CutSceneTest(const CutScript& script) : scene(script, nullptr, DialogVariables()) {}

CutSceneTest::~CutSceneTest() = default;

void CutSceneTest::update(float elapsed) {
  bool done = false;
  scene.update(elapsed, done);
  if (done) Basis::quit(this);
}

void CutSceneTest::handle_event(const SDL_Event& event) {
  bool done = false;
  scene.handle_event(event, done);
  if (done) Basis::quit(this);
}

// The scene clears depth and stencil and masks with them, so it draws into
// the output target (which has both) rather than whatever the screen before
// it left bound, and sets the view it draws in itself.
void CutSceneTest::draw() {
  Framebuffer::output().bind();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / aspect(), 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  scene.draw();
  Framebuffer::output().resolve_screen();
}
