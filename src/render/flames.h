#pragma once
// The rocket exhaust: particles whose positions are a closed-form function
// of the wheels' recorded history, evaluated on the graphics card from an
// info texture rebuilt each frame, a fixed random texture and a static
// vertex buffer. This header holds the data those are made from (plain
// code, flames.cpp) and draw_smoke (flames_gl.cpp).
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/vector.h"
#include "sim/draw_state.h"

class TreePtRef;

namespace flames {

constexpr unsigned int HistoryRows = 132;          // points of history packed
constexpr unsigned int MaxFlames = 2 * HistoryRows;  // two wheels each
constexpr unsigned int RandWidth = 1024, RandHeight = 20;
constexpr unsigned int SubSteps = 10;  // particles per flame per tick
constexpr unsigned int BufferVertices = HistoryRows * SubSteps * 8;

// The flames of a run of history points, newest first, two per point (the
// back wheel's first).
struct History {
  std::vector<Vector2f> bases, dirs, base_vels;
  std::vector<float> thrusts;
  size_t points = 0;
};
// Walks from `newest` through its parents while they are at most 1.31 s
// older, taking at most HistoryRows points. Each parent is one tick older.
History gather(const std::vector<const DrawState*>& newest_first);

// The info texture: 4 x HistoryRows RGBA floats, row r for point r. More
// than MaxFlames flames sets *clipped and packs the first ones.
std::vector<float> info_texels(const History& h, bool* clipped);

// Per texel (1 + g.x, g.y, lifetime), RandWidth x RandHeight, row by row.
std::vector<float> rand_texels();
// The particle picture's mip levels, 128 down to 1 texels square.
std::vector<std::vector<float>> particle_levels();
// BufferVertices texture coordinates (4 floats) then positions (2 floats).
std::vector<float> buffer_data();
// Vertices to draw for `points` history points; *clipped when over the
// buffer.
unsigned int vertex_count(size_t points, bool* clipped);

}  // namespace flames

// Two normal deviates by Box-Muller on the deterministic sine, cosine and
// logarithm.
std::pair<float, float> gaussian_pair(std::mt19937& gen, float mean, float deviation);

// Draws the exhaust of the vehicle at `at` (not null) and its history;
// time_acc is the time accumulator (-0.01 to 0 s); camera is not used; fade
// scales every particle's alpha.
void draw_smoke(TreePtRef* at, float time_acc, Vector3f camera, float fade);
