/*
 * Builds PlaySound's node graph once. Each frame it moves every timeline's clock to the simulated
 * time, drops events of ticks after the current one, and pans mixes by screen position. The add_
 * methods place one event per simulated happening at its tick's time. set_gems rebuilds the gem
 * sounds, and update_in_view expects one GemSoundInfo per gem in the same order. Links and
 * per-frame updates are made under Sound::AudioLock.
 */
#include "audio/play_sound.h"

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "Sound/engine.h"
#include "audio/game_sound.h"
#include "core/assert.h"
#include "core/log.h"
#include "world/zone.h"

namespace {

// The clock time of a tick's events.
float tick_time(uint32_t tick) { return float(double(tick) * 0.01); }

// Connects out into in, and a failed link stops the program through ASSERT.
void link(Sound::PortRef& in, Sound::Port& out) {
  bool ret = in.connect(&out, false);
  ASSERT(ret);
}

// Sets a mix's pan and gain from a screen position: full gain on screen,
// fading out over one more screen-half beyond each edge.
void pan_from(Sound::MixNode& mix, Vector2f p, float aspect) {
  // Dividing by aspect turns x into screen-halves: with aspect 1.5 and p.x 2.25, x is 1.5, so gain
  // is 2 - 1.5 = 0.5 and the pan is fully right.
  float x = p.x / aspect;
  float gain, pan;
  if (x < -2) {
    gain = 0;
    pan = -1;
  } else if (x < -1) {
    gain = x + 2;
    pan = -1;
  } else if (x < 1) {
    gain = 1;
    pan = x;
  } else if (x < 2) {
    gain = 2 - x;
    pan = 1;
  } else {
    gain = 0;
    pan = 1;
  }
  // y is already in screen-halves, so it only scales the gain; between -1 and 1 it leaves the gain
  // as it is.
  float y = p.y;
  if (y < -2) {
    gain = 0;
  } else if (y < -1) {
    gain *= y + 2;
  } else if (y < 1) {
  } else if (y < 2) {
    gain *= 2 - y;
  } else {
    gain = 0;
  }
  mix.pan = pan;
  mix.gain = gain;
}

}  // namespace

const Sound::SampleData* play_sample(const std::string& name) {
  LoadableSample* res = LoadableSample::find(name);
  if (res) return res->sample;  // null when missing: reported by the loader
  // Each missing name is logged only the first time it is asked for.
  static std::set<std::string> reported;
  if (reported.insert(name).second) log_error() << "Missing sample '" << name << "'" << std::endl;
  return nullptr;
}

GemSound::GemSound(const Gem& gem) {
  // A gem with a collect face gets three numbered gem samples; any other gem uses the one
  // burst-impact sample for all three voices.
  const bool collect = gem.front_type == Gem::COLLECT || gem.back_type == Gem::COLLECT;
  for (int i = 0; i < 3; ++i) {
    std::string name = collect ? "gem-impact-" + std::to_string(i + 1) : "burst-impact";
    voices[i] = std::make_unique<Sound::TimelineNode>(play_sample(name));
    Sound::AudioLock lock;
    link(mix.in, voices[i]->out);
  }
}

const std::vector<float>& PlaySound::pitch_table() {
  static std::vector<float> table;
  if (table.empty()) {
    // The fixed seed builds the same table on every run, so a given tick and gem pick the same
    // pitch each time.
    std::mt19937 rng(0xabcdabcfu);
    table.resize(1021);
    for (float& p : table) {
      float u = float(rng());
      p = u * 2.3283064365386963e-10f * 0.15407413f + 0.92592591f;
    }
  }
  return table;
}

