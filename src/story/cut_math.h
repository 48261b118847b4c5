#pragma once
// The plain geometry of cut scenes: easing between placements, the layout
// of dialogue balloons (columns, stacking, outlines) and the ribbons, tails
// and soft shadow bands drawn around them. No drawing happens here; the
// scene turns these vertex lists into triangle strips.
#include <cstdint>
#include <vector>

#include "core/box.h"
#include "core/matrix.h"
#include "core/vector.h"

// ---- Placements ----

// From a towards b by angle and length; linear when either is near zero.
Vector2d polar_lerp(const Vector2d& a, const Vector2d& b, double t);
// Axes by polar_lerp, translation linearly (t <= 0: a, t >= 1: b).
Transform2d interpolate_xform(const Transform2d& a, const Transform2d& b, double t);
// The same with the translation eased by t squared.
Transform2d interpolate_xform_accel(const Transform2d& a, const Transform2d& b, double t);

// ---- Balloon layout (dialogue space: y = 0 at the top of a stack, down
// negative) ----

namespace Balloon {
constexpr double Margin = 0.045;      // half of the column margin
constexpr double Inset = 0.012;       // text inset
constexpr double TextHeight = 0.06;
constexpr double ShadowWidth = 0.042;
constexpr double Corner = 0.0144;
constexpr double RibbonWidth = 0.15 * 0.042;
constexpr double Handle = 0.06;
constexpr int Samples = 20;
constexpr double Stagger = 1.5 * 0.012;
constexpr double TopMargin = 0.042;
constexpr double FloorCap = 0.6;
}  // namespace Balloon

// The balloon's left and right edges for a directive's columns.
void balloon_columns(int32_t from, int32_t to, int32_t of, double aspect, double& left,
                     double& right);
// The top of a new balloon spanning left..right below the given boxes.
double balloon_top(const std::vector<Box2d>& boxes, double left, double right);
// The outline, counter-clockwise: 44 points with curved corners for a
// character, the 4 corners for narration.
std::vector<Vector2d> balloon_outline(const Box2d& box, bool rounded);
// A triangle strip covering a convex outline, alternating from both ends.
std::vector<Vector3f> fill_strip(const std::vector<Vector2d>& outline, float z);
// The 20 samples of a cubic Bezier in (x, y, half-width).
std::vector<Vector3d> sample_cubic(const Vector3d& p0, const Vector3d& p1, const Vector3d& p2,
                                   const Vector3d& p3);
// The ribbon from a character's previous balloon to its new one.
std::vector<Vector3d> ribbon_between(const Box2d& older, const Box2d& newer);
// The floor (top of the visible room) a room's camera box leaves; 0.6 at most.
double floor_for(double camera_top);
// Lifts a scroll target so the lowest new balloon rests on the floor, unless
// that pushes the highest new top above 1 - 0.042.
double capped_scroll(double floor_to, double scroll_target, double top_max);
// One frame of the layer's scroll easing toward its target.
double ease_scroll(double scroll, double target, double step);

// ---- Bands ----

// Appends a soft band along a polyline: inner colour at the line, outer
// colour 0.042 to its right (left when flip). Consecutive bands in one pair
// of vectors are joined by degenerate triangles.
class ShadowAcc {
 public:
  ShadowAcc(std::vector<Vector3f>& verts, std::vector<Vector4ub>& colors, const Vector4ub& inner,
            const Vector4ub& outer, bool flip);
  ~ShadowAcc();
  ShadowAcc(const ShadowAcc&) = delete;
  ShadowAcc& operator=(const ShadowAcc&) = delete;

  void add(const Vector3f& p);
  // Joins the band back to its start.
  void close();

  std::vector<Vector3f>& verts;
  std::vector<Vector4ub>& colors;
  Vector4ub inner, outer;
  bool flip;
  int32_t count = 0;
  int32_t first = -1;
  Vector3f prev, cur;
};

// The colours of every band here.
extern const Vector4ub ShadowInner;  // (119, 119, 136, 255)
extern const Vector4ub ShadowOuter;  // (255, 255, 255, 0)

// Appends a ribbon of the line's (x, y, half-width) points to strip and its
// two outer shadow bands to shadow_verts and shadow_colors.
void line_and_shadow(const std::vector<Vector3d>& line, float z, std::vector<Vector3f>& strip,
                     std::vector<Vector3f>& shadow_verts, std::vector<Vector4ub>& shadow_colors);
