#pragma once
// Nodes that play decoded samples: fire-and-forget voices, timelines of
// events on a clock that follows the game's time control (plain and panned
// against a listener), and a wave table read continuously at a rate.
// A null or empty sample makes a silent node: a missing sample was reported
// when it failed to load.
#include <vector>

#include "Sound/node.h"
#include "Sound/sample_data.h"
#include "core/vector.h"

namespace Sound {

// One-shot voices of one sample.
class SampleNode : public Node {
 public:
  explicit SampleNode(const SampleData* wave) : wave(wave) {}
  ~SampleNode() override;
  void compute() override;

  // Starts a voice; a negative rate plays the sample backward from its end.
  void play(float rate, float gain);
  void stop_all();

  struct Voice {
    float gain;
    float step;  // level-0 samples per output frame
    float pos;   // level-0 samples
  };

  const SampleData* const wave;
  std::vector<Voice> voices;
  BlockPort out{this, "out"};
};

// Events of one sample placed on a clock of seconds. The clock advances by
// speed seconds per real second (negative runs it backward); events under the
// clock play at the matching position, so they run backward, faster or
// slower with it, and stay until cleared.
class TimelineNode : public Node {
 public:
  explicit TimelineNode(const SampleData* wave) : wave(wave) {}
  ~TimelineNode() override;
  void compute() override;

  // An event lasting as long as the sample played at pitch times its rate.
  void add_event(float start, float pitch, float gain);
  // Takes the speed; the time too only when the clock is or was stopped,
  // else the node keeps its own running clock.
  void set_time(float time, float speed);
  // Drops every event starting at or after t. The caller holds the lock.
  void clear_from(float t);

  struct Event {
    float start;
    float end;
    float gain;
  };

  const SampleData* const wave;
  float time = 0;
  float speed = 1;
  std::vector<Event> events;
  BlockPort out{this, "out"};
};

// A timeline whose events have positions, attenuated and panned against a
// listener: centre and extent, the vector from the centre to the right-hand
// edge of the heard region.
class SpatialTimelineNode : public Node {
 public:
  explicit SpatialTimelineNode(const SampleData* wave) : wave(wave) {}
  ~SpatialTimelineNode() override;
  void compute() override;

  void add_event(float start, float pitch, Vector2f pos, float gain);
  void set_time(float time, float speed, Vector2f centre, Vector2f extent);
  void clear_from(float t);  // the caller holds the lock

  struct Event {
    float start;
    float end;
    Vector2f pos;
    float gain;
  };

  const SampleData* const wave;
  float time = 0;
  float speed = 1;
  Vector2f centre{0.0f, 0.0f};
  Vector2f extent{1.0f, 0.0f};
  std::vector<Event> events;
  BlockPort l{this, "l"};
  BlockPort r{this, "r"};
};

// One sample read continuously at rate times its own speed, wrapping (a
// loop) or clamped at its ends. The owner writes rate under the lock.
class WaveTableNode : public Node {
 public:
  WaveTableNode(const SampleData* wave, float rate, bool clamp)
      : wave(wave), rate(rate), clamp(clamp) {}
  ~WaveTableNode() override;
  void compute() override;

  const SampleData* const wave;
  float rate;
  bool clamp;
  float pos = 0;  // level-0 samples
  // When connected, each source's -1..1 maps to level-0 positions 0..1.
  BlockInput in_pos{this, "pos"};
  BlockPort out{this, "out"};
};

}  // namespace Sound
