/*
 * Owns the audio device and the output node, and runs graph passes for the device callback. init
 * opens the device through SDL and starts the callback only once the output node exists, while
 * deinit stops the callback before destroying the node. The main thread brackets graph changes
 * with lock_audio and unlock_audio, which take the SDL lock only at the outermost level.
 * fill_stream drains the output node's buffer and calls run_pass whenever it runs empty.
 */
#include "Sound/engine.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Sound/basic_nodes.h"
#include "core/assert.h"
#include "core/log.h"

namespace Sound {

std::unique_ptr<OutputNode> output;

namespace {

bool inited = false;
bool device = false;
// Used by the main thread only; the callback cannot run while it is above 0.
int lock_count = 0;

void run_graph(void* /*userdata*/, Uint8* stream, int len) { fill_stream(stream, len); }

}  // namespace

bool is_inited() { return inited; }
bool has_device() { return device; }
int lock_depth() { return lock_count; }

bool check_obtained(const SDL_AudioSpec& got) {
  if (got.freq != AudioSampleRate) {
    log_error() << "Wanted " << AudioSampleRate << " Hz audio, got " << got.freq << " Hz."
                << std::endl;
    return false;
  }
  if (got.format != AUDIO_S16LSB) {
    log_error() << "Wanted format " << unsigned(AUDIO_S16LSB) << ", got " << unsigned(got.format)
                << "." << std::endl;
    return false;
  }
  if (got.channels != 2) {
    log_error() << "Wanted " << 2 << " channels, got " << unsigned(got.channels) << " channels."
                << std::endl;
    return false;
  }
  // This is only a warning because fill_stream slices or chains output buffers to fill any request
  // that is a whole number of stereo frames.
  if (got.samples != AudioBufferLength) {
    log_warning() << "Wanted " << AudioBufferLength << " samples, got " << got.samples
                  << " samples." << std::endl;
    log_warning() << "  (this will actually be okay)." << std::endl;
  }
  return true;
}

bool init(bool with_device) {
  if (inited) {
    if (with_device == device) return true;
    deinit();
    ASSERT(!inited);
  }
  if (!with_device) {
    inited = true;
    device = false;
    output = std::make_unique<OutputNode>();
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_error() << "Can't init audio: " << SDL_GetError() << std::endl;
    return false;
  }
  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof(want));
  want.freq = AudioSampleRate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = AudioBufferLength;
  want.callback = run_graph;
  want.userdata = nullptr;
  SDL_AudioSpec got;
  std::memset(&got, 0, sizeof(got));
  if (SDL_OpenAudio(&want, &got) != 0) {
    log_error() << "Can't open audio: " << SDL_GetError() << std::endl;
    // Each failure after the subsystem has started shuts it down again, leaving the engine
    // uninited.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  if (!check_obtained(got)) {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The output node exists before the callback may run.
  output = std::make_unique<OutputNode>();
  inited = true;
  device = true;
  SDL_PauseAudio(0);
  return true;
}

void deinit() {
  if (!inited) return;
  ASSERT(lock_count == 0);
  if (device) {
    // The callback is paused and the device closed before the output node is destroyed, so no
    // callback can reach a destroyed node.
    SDL_PauseAudio(1);
    SDL_CloseAudio();
  }
  output.reset();
  if (device) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  inited = false;
  device = false;
}

void lock_audio() {
  if (!inited) return;
  // Only the outermost lock takes the SDL lock. Nested locks just count, and the last unlock
  // releases it.
  if (lock_count == 0 && device) SDL_LockAudio();
  ++lock_count;
  ASSERT(lock_count != 0);
}

void unlock_audio() {
  if (!inited) return;
  ASSERT(lock_count > 0);
  --lock_count;
  if (lock_count == 0 && device) SDL_UnlockAudio();
}

void fill_stream(uint8_t* stream, int len) {
  // A pass never runs while the main thread holds the lock. With no output node the stream is
  // silence.
  ASSERT(lock_count == 0);
  if (!output) {
    std::memset(stream, 0, size_t(len));
    return;
  }
  ASSERT(len % 4 == 0);
  // len bytes hold len/2 16-bit samples. A 2048-byte request takes 1024 samples, which is half a
  // fresh buffer, leaving pending at 1024. The next request continues from that offset before a
  // new pass runs.
  uint64_t need = uint64_t(len) / 2;
  while (need > 0) {
    if (output->pending > 0) {
      uint64_t n = std::min(output->pending, need);
      const int16_t* from = output->buffer + (2 * AudioBufferLength - output->pending);
      std::memcpy(stream, from, n * sizeof(int16_t));
      stream += n * sizeof(int16_t);
      need -= n;
      output->pending -= n;
    } else {
      run_pass();
    }
  }
}

void run_pass() {
  ASSERT(lock_count == 0);
  ASSERT(output);
  // Every node upstream of the output, with the number of links into it.
  std::unordered_map<Node*, unsigned> to_run;
  std::vector<Node*> stack;
  to_run[output.get()] = 0;
  stack.push_back(output.get());
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    ASSERT(to_run.count(node));
    ASSERT(to_run[node] == 0);
    // Links are counted one by one, matching the single decrement each link gets when its source
    // node computes below.
    unsigned count = 0;
    for (PortRef* in : node->inputs) {
      for (Port* src : in->sources) {
        ++count;
        if (!to_run.count(src->owner)) {
          to_run[src->owner] = 0;
          stack.push_back(src->owner);
        }
      }
    }
    to_run[node] = count;
  }

  std::vector<Node*> ready;
  while (!to_run.empty()) {
    // Nodes with the fewest links still to be computed; 0 unless there is a
    // loop, which is computed anyway from the blocks its sources last held.
    ready.clear();
    unsigned least = 0;
    bool first = true;
    for (const auto& [node, count] : to_run) {
      if (first || count < least) {
        ready.clear();
        least = count;
        first = false;
      }
      if (count == least) ready.push_back(node);
    }
    // Ready nodes leave to_run before they compute, so in a loop the links back into them find
    // them gone.
    for (Node* node : ready) {
      auto f = to_run.find(node);
      ASSERT(f != to_run.end());
      to_run.erase(f);
    }
    if (least != 0) log_warning() << "Loop in audio processing." << std::endl;

    while (!ready.empty()) {
      Node* node = ready.back();
      ready.pop_back();
      node->compute();
      for (Port* out : node->outputs) {
        for (PortRef* client : out->clients) {
          // A client missing from to_run has either already computed this pass or does not lead to
          // the output, and it is skipped.
          auto f = to_run.find(client->owner);
          if (f == to_run.end()) {
            log_warning() << "Dangling output in audio processing." << std::endl;
            continue;
          }
          ASSERT(f->second > 0);
          // Once the last source of a node has computed, the node becomes ready and runs in this
          // same inner loop.
          if (--f->second == 0) {
            ready.push_back(client->owner);
            to_run.erase(f);
          }
        }
      }
    }
  }
}

}  // namespace Sound
