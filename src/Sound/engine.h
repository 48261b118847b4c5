#pragma once
// The audio engine: one SDL device (48000 Hz, stereo, signed 16-bit) fed by
// the audio callback, which runs graph passes from the output node, and the
// recursive audio lock that the main thread holds around every change the
// callback could observe.
#include <cstdint>
#include <memory>

#include <SDL.h>

namespace Sound {

class OutputNode;

// Opens the device (true) or runs silent (false) and creates the output
// node. Calling again with the same flag changes nothing; with the other flag
// the engine stops and starts over. False (logged) when the device fails.
bool init(bool with_device);
// Closes the device and destroys the output node; nothing when not inited.
void deinit();

// Recursive; both do nothing while not inited, so nodes can be built and
// linked before init.
void lock_audio();
void unlock_audio();

// Holds the audio lock for a scope.
class AudioLock {
 public:
  AudioLock() { lock_audio(); }
  ~AudioLock() { unlock_audio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

bool is_inited();
bool has_device();
int lock_depth();

// The root of every graph pass; exists from init to deinit.
extern std::unique_ptr<OutputNode> output;

// What the callback does: fills len bytes of interleaved 16-bit stereo,
// running graph passes as the output node runs dry. Without a device nothing
// calls it, so a caller may pull samples through it itself.
void fill_stream(uint8_t* stream, int len);

// One graph pass: every node upstream of the output node computed once,
// after its sources.
void run_pass();

// The first mismatch between the device that was granted and the request,
// logged; false when the engine cannot run on it. A different buffer size
// only warns.
bool check_obtained(const SDL_AudioSpec& got);

}  // namespace Sound
