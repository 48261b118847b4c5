/*
 * A single flag records whether draw_unseen is running; nested calls and SeenDrawing read it, so
 * only the outermost call toggles discard.
 */
#include "util/Graphics/Unseen.h"

#include <GL/gl.h>

#ifndef GL_RASTERIZER_DISCARD
#define GL_RASTERIZER_DISCARD 0x8C89
#endif

namespace Graphics {

namespace {
bool unseen = false;
}

void draw_unseen(const std::function<void()>& draw) {
  // Nested: discard is already on, and the outer call turns it off.
  if (unseen) {
    draw();
    return;
  }
  unseen = true;
  glEnable(GL_RASTERIZER_DISCARD);
  draw();
  glDisable(GL_RASTERIZER_DISCARD);
  unseen = false;
}

bool drawing_unseen() { return unseen; }

// Restores discard on destruction only if it turned it off here.
SeenDrawing::SeenDrawing() : was_unseen(unseen) {
  if (was_unseen) {
    glDisable(GL_RASTERIZER_DISCARD);
    unseen = false;
  }
}

SeenDrawing::~SeenDrawing() {
  if (was_unseen) {
    glEnable(GL_RASTERIZER_DISCARD);
    unseen = true;
  }
}

}  // namespace Graphics
