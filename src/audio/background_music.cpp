/*
 * Manages the background-music graph from the main thread. fade_to records the new name and starts
 * fading out the other connected tracks. It then either relinks an already loaded track or queues
 * a load on the worker thread. The worker builds the LoadedMusic and hands the pointer to the main
 * queue, where mainthread_load takes ownership and links the track if it is still current. A frame
 * hook ramps the volume, wires the buses to the output on its first run, and unlinks tracks whose
 * fade has settled at zero.
 */
#include "audio/background_music.h"

#include <map>
#include <set>

#include "Sound/engine.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "core/log.h"
#include "core/work_queue.h"

namespace BackgroundMusic {

std::string current;
Sound::MulNode left_bus(0, 1);
Sound::MulNode right_bus(0, 1);
Sound::LineNode volume(1);

namespace {

// Main thread only.
std::set<std::string> pending_music;
std::map<std::string, std::unique_ptr<LoadedMusic>> loaded_music;
std::set<LoadedMusic*> connected_music;
bool runproc_added = false;
bool music_connected = false;

// Made on first use, so no thread starts before main; stopped by stop().
std::unique_ptr<ThreadedQueue> worker;
bool stopped = false;

// Under the audio lock.
void link_to_buses(LoadedMusic* music) {
  // The second connect's result is joined after the call, so both connects always run.
  bool ret = left_bus.in_a.connect(&music->left_gain.out, false);
  ret = right_bus.in_a.connect(&music->right_gain.out, false) && ret;
  ASSERT(ret);
}

void mainthread_load(LoadedMusic* music) {
  ASSERT(music);
  auto f = pending_music.find(music->name);
  ASSERT(f != pending_music.end());
  pending_music.erase(f);
  // pending_music makes sure a name is loaded only once, so this emplace is always new.
  auto res = loaded_music.emplace(music->name, std::unique_ptr<LoadedMusic>(music));
  ASSERT(res.second);
  // If the request moved on while loading, the track stays loaded but unlinked.
  if (music->name == current) {
    ASSERT(!connected_music.count(music));
    connected_music.insert(music);
    Sound::AudioLock lock;
    // A track that arrives while still current starts at full level with no fade-in.
    music->fade.ramp(false, 1, 0);
    link_to_buses(music);
  }
}

void load_music(const std::string& name) {
  if (debug_verbose_loading) log_info() << "Loading Music '" << name << "'." << std::endl;
  // Reachable from nothing yet, so no lock is needed.
  auto music = std::make_unique<LoadedMusic>(name);
  // Without a main queue the track is destroyed here on the worker; its destructor allows this
  // because it was never linked.
  if (main_queue) {
    LoadedMusic* m = music.release();
    main_queue->add([m] { mainthread_load(m); });
  }
}

void music_runproc(void*) {
  Sound::AudioLock lock;
  volume.ramp(false, sound_music_volume, 0.1f);
  if (!music_connected) {
    // The first run jumps straight to the setting instead of ramping from the initial 1.
    volume.ramp(false, sound_music_volume, 0);
    bool ret = left_bus.in_b.connect(&volume.out, false);
    ret = right_bus.in_b.connect(&volume.out, false) && ret;
    ASSERT(Sound::output);
    ret = Sound::output->l.connect(&left_bus.out, false) && ret;
    ret = Sound::output->r.connect(&right_bus.out, false) && ret;
    ASSERT(ret);
    music_connected = true;
  }
  for (auto it = connected_music.begin(); it != connected_music.end();) {
    LoadedMusic* music = *it;
    // Only a fade that has both reached and aimed at zero is unlinked, so a track that is fading
    // back in stays linked.
    if (music->fade.value == 0 && music->fade.target == 0) {
      left_bus.in_a.disconnect(&music->left_gain.out, false);
      right_bus.in_a.disconnect(&music->right_gain.out, false);
      it = connected_music.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

LoadedMusic::LoadedMusic(const std::string& name) : name(name), vorbis(name) {
  bool ret = left_gain.in_a.connect(&vorbis.l, false);
  ASSERT(ret);
  ret = right_gain.in_a.connect(&vorbis.r, false);
  ASSERT(ret);
  ret = left_gain.in_b.connect(&fade.out, false);
  ASSERT(ret);
  ret = right_gain.in_b.connect(&fade.out, false);
  ASSERT(ret);
}

LoadedMusic::~LoadedMusic() {
  // While a bus still draws from its gains, its links are left alone, since only the audio lock
  // may undo them.
  if (!left_gain.out.clients.empty() || !right_gain.out.clients.empty()) return;
  for (Sound::BlockInput* in :
       {&left_gain.in_a, &left_gain.in_b, &right_gain.in_a, &right_gain.in_b})
    while (!in->sources.empty()) in->disconnect(in->sources.back(), false);
}

void fade_to(std::string name) {
  if (name == current) return;
  if (!runproc_added) {
    add_frame_hook(music_runproc, nullptr);
    runproc_added = true;
  }
  current = name;
  {
    Sound::AudioLock lock;
    for (LoadedMusic* music : connected_music) {
      if (music->name != current) music->fade.ramp(false, 0, 1.0f);
    }
  }
  // For a pending track, mainthread_load links it on arrival because it is still current.
  if (current.empty() || pending_music.count(current)) return;
  auto f = loaded_music.find(current);
  if (f != loaded_music.end()) {
    LoadedMusic* music = f->second.get();
    ASSERT(music);
    Sound::AudioLock lock;
    if (!connected_music.count(music)) {
      connected_music.insert(music);
      music->fade.ramp(false, 1, 0);
      link_to_buses(music);
    } else {
      // A track that is still fading out is brought back from its present level over one second.
      music->fade.ramp(false, 1, 1.0f);
    }
    return;
  }
  // After stop, current still changes but nothing new is loaded.
  if (stopped) return;
  if (!worker) worker = std::make_unique<ThreadedQueue>();
  pending_music.insert(current);
  worker->add([name = current] { load_music(name); });
}

void stop() {
  stopped = true;
  worker.reset();
}

LoadedMusic* find_loaded(const std::string& name) {
  auto f = loaded_music.find(name);
  return f == loaded_music.end() ? nullptr : f->second.get();
}

bool is_connected(const std::string& name) {
  LoadedMusic* music = find_loaded(name);
  return music && connected_music.count(music);
}

bool is_pending(const std::string& name) { return pending_music.count(name) > 0; }

}  // namespace BackgroundMusic
