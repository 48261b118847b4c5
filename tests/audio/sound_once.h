#pragma once
// The engine in silent mode with the game's buses linked, once per process:
// the buses are process-wide and connect only once.
#include "Sound/engine.h"
#include "audio/game_sound.h"

inline bool start_sound_once() {
  static bool ok = [] {
    bool inited = Sound::init(false);
    GameSound::connect();
    return inited;
  }();
  return ok;
}