PlaySound::PlaySound() {
  const char* rocket_names[4] = {"omk-up", "omk-down", "omk-fore", "omk-aft"};
  for (int i = 0; i < 4; ++i) {
    tables[i] = std::make_unique<Sound::WaveTableNode>(play_sample(rocket_names[i]), 1, false);
  }
  omk_on_front = std::make_unique<Sound::TimelineNode>(play_sample("omk-on-front"));
  omk_on_back = std::make_unique<Sound::TimelineNode>(play_sample("omk-on-back"));
  wheel_hit_front = std::make_unique<Sound::TimelineNode>(play_sample("wheel-hit-front"));
  wheel_hit_back = std::make_unique<Sound::TimelineNode>(play_sample("wheel-hit-back"));
  const char* spatial_names[4] = {"platform-impact-1", "platform-impact-2", "platform-impact-3",
                                  "burst"};
  for (int i = 0; i < 4; ++i) {
    spatial[i] = std::make_unique<Sound::SpatialTimelineNode>(play_sample(spatial_names[i]));
  }

  // Rocket i plays its looping wave table scaled by omk_volume times thrust_gains[i].b. The mixes
  // and the spatial nodes sum into this object's own left_bus and right_bus, not GameSound's,
  // which scale them by master (fade_line times time_gain) and then feed GameSound's buses.
  Sound::AudioLock lock;
  for (int i = 0; i < 4; ++i) {
    link(thrust_gains[i].in_a, GameSound::omk_volume.out);
    link(rockets[i].in_a, tables[i]->out);
    link(rockets[i].in_b, thrust_gains[i].out);
  }
  link(up_down_mix.in, rockets[UP].out);
  link(up_down_mix.in, rockets[DOWN].out);
  link(up_down_mix.in, omk_on_front->out);
  link(fore_aft_mix.in, wheel_hit_front->out);
  link(fore_aft_mix.in, rockets[FORE].out);
  link(fore_aft_mix.in, rockets[AFT].out);
  link(fore_aft_mix.in, wheel_hit_back->out);
  link(fore_aft_mix.in, omk_on_back->out);
  link(master.in_a, fade_line.out);
  link(master.in_b, time_gain.out);
  for (Sound::MixNode* mix : {&up_down_mix, &fore_aft_mix}) {
    link(left_bus.in_a, mix->l);
    link(right_bus.in_a, mix->r);
  }
  for (auto& s : spatial) {
    link(left_bus.in_a, s->l);
    link(right_bus.in_a, s->r);
  }
  link(left_bus.in_b, master.out);
  link(right_bus.in_b, master.out);
  link(GameSound::left_bus.in_a, left_bus.out);
  link(GameSound::right_bus.in_a, right_bus.out);
}

PlaySound::~PlaySound() {
  // Each node unlinks itself; the gem sounds go first.
  gems.clear();
}

std::vector<Sound::TimelineNode*> PlaySound::all_timelines() const {
  // Holds four fixed timelines plus three per gem; the spatial nodes take a different set_time, so
  // they are handled beside this list.
  std::vector<Sound::TimelineNode*> all = {omk_on_front.get(), omk_on_back.get(),
                                           wheel_hit_front.get(), wheel_hit_back.get()};
  for (const auto& g : gems)
    for (const auto& v : g->voices) all.push_back(v.get());
  return all;
}

void PlaySound::set_gems(const std::vector<Gem>& zone_gems) {
  {
    Sound::AudioLock lock;
    gems.clear();
    for (const Gem& gem : zone_gems) {
      auto g = std::make_unique<GemSound>(gem);
      link(left_bus.in_a, g->mix.l);
      link(right_bus.in_a, g->mix.r);
      gems.push_back(std::move(g));
    }
    // Thrusts reset to 0, so no rocket sounds until the next update sets them.
    for (auto& gain : thrust_gains) gain.b = 0;
  }
  fade(1, 0.1f);
  // With last_tick reset, the zone's first update at a nonzero tick clears the events after that
  // tick.
  last_tick = 0;
}

