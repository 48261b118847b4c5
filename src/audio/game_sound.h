#pragma once
// The game's effect buses: every sound effect mixes into left_bus and
// right_bus ("a"), scaled by the player's sound volume ("b"), and the buses
// feed the output node. omk_volume carries the rocket volume that the play
// sounds' rocket gains read. The volumes follow the configuration every
// frame, so the settings menu takes effect at once.
#include "Sound/basic_nodes.h"

namespace GameSound {

extern Sound::MulNode left_bus;
extern Sound::MulNode right_bus;
extern Sound::LineNode sound_volume;
extern Sound::LineNode omk_volume;

// Once, right after Sound::init: links the volumes and the buses to the
// output node and registers the per-frame volume easing.
void connect();

}  // namespace GameSound
