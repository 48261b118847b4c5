#pragma once
// The lab hub's pieces that drawing and the camera share: the boxes of the
// lab screen picture and the memory tags in board order.
#include <string>
#include <vector>

#include "sprites/sprite.h"

class Play;

// The lab screen picture for the play screen's current state (challenge
// scroll, lights, screen on when the path computer runs).
SpriteRef lab_screen_sprite(const Play& play, bool lights, bool screen_on);
// A box of the lab screen picture with the lights off and the screen off;
// the unit box when there is none.
SpriteBox lab_screen_box(const Play& play, const std::string& name);

// The cut-scene tags in the order of the memory board.
const std::vector<std::string>& memory_tags();
