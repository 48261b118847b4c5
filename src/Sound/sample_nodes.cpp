/*
 * Mixes decoded samples into output blocks, one block per compute call. Every node reads a
 * SampleData pyramid through choose_level, which picks the coarsest level that needs at most one
 * stored sample per output frame. read then interpolates linearly between neighbouring samples.
 * SampleNode advances free voices and drops each one once its read leaves the data. The two
 * timeline nodes map their clock interval onto each event with play_event, and the spatial one
 * also weights each event by its distance and side. WaveTableNode wraps or clamps its indices
 * instead of stopping at the ends. Methods called from outside take AudioLock because compute
 * reads the same fields.
 */
#include "Sound/sample_nodes.h"

#include <algorithm>
#include <cmath>

#include "Sound/engine.h"

namespace Sound {

namespace {

bool playable(const SampleData* wave) { return wave && !wave->empty(); }

// The pyramid level at which one output frame advances at most one stored
// sample, with the position and step scaled to it.
struct LevelRead {
  const std::vector<float>* s;
  float x;
  float d;
};

// Each halving of the step halves the position too. With d = 3, level 1 gives d = 1.5 and level 2
// gives d = 0.75, where the loop stops.
LevelRead choose_level(const SampleData* wave, float x, float d) {
  size_t level = 0;
  while (std::fabs(d) > 1 && level + 1 < wave->levels.size()) {
    ++level;
    x *= 0.5f;
    d *= 0.5f;
  }
  return {&wave->levels[level], x, d};
}

// Linear interpolation; 0 <= floor(u) <= size - 2.
float read(const std::vector<float>& s, float u) {
  float kf = std::floor(u);
  size_t k = size_t(kf);
  float f = u - kf;
  return (1 - f) * s[k] + f * s[k + 1];
}

// Requires k + 1 below n, so the right-hand tap that read uses stays in range.
bool inside(float u, size_t n) {
  float k = std::floor(u);
  return k >= 0 && k + 1 < float(n);
}

// Reads an event under the block's clock interval: calls add(j, value) for
// each frame that lies inside the sample.
template <typename Add>
void play_event(const SampleData* wave, float t0, float speed, float start, float end, Add add) {
  const float N = float(wave->levels[0].size());
  // x is the block start's fraction of the event, scaled to level-0 samples. d is level-0 samples
  // per output frame. For a one-second event of 48000 samples at speed 1 and 48000 Hz, d = 1.
  float x = (t0 - start) / (end - start) * N;
  float d = N * (speed / float(AudioSampleRate)) / (end - start);
  LevelRead lr = choose_level(wave, x, d);
  const std::vector<float>& s = *lr.s;
  float u = lr.x;
  for (int j = 0; j < AudioBufferLength; ++j, u += lr.d) {
    if (inside(u, s.size())) add(j, read(s, u));
  }
}

// False only when both block ends lie on the same side outside the event, so a block running
// backward (t1 < t0) is handled too.
bool overlaps(float t0, float t1, float start, float end) {
  if (t0 < start && t1 < start) return false;
  if (t0 > end && t1 > end) return false;
  return true;
}

// The event's end for a sample played at pitch times its rate.
void event_span(const SampleData* wave, float start, float pitch, float& s, float& e) {
  s = start;
  // The event lasts N / rate / pitch seconds; 44100 samples at 44100 Hz and pitch 2 last 0.5 s.
  e = start + (1 / pitch) * float(wave->levels[0].size()) / float(wave->rate);
  if (e < s) std::swap(s, e);
}

long wrap_or_clamp(long k, long n, bool clamp) {
  if (clamp) return std::clamp(k, 0L, n - 1);
  // C++ % keeps the sign of k, so k = -1 with n = 10 gives -1, which becomes 9.
  long m = k % n;
  return m < 0 ? m + n : m;
}

}  // namespace

// [SECTION] SampleNode

SampleNode::~SampleNode() { disconnect_outputs(); }

void SampleNode::play(float rate, float gain) {
  if (!playable(wave)) return;
  AudioLock lock;
  // A 22050 Hz sample at rate 1 on 44100 Hz output steps 0.5 stored samples per frame.
  float step = rate * float(wave->rate) / float(AudioSampleRate);
  float pos = step > 0 ? 0.0f : float(wave->levels[0].size() - 1);
  voices.push_back({gain, step, pos});
}

void SampleNode::stop_all() {
  AudioLock lock;
  voices.clear();
}

void SampleNode::compute() {
  out.value = Block();
  if (!playable(wave)) return;
  for (size_t v = 0; v < voices.size();) {
    Voice& voice = voices[v];
    float c = voice.pos;
    float d = voice.step;
    // Stored before reading, in level-0 units, whatever level the block reads from.
    voice.pos = c + float(AudioBufferLength) * d;
    LevelRead lr = choose_level(wave, c, d);
    const std::vector<float>& s = *lr.s;
    float u = lr.x;
    bool ended = false;
    for (int j = 0; j < AudioBufferLength; ++j) {
      u += lr.d;  // a voice advances before it reads
      // The voice ends at the first frame whose read would leave the data, and the rest of its
      // block stays silent.
      if (!inside(u, s.size())) {
        ended = true;
        break;
      }
      out.value[j] += voice.gain * read(s, u);
    }
    if (ended) {
      // v is not advanced after an erase because the next voice has moved into slot v.
      voices.erase(voices.begin() + long(v));
    } else {
      ++v;
    }
  }
}

// [SECTION] TimelineNode

TimelineNode::~TimelineNode() { disconnect_outputs(); }

void TimelineNode::add_event(float start, float pitch, float gain) {
  if (!playable(wave)) return;
  AudioLock lock;
  Event e;
  event_span(wave, start, pitch, e.start, e.end);
  e.gain = gain;
  events.push_back(e);
}

void TimelineNode::set_time(float new_time, float new_speed) {
  AudioLock lock;
  const float still = 1.0f / float(AudioSampleRate);
  // A jump in time is taken only from or into a stop (under one sample period per second).
  // Otherwise the node keeps integrating its own clock, so a running read position does not jump.
  if (std::fabs(new_speed) < still || std::fabs(speed) < still) time = new_time;
  speed = new_speed;
}

void TimelineNode::clear_from(float t) {
  // Takes no lock itself; its callers hold AudioLock.
  events.erase(std::remove_if(events.begin(), events.end(),
                              [t](const Event& e) { return e.start >= t; }),
               events.end());
}

void TimelineNode::compute() {
  out.value = Block();
  if (!playable(wave)) return;
  const float t0 = time;
  // The clock moves speed seconds per real second. At speed 1 with 256-frame blocks at 48000 Hz,
  // that is about 5.3 ms per block.
  const float t1 = time + (speed / float(AudioSampleRate)) * float(AudioBufferLength);
  for (const Event& e : events) {
    if (!overlaps(t0, t1, e.start, e.end)) continue;
    play_event(wave, t0, speed, e.start, e.end,
               [&](int j, float v) { out.value[j] += e.gain * v; });
  }
  time = t1;
}

// [SECTION] SpatialTimelineNode

SpatialTimelineNode::~SpatialTimelineNode() { disconnect_outputs(); }

void SpatialTimelineNode::add_event(float start, float pitch, Vector2f pos, float gain) {
  if (!playable(wave)) return;
  AudioLock lock;
  Event e;
  event_span(wave, start, pitch, e.start, e.end);
  e.pos = pos;
  e.gain = gain;
  events.push_back(e);
}

void SpatialTimelineNode::set_time(float new_time, float new_speed, Vector2f new_centre,
                                   Vector2f new_extent) {
  AudioLock lock;
  const float still = 1.0f / float(AudioSampleRate);
  if (std::fabs(new_speed) < still || std::fabs(speed) < still) time = new_time;
  speed = new_speed;
  centre = new_centre;
  extent = new_extent;
}

void SpatialTimelineNode::clear_from(float t) {
  events.erase(std::remove_if(events.begin(), events.end(),
                              [t](const Event& e) { return e.start >= t; }),
               events.end());
}

void SpatialTimelineNode::compute() {
  l.value = Block();
  r.value = Block();
  if (!playable(wave)) return;
  const float t0 = time;
  const float t1 = time + (speed / float(AudioSampleRate)) * float(AudioBufferLength);
  const float e2 = dot(extent, extent);
  for (const Event& e : events) {
    if (!overlaps(t0, t1, e.start, e.end)) continue;
    Vector2f p = e.pos - centre;
    // q is the squared distance in units of the extent's length. Events within one extent play at
    // full gain, fade linearly as q goes from 1 to 2, and are skipped beyond that.
    float q = dot(p, p) / e2;
    float F;
    if (q < 1) {
      F = 1;
    } else if (q < 2) {
      F = 2 - q;
    } else {
      continue;
    }
    // m is the event's projection onto the extent direction, in extent lengths. Within -1..1 the
    // near channel stays at 1 and the far one falls off linearly; from 1 to 2 on either side only
    // the near channel remains and fades. At m = 0.5, left is 0.5 and right is 1.
    float m = dot(p, extent) / e2;
    float left, right;
    if (m < -2) {
      continue;
    } else if (m < -1) {
      left = m + 2;
      right = 0;
    } else if (m < 0) {
      left = 1;
      right = m + 1;
    } else if (m < 1) {
      left = 1 - m;
      right = 1;
    } else if (m < 2) {
      left = 0;
      right = 2 - m;
    } else {
      continue;
    }
    const float gl = left * F * e.gain;
    const float gr = right * F * e.gain;
    play_event(wave, t0, speed, e.start, e.end, [&](int j, float v) {
      l.value[j] += v * gl;
      r.value[j] += v * gr;
    });
  }
  time = t1;
}

// [SECTION] WaveTableNode

WaveTableNode::~WaveTableNode() { disconnect_outputs(); }

void WaveTableNode::compute() {
  if (!playable(wave)) {
    out.value = Block();
    return;
  }
  const std::vector<float>& level0 = wave->levels[0];
  const float N = float(level0.size());
  if (in_pos.sources.empty()) {
    // Free-running mode: the position advances by the block's span and is wrapped into 0..N, or
    // clamped to it, before reading.
    const float d = float(wave->rate) * rate / float(AudioSampleRate);
    const float c = pos;
    float next = c + float(AudioBufferLength) * d;
    if (clamp) {
      next = std::max(0.0f, std::min(N, next));
    } else {
      next = std::fmod(next, N);
      if (next < 0) next += N;
    }
    pos = next;
    LevelRead lr = choose_level(wave, c, d);
    const std::vector<float>& s = *lr.s;
    const long n = long(s.size());
    float u = lr.x;
    for (int j = 0; j < AudioBufferLength; ++j) {
      u += lr.d;
      // Written as a negated comparison so that NaN also fails it.
      if (!(std::fabs(u) < 1e15f)) {  // a non-finite rate reads nothing
        out.value[j] = 0;
        continue;
      }
      float kf = std::floor(u);
      float f = u - kf;
      long k = long(kf);
      long a = wrap_or_clamp(k, n, clamp);
      long b = wrap_or_clamp(k + 1, n, clamp);
      out.value[j] = (1 - f) * s[size_t(a)] + f * s[size_t(b)];
    }
    return;
  }
  out.value = Block();
  const long n = long(level0.size());
  for (const Block* X : in_pos.values()) {
    for (int j = 0; j < AudioBufferLength; ++j) {
      // Maps a source value of -1..1 to level-0 positions 0..1. The reads from every connected
      // source are summed.
      float g = 0.5f * (*X)[j] + 0.5f;
      if (!(std::fabs(g) < 1e15f)) continue;
      float kf = std::floor(g);
      float f = g - kf;
      long k = long(kf);
      out.value[j] += (1 - f) * level0[size_t(wrap_or_clamp(k, n, clamp))] +
                      f * level0[size_t(wrap_or_clamp(k + 1, n, clamp))];
    }
  }
}

}  // namespace Sound
