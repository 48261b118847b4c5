#pragma once
// The tutorial's plain rules: the camera pose that frames the practice zone
// above the caption and the eased pose between two of them, the vehicle
// control read from the held keys, the time rate read from the time keys,
// and world points as view units for the sounds.
#include <array>
#include <cstdint>

#include "core/box.h"
#include "core/vector.h"

// A camera pose: the world point at the middle of the view, world units per
// view unit (the view spans 2 view units vertically), the world direction
// shown as up, and a horizontal factor (-1 mirrors).
struct TutorialView {
  Vector2d center = Vector2d(0.0, 0.0);
  double scale = 10.0;
  Vector2d up = Vector2d(0.0, 1.0);
  double flip = 1.0;
};

// The pose at transition t (1 at the start of a transition, 0 at its end),
// eased by 0.5 - 0.5 cos(pi t); the up direction turns the short way round.
TutorialView blend_views(const TutorialView& from, const TutorialView& to, double transition);

// The zone (by its border box) as large as fits between the top of the
// caption and the top of the window, at most 0.1 view units per world unit.
TutorialView fit_zone_view(const Box2d& border, double caption_top, double aspect);

// The control byte (fore/aft digit * 3 + up/down digit) for the held keys;
// a pair held together cancels; mirrored worlds swap up and down.
uint8_t control_from_keys(bool fore, bool aft, bool up, bool down, bool mirrored);

// The time rate of the full time keys: mul 1, x2 turbo, x0.25 slow; dir -1
// for the past (winning over the future), 1 for the future, else 0.
void time_from_keys(bool turbo, bool slow, bool past, bool future, double& mul, double& dir);

// A world point in view units relative to the pose.
Vector2f to_view_units(const TutorialView& v, const Vector2d& p);

// The window pixels (x0, y0, x1, y1, y up, x1 and y1 past the end) that a
// world box covers in the pose, in a window of w x h pixels; clamped to it.
std::array<int, 4> window_rect(const TutorialView& v, const Box2d& box, int w, int h);
