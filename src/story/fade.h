#pragma once
// Fade: a white veil over another screen (or over plain white) whose
// opacity moves linearly over one second, optionally held until Space is
// pressed. It updates and draws the screen under it but never hands it
// events, so nothing ends the under-screen while the fade is on top.
#include "util/Basis/Screen.h"

class Fade : public Basis::Screen {
 public:
  // direction 0: the veil clears (the screen emerges from white); any other
  // value: it thickens (the screen disappears into white). under is not
  // owned and must outlive the fade.
  Fade(int direction, Basis::Screen* under, bool wait);

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  int direction;
  double alpha;
  bool started;
  Basis::Screen* under;
};
