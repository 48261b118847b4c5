#pragma once
// The level editor's screen: runs an EditView in the main loop and draws
// the level through its modes (world pass under the editor camera, then
// the screen pass in view units), into the output target.
#include <cstddef>
#include <memory>
#include <set>

#include "editor/edit_view.h"
#include "util/Basis/Screen.h"

class Edit;
class E_Poly;
class E_PaintGrid;
struct StyleLayer;

class EditScreen : public Basis::Screen {
 public:
  // Takes the level (an empty one when null). Installs the modes' drawing.
  explicit EditScreen(std::unique_ptr<Edit> edit = nullptr);
  ~EditScreen() override;
  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;
  // Draws unseen one piece of what the first frames draw, a piece a
  // loading frame: the gem pictures alone, then updated frames of the
  // screen, each style layer first drawn alone once it is computed. False,
  // drawing nothing, once done.
  bool warm_up_step();

  EditView view;

 private:
  size_t warm_gem_pieces = 0;
  int warm_frames = 0;
  std::set<const StyleLayer*> warm_layers;
};

// Draws one editor polygon as the root mode shows it.
struct PolyDrawFlags {
  bool active = false;    // the root mode is on top
  bool selected = false;  // the selected polygon
  bool partner = false;   // the second body of a pin
};
void draw_poly(E_Poly& poly, const PolyDrawFlags& flags);
// A paint grid's outline loops in red, and its density picture.
void draw_loops(const E_PaintGrid& g);
void draw_density(const E_PaintGrid& g);
