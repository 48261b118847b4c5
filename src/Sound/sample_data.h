#pragma once
// Short sounds decoded once into memory: the first channel of an Ogg Vorbis
// file at its own rate, with a pyramid of filtered, halved copies that lets
// players pitch up without aliasing. Samples are cached by name for the whole
// run and loaded through LoadableSample on the loader thread.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "core/loader.h"

namespace Sound {

class SampleData {
 public:
  // The cached sample "%GAME%/samples/NAME.ogg", decoded on first request;
  // null (reported once) when it cannot be loaded. Callers serialise through
  // LoadableSample::sample_lock.
  static SampleData* get(const std::string& name);

  // Trims trailing exact zeros of wave (logged with the name) and builds the
  // pyramid. rate -1 means nothing was decoded.
  static std::unique_ptr<SampleData> make(const std::string& name, int rate,
                                          std::vector<float> wave);

  int rate = -1;
  // levels[0] is the waveform; each further level halves the one before.
  std::vector<std::vector<float>> levels;

  // Whether there is anything to play.
  bool empty() const { return levels.empty() || levels[0].empty(); }
};

// The next pyramid level: length (n - 1) / 2 + 1, each entry the 1/4, 1/2,
// 1/4 average of the taps around 2j that lie inside the level.
std::vector<float> halve(const std::vector<float>& level);

}  // namespace Sound

// One sample of the resource manifest, loaded in its phase.
class LoadableSample : public Loadable {
 public:
  LoadableSample(unsigned phase, const std::string& name);
  ~LoadableSample() override;

  // The resource of that name (the first one made), or null: consumers find
  // the manifest's samples by name.
  static LoadableSample* find(const std::string& name);

  void do_mainthread_setup(bool& again) override;
  std::string trace_name() const override { return "sample " + name; }
  void do_threaded_loading() override;

  // Null until loaded, and for ever when the sample is missing. Read on the
  // main thread once the loader reports the phase done.
  Sound::SampleData* sample = nullptr;
  std::string name;

  // Serialises the sample cache; made by the first set-up, never freed.
  static SDL_mutex* sample_lock;
};
