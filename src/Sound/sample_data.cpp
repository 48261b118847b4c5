/*
 * Loads short sounds into memory and lets the loader thread request them by name. get decodes a
 * sample once through load and caches it, or a null entry for a missing one, for the rest of the
 * run. make trims the trailing exact zeros, then fills the pyramid by calling halve on the last
 * level. LoadableSample objects register themselves by name when made. Their main-thread set-up
 * creates the shared mutex that do_threaded_loading then holds around get.
 */
#include "Sound/sample_data.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Sound/node.h"
#include "Sound/ogg_stream.h"
#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"

namespace Sound {

namespace {

// Cap on pyramid levels. For example, 1000 samples give 1000, 500, 250, 125, 63, 32, 16 and 8,
// which is eight levels, so building stops there.
constexpr size_t MaxLevels = 8;

// The decoded sample, owned by the caller, or null.
SampleData* load(const std::string& name) {
  // A null stream means the file could not be read; the caller turns the null result into a cached
  // missing entry.
  std::unique_ptr<std::istream> in = GameData::read(GamePath(P_GAME, "samples", name + ".ogg"));
  if (!in) {
    log_error() << "Error opening sample file '" << name << "'." << std::endl;
    return nullptr;
  }
  OggVorbis_File vf;
  if (open_vorbis(&vf, in.get()) != 0) {
    log_error() << "Error opening sample '" << name << "'." << std::endl;
    return nullptr;
  }
  std::vector<float> wave;
  int rate = -1;
  bool ok = true;
  // Each ov_read_float call returns up to 16000 frames per channel. A negative count is a decode
  // error and zero is the end of the stream.
  while (true) {
    float** pcm = nullptr;
    int stream = 0;
    long n = ov_read_float(&vf, &pcm, 16000, &stream);
    if (n < 0) {
      log_error() << "Vorbis read error on file '" << name << "'." << std::endl;
      ok = false;
      break;
    }
    if (n == 0) break;
    vorbis_info* info = ov_info(&vf, stream);
    ASSERT(info);
    ASSERT(info->channels > 0);
    if (info->channels > 1) log_info() << "Skipping non-first channels of '" << name << "'." << std::endl;
    // Only channel 0 is kept; other channels are dropped rather than mixed in.
    wave.insert(wave.end(), pcm[0], pcm[0] + n);
    // The first section's rate is kept for the whole sample; later sections at another rate are
    // appended unchanged and only logged.
    if (rate == -1) {
      rate = int(info->rate);
    } else if (rate != info->rate) {
      log_info() << "Warning: multi-rate sample '" << name << "' not supported properly."
                 << std::endl;
    }
  }
  // Releases the decoder on both the error and the normal path, before the stream goes out of
  // scope.
  ov_clear(&vf);
  if (!ok) return nullptr;
  if (rate != AudioSampleRate) {
    log_info() << "Sample '" << name << "' has sample rate " << uint32_t(rate) << " != ambient rate "
               << AudioSampleRate << std::endl;
  }
  return SampleData::make(name, rate, std::move(wave)).release();
}

}  // namespace

std::vector<float> halve(const std::vector<float>& L) {
  const long n = long(L.size());
  // A level of n samples gives (n - 1) / 2 + 1 outputs, so 5 give 3 and 4 give 2.
  std::vector<float> out(size_t((n - 1) / 2 + 1));
  for (long j = 0; j < long(out.size()); ++j) {
    float sum = 0, weight = 0;
    // Taps that fall outside the level are left out, and the sum is divided by the weight that
    // remains. For n = 5, out[0] = (0.5 L0 + 0.25 L1) / 0.75.
    if (2 * j - 1 >= 0 && 2 * j - 1 < n) {
      sum += 0.25f * L[size_t(2 * j - 1)];
      weight += 0.25f;
    }
    if (2 * j < n) {
      sum += 0.5f * L[size_t(2 * j)];
      weight += 0.5f;
    }
    if (2 * j + 1 < n) {
      sum += 0.25f * L[size_t(2 * j + 1)];
      weight += 0.25f;
    }
    out[size_t(j)] = sum / weight;
  }
  return out;
}

std::unique_ptr<SampleData> SampleData::make(const std::string& name, int rate,
                                             std::vector<float> wave) {
  size_t zeros = 0;
  while (zeros < wave.size() && wave[wave.size() - 1 - zeros] == 0.0f) ++zeros;
  if (zeros > 0) {
    log_info() << "Will trim " << zeros << " samples from '" << name << "'" << std::endl;
    wave.resize(wave.size() - zeros);
  }
  if (wave.empty()) log_error() << "Sample '" << name << "' holds no sound." << std::endl;
  auto data = std::make_unique<SampleData>();
  data->rate = rate;
  data->levels.push_back(std::move(wave));
  // Halving stops below three samples or at MaxLevels, so a sample that is empty after trimming
  // keeps a single empty level.
  while (data->levels.back().size() >= 3 && data->levels.size() < MaxLevels) {
    std::vector<float> next = halve(data->levels.back());
    data->levels.push_back(std::move(next));
  }
  return data;
}

SampleData* SampleData::get(const std::string& name) {
  // Never destroyed: players on the audio thread may outlive static
  // destruction's order.
  static auto* c = new std::unordered_map<std::string, std::unique_ptr<SampleData>>;
  auto f = c->find(name);
  if (f != c->end()) return f->second.get();
  // A failed load is cached as a null entry, so a missing sample is reported once and never
  // retried.
  std::unique_ptr<SampleData> data(load(name));
  if (!data) log_error() << "Missing sample '" << name << "'" << std::endl;
  (*c)[name] = std::move(data);
  f = c->find(name);
  ASSERT(f != c->end());
  return f->second.get();
}

}  // namespace Sound

SDL_mutex* LoadableSample::sample_lock = nullptr;

namespace {

// Resources by name; built and searched on the main thread (the manifest's
// objects are made before main runs).
std::unordered_map<std::string, LoadableSample*>& registry() {
  static std::unordered_map<std::string, LoadableSample*> r;
  return r;
}

}  // namespace

// emplace keeps an existing entry, so with duplicate names the first object made stays the one
// found.
LoadableSample::LoadableSample(unsigned phase, const std::string& name)
    : Loadable(phase), name(name) {
  registry().emplace(name, this);
}

LoadableSample::~LoadableSample() {
  auto f = registry().find(name);
  // Erases only its own entry, so destroying a later duplicate leaves the first object registered.
  if (f != registry().end() && f->second == this) registry().erase(f);
}

LoadableSample* LoadableSample::find(const std::string& name) {
  auto f = registry().find(name);
  return f == registry().end() ? nullptr : f->second;
}

// Creates the shared mutex on the first call; every later object reuses it.
void LoadableSample::do_mainthread_setup(bool& again) {
  again = false;
  if (!sample_lock) {
    sample_lock = SDL_CreateMutex();
    ASSERT(sample_lock);
  }
}

void LoadableSample::do_threaded_loading() {
  ASSERT(sample_lock);
  SDL_LockMutex(sample_lock);
  sample = Sound::SampleData::get(name);
  SDL_UnlockMutex(sample_lock);
}
