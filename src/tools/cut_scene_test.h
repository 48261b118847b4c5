#pragma once
// The cut-scene viewer: plays one script alone, without a team, and quits
// when the scene is done or cut short. It draws into whatever target and
// projection the screen before it left (the loading screen's). Main thread.
#include <SDL.h>

#include "story/cut_scene.h"
#include "util/Basis/Screen.h"

class CutSceneTest : public Basis::Screen {
 public:
  explicit CutSceneTest(const CutScript& script);
  ~CutSceneTest() override;

  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  CutScene scene;
};
