#pragma once
// The sprite viewer: one SVG file loaded straight into a mesh sprite, as the
// sprite loader converts it with the given selection, shown over grey. Drag
// with the left button to pan, wheel to zoom, Up/Down to pick a named box,
// Space for the triangle edges. Main thread only.
#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "core/vector.h"
#include "sprites/mesh_sprite.h"
#include "util/Basis/Screen.h"

class SVGTest : public Basis::Screen {
 public:
  // selection: selectors joined by '-' (may be empty). When nothing loads,
  // "Failed to load sprite from <file>." is logged and loaded() is false;
  // such a screen must not be run. The file is read whatever it is (a pipe
  // or a FIFO too); an end requested while it is awaited leaves nothing
  // loaded and nothing said.
  SVGTest(const std::string& file, const std::string& selection);
  ~SVGTest() override;

  bool loaded() const { return sprite != nullptr; }

  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  Vector2d centre = Vector2d(0.0, 0.0);
  double scale = 1.0;  // half the window height in sprite units
  std::unique_ptr<MeshSprite> sprite;
  std::string title;
  bool wireframe = false;
  std::map<std::string, SpriteBox>::iterator selected;  // boxes.end(): none
  Vector2d mouse = Vector2d(0.0, 0.0);
};
