#pragma once
// The time-flow glyph: pause bars, play triangle and fast-forward wedges
// that morph continuously with the shown speed, as quadrilaterals in glyph
// units (y from -3 to 3). Drawing lives with the play screen
// (draw_time_indicator); the tutorial draws the same.
#include <vector>

#include "core/vector.h"
#include "sim/time_control.h"

// Four corners per quad, in drawing order, for a speed of at least 0.
std::vector<Vector2f> time_glyph_quads(double speed);

// Draws the indicator with the glyph origin at (x, y) in the current
// coordinates, 6 glyph units becoming size: the available rate in grey both
// ways, the shown speed in white (mirrored when negative). Main thread.
void draw_time_indicator(const TimeIndicator& indicator, double x, double y, double size);
