#pragma once
// Drawing that changes no pixel. A drawing path's first use makes the driver
// build what it needs for its state (a software driver compiles code for
// each shader, blending and target); drawing it once unseen, while a loading
// screen shows, moves that work off the first frame that is shown.
// Main thread only, with the context current.
#include <functional>

namespace Graphics {

// Runs draw with rasterization discarded: its primitives and clears touch no
// target, framebuffer blits still copy. Whatever it bakes into a texture
// that outlives the call must do so inside a SeenDrawing.
void draw_unseen(const std::function<void()>& draw);

// Whether draw_unseen is running.
bool drawing_unseen();

// Within draw_unseen, lets drawing reach its targets again until destroyed;
// elsewhere it does nothing. For baking into textures that are kept.
class SeenDrawing {
 public:
  SeenDrawing();
  ~SeenDrawing();
  SeenDrawing(const SeenDrawing&) = delete;
  SeenDrawing& operator=(const SeenDrawing&) = delete;

 private:
  bool was_unseen;
};

}  // namespace Graphics
