#pragma once
// The level menu's plain maths: framing a zone, easing the view toward the
// selected world state (turn, mirroring) and traversal, the gem mask of a
// recorded path, which paths make the selected traversal and which of them
// is the best, how a path is drawn by the state of its validation, and the
// title. The screen (level_menu_gl.cpp) holds these and draws.
#include <cstdint>
#include <string>
#include <vector>

#include "core/vector.h"
#include "core/world_state.h"
#include "sim/path.h"
#include "world/zone.h"

// Centre of the zone's border box and the larger of its sides.
Vector3f level_menu_frame(const Zone& zone);

// The view: camera (centre x, centre y, half the visible height), turn in
// radians and horizontal scale (1 unmirrored, -1 mirrored).
struct LevelMenuView {
  Vector3f camera;
  float angle = 0.0f;
  float flip = 1.0f;

  // One frame toward the camera target and the world state's turn and
  // mirroring: the camera halves its distance in 0.5 s, the turn (the
  // shorter way) in 0.25 s; the mirroring moves linearly at 15 per second.
  void ease(float elapsed, const Vector3f& target, WorldState state);
  // The view turn of a zone point relative to the centre:
  // (flip (c x + n y), -n x + c y), c = cos angle, n = sin angle.
  Vector2f turn(const Vector2f& v) const;
};

// The angle that turns the state's gravity to point down on the screen.
float level_menu_target_angle(WorldState state);

// Bit i for the zone's collectable gem number i (0 for other gems), by
// gem index.
std::vector<uint8_t> level_menu_gem_bits(const Zone& zone);
// The OR of the bits of the path's gems; a gem outside the zone's list
// adds nothing and reports "gem index out of range on path.".
uint8_t level_menu_path_mask(const Path& path, const Zone& zone, const std::vector<uint8_t>& bits);

// The selection the menu matches paths against.
struct LevelMenuSelection {
  WorldState state;
  uint8_t from = 0;
  uint8_t to = 0;
  uint8_t gems = 0;
};
// The path is of the zone and makes the selected traversal (a path without
// an end portal never does).
bool level_menu_path_matches(const Path& path, const Zone& zone, const LevelMenuSelection& sel,
                             const std::vector<uint8_t>& bits);
// The first matching path, replaced by each later one that dominates it
// (ticks counted): the last of the fastest in store order. Null when none.
PathPtr level_menu_best_path(const std::vector<PathPtr>& paths, const Zone& zone,
                             const LevelMenuSelection& sel);

// One drawing pass of a path's trail.
struct PathPass {
  Vector3f color;
  float alpha = 0.0f;
  bool resimulated = false;  // the validation's frames, else the path's own
};
std::vector<PathPass> level_menu_path_passes(const ValidationInfo& info);

// The zone's name, gravity and mirror flag in straight double quotes, such
// as "x-lab-51" (the text font draws printable ASCII only).
std::string level_menu_title(const Zone& zone, WorldState state);
