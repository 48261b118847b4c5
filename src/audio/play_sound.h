#pragma once
// The sound of play: rocket loops for the four thrust directions, ignition
// clicks, wheel hits, gem hits, platform impacts and bursts, as a fixed
// sub-graph feeding the game's effect buses. Every sound the simulation
// causes is an event on a timeline at the simulated time of its tick; the
// timelines' clocks follow the time control, so sounds already heard run
// backward, faster or slower with it, and sounds of a recomputed future are
// dropped. Everything is panned by its source's position on screen. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sound/basic_nodes.h"
#include "Sound/sample_nodes.h"
#include "core/vector.h"

struct Gem;

// Per gem, for panning its sounds.
struct GemSoundInfo {
  bool present = true;  // not read here
  Vector2f pos;         // screen units
};

// One gem's three voices and their mix.
struct GemSound {
  explicit GemSound(const Gem& gem);
  std::unique_ptr<Sound::TimelineNode> voices[3];
  Sound::MixNode mix{0, 1};
};

class PlaySound {
 public:
  PlaySound();
  ~PlaySound();
  PlaySound(const PlaySound&) = delete;
  PlaySound& operator=(const PlaySound&) = delete;

  // At each zone start: one gem sound per gem, thrusts off, fade in.
  void set_gems(const std::vector<Gem>& zone_gems);

  // Every frame. The clock is tick * 0.01 + frac seconds; speed is the signed
  // time rate (0 when stopped); centre and extent are the listener in world
  // units (extent points to the right-hand edge of the view); vehicle and the
  // gem positions are in screen units (x from -aspect to aspect, y from -1
  // to 1). The window's aspect is read from the graphics base.
  void update(uint32_t tick, float frac, float speed, Vector2f centre, Vector2f extent,
              Vector2f vehicle, float up_thrust, Vector2f unused, float fore_thrust,
              const std::vector<GemSoundInfo>& gem_infos);
  // The same with the aspect given (width / height of the view).
  void update_in_view(float aspect, uint32_t tick, float frac, float speed, Vector2f centre,
                      Vector2f extent, Vector2f vehicle, float up_thrust, float fore_thrust,
                      const std::vector<GemSoundInfo>& gem_infos);

  // Events of the tick just computed, forward only.
  void add_omk_on_front(uint32_t tick);
  void add_omk_on_back(uint32_t tick);
  void add_wheel_hit(uint32_t tick, bool front, float speed);
  void add_gem_impulse(uint32_t tick, uint32_t gem, float strength);
  void add_platform_impact(uint32_t tick, Vector2f pos, float strength);
  void add_burst(uint32_t tick, Vector2f pos);

  // Ramps the level of all play sounds (0 silent, 1 full).
  void fade(float target, float seconds);

  // Pitches for gem hits, the same for the same tick and gem on every run.
  static const std::vector<float>& pitch_table();

  // Rockets in the order up, down, fore, aft.
  enum { UP, DOWN, FORE, AFT };

  uint32_t last_tick = 0;
  std::unique_ptr<Sound::WaveTableNode> tables[4];
  Sound::MulNode thrust_gains[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  Sound::MulNode rockets[4] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
  std::unique_ptr<Sound::TimelineNode> omk_on_front;
  std::unique_ptr<Sound::TimelineNode> omk_on_back;
  std::unique_ptr<Sound::TimelineNode> wheel_hit_front;
  std::unique_ptr<Sound::TimelineNode> wheel_hit_back;
  Sound::MixNode up_down_mix{0, 1};
  Sound::MixNode fore_aft_mix{0, 1};
  // Platform impacts 1 to 3, then the burst.
  std::unique_ptr<Sound::SpatialTimelineNode> spatial[4];
  Sound::LineNode fade_line{1};
  Sound::LineNode time_gain{1};
  Sound::MulNode master{0, 1};
  Sound::MulNode left_bus{0, 1};
  Sound::MulNode right_bus{0, 1};
  std::vector<std::unique_ptr<GemSound>> gems;

 private:
  std::vector<Sound::TimelineNode*> all_timelines() const;
};

// The sample of the manifest's resource of that name; null (reported once)
// when there is none.
const Sound::SampleData* play_sample(const std::string& name);