void PlaySound::update_in_view(float aspect, uint32_t tick, float frac, float speed,
                               Vector2f centre, Vector2f extent, Vector2f vehicle,
                               float up_thrust, float fore_thrust,
                               const std::vector<GemSoundInfo>& gem_infos) {
  ASSERT(gems.size() == gem_infos.size());
  Sound::AudioLock lock;
  // Fast time is quieter; stopped time is silent.
  const float rate = std::fabs(speed);
  float loudness = 1;
  // Speed 4 gives 1 / 4^1.5 = 1/8; any nonzero rate up to 1, forward or backward, keeps full
  // loudness.
  if (rate > 1) {
    loudness = 1 / std::pow(rate, 1.5f);
  } else if (speed == 0) {
    loudness = 0;
  }
  time_gain.ramp(true, loudness, 0.05f);

  const float t = float(double(tick) * 0.01 + double(frac));
  const std::vector<Sound::TimelineNode*> timelines = all_timelines();
  for (Sound::TimelineNode* tl : timelines) tl->set_time(t, speed);
  for (auto& s : spatial) s->set_time(t, speed, centre, extent);

  if (tick != last_tick) {
    // Events of ticks after this one belong to a future being recomputed.
    const float c = float((double(float(tick)) + 0.5) * 0.01);
    for (Sound::TimelineNode* tl : timelines) tl->clear_from(c);
    for (auto& s : spatial) s->clear_from(c);
    last_tick = tick;
  }

  pan_from(up_down_mix, vehicle, aspect);
  pan_from(fore_aft_mix, vehicle, aspect);
  // The rocket loops play at the time rate.
  for (auto& table : tables) table->rate = speed;

  // Opposite directions share one signed input: up_thrust 0.5 gives UP 0.35 and DOWN 0, while
  // up_thrust -1 gives DOWN 0.7 and UP 0.
  thrust_gains[UP].b = up_thrust > 0 ? 0.7f * up_thrust : 0;
  thrust_gains[DOWN].b = up_thrust > 0 ? 0 : -0.7f * up_thrust;
  thrust_gains[FORE].b = fore_thrust > 0 ? 0.9f * fore_thrust : 0;
  thrust_gains[AFT].b = fore_thrust > 0 ? 0 : -0.9f * fore_thrust;

  for (size_t i = 0; i < gems.size(); ++i) pan_from(gems[i]->mix, gem_infos[i].pos, aspect);
}

void PlaySound::add_omk_on_front(uint32_t tick) { omk_on_front->add_event(tick_time(tick), 1, 1); }

void PlaySound::add_omk_on_back(uint32_t tick) { omk_on_back->add_event(tick_time(tick), 1, 1); }

void PlaySound::add_wheel_hit(uint32_t tick, bool front, float speed) {
  // Speeds of 1.5 or less, and NaN, make no sound; speed 7.5 gives gain sqrt(0.25) = 0.5, and
  // speed 30 or more gives full gain.
  if (!(speed > 1.5f)) return;
  float gain = std::sqrt(std::min(1.0f, speed / 30));
  (front ? wheel_hit_front : wheel_hit_back)->add_event(tick_time(tick), 1, gain);
}

void PlaySound::add_gem_impulse(uint32_t tick, uint32_t gem, float strength) {
  ASSERT(gem < gems.size());
  const std::vector<float>& table = pitch_table();
  if (!(strength > 1.25f)) return;
  // Tick 100 on gem 2 gives s = 102, so the pitch is table[102] and the voice is 102 % 3 = 0;
  // successive ticks rotate through the three voices. Strength 12.5 gives gain 0.5.
  uint32_t s = tick + gem;
  float pitch = table[s % 1021];
  float gain = std::min(1.0f, strength / 25);
  gems[gem]->voices[s % 3]->add_event(tick_time(tick), pitch, gain);
}

void PlaySound::add_platform_impact(uint32_t tick, Vector2f pos, float strength) {
  if (!(strength > 0.5f)) return;
  float gain = std::min(1.0f, strength / 10);
  uint32_t bits;
  // The bits of pos.x vary which of the three impact samples plays; the same tick and position
  // pick the same one each time. Strength 5 gives gain 0.5.
  std::memcpy(&bits, &pos.x, sizeof(bits));
  uint32_t i = (tick + bits) % 3;
  spatial[i]->add_event(tick_time(tick), 0.4f, pos, gain);
}

void PlaySound::add_burst(uint32_t tick, Vector2f pos) {
  // spatial[3] holds the burst sample.
  spatial[3]->add_event(tick_time(tick), 1, pos, 1);
}

void PlaySound::fade(float target, float seconds) { fade_line.ramp(true, target, seconds); }
