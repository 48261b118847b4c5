#include "core/world_state.h"

namespace {
constexpr double S = 0.7071067811865476;  // sqrt(1/2)
}

// Constant-initialised, so it is ready before any static initialiser runs.
constinit const Vector2d DirectionVectors[Directions] = {
    Vector2d(0.0, -1.0), Vector2d(-S, -S), Vector2d(-1.0, 0.0), Vector2d(-S, S),
    Vector2d(0.0, 1.0),  Vector2d(S, S),   Vector2d(1.0, 0.0),  Vector2d(S, -S),
};
