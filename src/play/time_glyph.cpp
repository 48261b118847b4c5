/*
 * Builds the glyph as quads whose corners move linearly within each speed band; neighbouring bands
 * give identical shapes at 0.1, 0.5, 1 and 2, so the glyph morphs without jumps.
 */
#include "play/time_glyph.h"

#include <algorithm>

std::vector<Vector2f> time_glyph_quads(double s) {
  std::vector<Vector2f> q;
  const auto quad = [&q](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    q.insert(q.end(), {Vector2f(ax, ay), Vector2f(bx, by), Vector2f(cx, cy), Vector2f(dx, dy)});
  };
  // Two pause bars and a triangle (a quad that repeats its tip) whose tip e moves from 3 to 5;
  // s=0.05 gives e=4.
  if (s < 0.1) {
    const float u = float(std::max(0.0, s / 0.1));
    const float e = 2.0f * u + 3.0f;
    quad(-3, -3, -1, -3, -1, 3, -3, 3);
    quad(1, -3, 3, -3, 3, 3, 1, 3);
    quad(3, -3, e, 0, e, 0, 3, 3);
  } else if (s < 0.5) {
    const float u = float((s - 0.1) / 0.4);
    quad(2 * u - 3, -3, 2 * u - 1, -3, 2 * u - 1, 3, 2 * u - 3, 3);
    quad(1 + 2 * u, -3, 3, -3, 3, 3, 1 + 2 * u, 3);
    quad(3, -3, 5 + 2 * u, 0, 5 + 2 * u, 0, 3, 3);
  } else if (s < 1.0) {
    // The right bar is now zero width and is no longer emitted; the left bar narrows to zero width
    // at x=2 by s=1.
    const float u = float((s - 0.5) * 2.0);
    quad(3 * u - 1, -3, 1 + u, -3, 1 + u, 3, 3 * u - 1, 3);
    quad(3, -3, 7, 0, 7, 0, 3, 3);
  } else if (s < 2.0) {
    const float u = float(s - 1.0);
    quad(3, -3, 3 + 2 * u, 1.5f * u - 3, 3 + 2 * u, 3 - 1.5f * u, 3, 3);
    quad(3 + 2 * u, -3, 7 + 2 * u, 0, 7 + 2 * u, 0, 3 + 2 * u, 3);
  } else {
    // Speeds past 3 are drawn as at 3.
    const float u = float(std::min(1.0, s - 2.0));
    quad(3, -3, 3 + 2 * u, 1.5f * u - 3, 3 + 2 * u, 3 - 1.5f * u, 3, 3);
    quad(3 + 2 * u, -3, 5 + 2 * u, -1.5f, 5 + 2 * u, 1.5f, 3 + 2 * u, 3);
    quad(5 + 2 * u, -3, 9 + 2 * u, 0, 9 + 2 * u, 0, 5 + 2 * u, 3);
  }
  return q;
}
