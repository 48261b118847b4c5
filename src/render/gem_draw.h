#pragma once
// What Gem::draw shows for a gem's side types and pass, the fixed rings and
// disc it draws, and the animation phases of a burst gem. Plain numbers; the
// drawing is in gem_draw_gl.cpp.
#include <array>
#include <cstdint>
#include <vector>

#include "core/vector.h"

enum class GemPicture {
  NOTHING,       // nothing, quietly
  UNKNOWN,       // nothing, with a warning: neither burst nor collectable
  BURST,         // the animated burst disc
  BODY,          // the gem body in its style
  BURST_MARKER,  // white ring: solid on this pass's side, a burst on the other
  GEM_MARKER,    // white diamond: solid on this side, collectable on the other
};
GemPicture gem_picture(uint8_t front_type, uint8_t back_type, bool front_pass, bool back_pass);

// Quad strips of (inner, outer) pairs, closed by repeating the first pair.
const std::vector<Vector2f>& burst_marker_ring();
const std::vector<Vector2f>& gem_marker_ring();
// A 32-sided unit polygon, drawn as a fan.
const std::vector<Vector2f>& burst_disc();
// Ten fixed texture offsets in [0, 1]^2, one chosen per burst cycle.
const std::array<Vector2f, 10>& burst_offsets();

// The two layers of a burst's animation: phases in [0, 1) running over 240
// ticks, the second half a cycle behind, and the offset each layer uses.
struct BurstLayers {
  float p1, p2;
  unsigned int o1, o2;
};
BurstLayers burst_layers(uint32_t tick, float sub_tick, unsigned int index);
