#pragma once
// The world viewer: a developer screen that shows each world file under
// "worlds" as a map of its zones' outlines joined by their portal
// connections, laid out by a force layout that settles in 400 frames.
// key.menu.up and key.menu.down step through the files; the mouse drags
// and zooms. It has no quit key of its own and draws no text.
#include <SDL.h>

#include "util/Basis/Screen.h"
#include "world/screens/world_viewer_model.h"

class WorldViewer : public Basis::Screen, public WorldViewerModel {
 public:
  // Lists the world files and loads the first.
  WorldViewer();

  // One layout frame; the elapsed time is not used.
  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;
};

// The "view-worlds" mode: runs the viewer until the main loop quits it.
void run_world_viewer();
