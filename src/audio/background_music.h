#pragma once
// Background music: one track at a time by name, loaded on a worker thread,
// cross-faded over one second and scaled by the music volume. Tracks stay
// loaded for the run; a track that has faded out is disconnected, so it
// pauses where it was and resumes there when asked for again.
#include <memory>
#include <string>

#include "Sound/basic_nodes.h"
#include "Sound/vorbis_node.h"

namespace BackgroundMusic {

// One loaded track: its stream through a fade into two gains.
struct LoadedMusic {
  explicit LoadedMusic(const std::string& name);
  // A track not linked to the buses is out of the callback's reach: its
  // links are undone without the audio lock, so any thread may drop it.
  ~LoadedMusic();
  std::string name;
  Sound::MulNode left_gain{0, 1};
  Sound::MulNode right_gain{0, 1};
  Sound::LineNode fade{1};
  Sound::VorbisNode vorbis;
};

extern std::string current;  // the track last asked for; empty is silence
extern Sound::MulNode left_bus;
extern Sound::MulNode right_bus;
extern Sound::LineNode volume;

// Main thread: switches to the named track, or to silence for "". Asking for
// the current track changes nothing.
void fade_to(std::string name);

// Shutdown, before main_queue goes: waits for a track being loaded and
// stops the loading thread; later requests load nothing.
void stop();

// The loaded track of that name, or null; whether it is linked to the buses.
LoadedMusic* find_loaded(const std::string& name);
bool is_connected(const std::string& name);
bool is_pending(const std::string& name);

}  // namespace BackgroundMusic
