/*
 * Computes, without any GL calls, what gem_draw_gl.cpp draws. It picks a gem's picture from its
 * two side types and the current pass, and builds the marker rings, burst disc and burst texture
 * offsets once, keeping them in function-local statics. It also derives the two looping animation
 * phases of a burst from the tick.
 */
#include "render/gem_draw.h"

#include <cmath>
#include <random>

// In a pass, the side being passed must be COLLIDE, and the other side's type picks the marker.
// For example, f = 0, b = 3 on the front pass gives GEM_MARKER. Outside a pass a burst side
// outranks a collectable one: f = 3, b = 1 gives BURST, and 0 with 0 gives UNKNOWN.
GemPicture gem_picture(uint8_t f, uint8_t b, bool front_pass, bool back_pass) {
  enum : uint8_t { COLLIDE = 0, BURST = 1, COLLECT = 3 };
  if (front_pass || back_pass) {
    const uint8_t here = front_pass ? f : b;
    const uint8_t there = front_pass ? b : f;
    if (here != COLLIDE) return GemPicture::NOTHING;
    if (there == BURST) return GemPicture::BURST_MARKER;
    if (there == COLLECT) return GemPicture::GEM_MARKER;
    return GemPicture::NOTHING;
  }
  if (f == BURST || b == BURST) return GemPicture::BURST;
  if (f == COLLECT || b == COLLECT) return GemPicture::BODY;
  return GemPicture::UNKNOWN;
}

// 32 (inner 0.28, outer 0.35) pairs, then the first pair again, giving 66 vertices so the quad
// strip closes.
const std::vector<Vector2f>& burst_marker_ring() {
  static const std::vector<Vector2f> ring = [] {
    std::vector<Vector2f> r;
    for (int k = 0; k < 32; ++k) {
      const float a = 2.0f * float(M_PI) * float(k) / 32.0f;
      const Vector2f d(std::cos(a), std::sin(a));
      r.push_back(d * 0.28f);
      r.push_back(d * 0.35f);
    }
    r.push_back(r[0]);
    r.push_back(r[1]);
    return r;
  }();
  return ring;
}

// Inner corners are the outer ones moved in by 0.07 along the long axis and by 0.07 * tan(pi / 8)
// along the short one.
const std::vector<Vector2f>& gem_marker_ring() {
  static const std::vector<Vector2f> ring = [] {
    const float a = 0.0714f, b = 0.357f;
    const float c = a - 0.07f * std::tan(float(M_PI) / 8.0f), d = b - 0.07f;
    return std::vector<Vector2f>{{-c, -d}, {-a, -b}, {c, -d}, {a, -b}, {d, -c}, {b, -a},
                                 {d, c},   {b, a},   {c, d},  {a, b},  {-c, d}, {-a, b},
                                 {-d, c},  {-b, a},  {-d, -c}, {-b, -a}, {-c, -d}, {-a, -b}};
  }();
  return ring;
}

const std::vector<Vector2f>& burst_disc() {
  static const std::vector<Vector2f> disc = [] {
    std::vector<Vector2f> r;
    for (int k = 0; k < 32; ++k) {
      const float a = 2.0f * float(M_PI) * float(k) / 32.0f;
      r.emplace_back(std::cos(a), std::sin(a));
    }
    return r;
  }();
  return disc;
}

// The fixed seed gives the same ten offsets every run. Each coordinate is a 32-bit draw scaled by
// 2^-32.
const std::array<Vector2f, 10>& burst_offsets() {
  static const std::array<Vector2f, 10> offsets = [] {
    std::array<Vector2f, 10> o;
    std::mt19937 gen(0xfeedbeef);
    const float scale = 1.0f / 4294967296.0f;
    for (Vector2f& v : o) {
      v.x = float(gen()) * scale;
      v.y = float(gen()) * scale;
    }
    return o;
  }();
  return offsets;
}

BurstLayers burst_layers(uint32_t tick, float sub_tick, unsigned int index) {
  const uint32_t n = tick + 250u * index;
  const double s = double(sub_tick) / 0.01;
  BurstLayers l;
  l.p1 = float((double(n % 240) + s) / 240.0);
  if (l.p1 < 0.0f) l.p1 += 1.0f;
  l.o1 = ((n + 1) / 240) % 10;
  l.p2 = float((double((n + 120) % 240) + s) / 240.0);
  if (l.p2 < 0.0f) l.p2 += 1.0f;
  l.o2 = ((n + 121) / 240) % 10;
  return l;
}
