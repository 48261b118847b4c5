/*
 * Owns the global effect buses and volume lines: connect wires them to the output once, then a
 * frame hook eases both volumes toward the configured values.
 */
#include "audio/game_sound.h"

#include "Sound/engine.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/frame_hooks.h"

namespace GameSound {

Sound::MulNode left_bus(0, 1);
Sound::MulNode right_bus(0, 1);
Sound::LineNode sound_volume(1);
Sound::LineNode omk_volume(1);

namespace {

bool sound_connected = false;

void sound_runproc(void*) {
  ASSERT(sound_connected);
  Sound::AudioLock lock;
  // A 0.1-second ramp smooths sudden changes made in the settings menu.
  sound_volume.ramp(false, sound_sound_volume, 0.1f);
  omk_volume.ramp(false, sound_omk_volume, 0.1f);
}

}  // namespace

void connect() {
  ASSERT(!sound_connected);
  sound_connected = true;
  {
    Sound::AudioLock lock;
    // A zero-length ramp starts both volumes at the configured values before anything is linked.
    omk_volume.ramp(false, sound_omk_volume, 0);
    sound_volume.ramp(false, sound_sound_volume, 0);
    bool ret = left_bus.in_b.connect(&sound_volume.out, false);
    // Each result joins ret after its own connect call, so every link is tried before the single
    // assertion.
    ret = right_bus.in_b.connect(&sound_volume.out, false) && ret;
    ASSERT(Sound::output);
    ret = Sound::output->l.connect(&left_bus.out, false) && ret;
    ret = Sound::output->r.connect(&right_bus.out, false) && ret;
    ASSERT(ret);
  }
  add_frame_hook(sound_runproc, nullptr);
}

}  // namespace GameSound
