/*
 * Plain maths for the developer screens: selection splitting, a spiral curve and a cursor that
 * walks it by planar distance, and poster size parsing, naming, row counts and tiling. Each point
 * from make_box_curve carries in z a scale, which place_on_curve uses for the distances walked
 * there and for the figures placed there. parse_poster_size sets the limits that poster_rows
 * depends on.
 */
#include "tools/viewer_model.h"

#include <algorithm>
#include <sstream>

#include "core/assert.h"
#include "util/Graphics/image/png.h"

// Example "a-b-": the dash at 1 gives "a", the dash at 3 gives "b", and start then equals the
// size, so the trailing empty text is dropped.
std::vector<std::string> split_selection(const std::string& selection) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t dash; (dash = selection.find('-', start)) != std::string::npos; start = dash + 1) {
    out.push_back(selection.substr(start, dash - start));
  }
  if (start < selection.size()) out.push_back(selection.substr(start));
  return out;
}

std::string svg_view_title(const std::string& file, const std::string& selection) {
  if (selection.empty()) return file;
  return file + " + " + selection;
}

// Points with g below 0.02 (i from 0 to 5) make a short straight lead-in along x; the rest make
// one clockwise turn, angle from pi to -pi, radius growing linearly to aspect - 0.3.
std::vector<Vector3d> make_box_curve(double aspect) {
  std::vector<Vector3d> curve;
  curve.reserve(BoxCurvePoints);
  for (size_t i = 0; i < BoxCurvePoints; ++i) {
    const double g = double(i) / double(BoxCurvePoints - 1);
    const double z = 0.03 + 0.17 * g;
    if (g < 0.02) {
      curve.emplace_back(0.02 - g, 0.0, z);
      continue;
    }
    const double u = (g - 0.02) / 0.98;
    const double a = M_PI - 2.0 * M_PI * u;
    const double r = (aspect - 0.3) * u;
    double x = r * std::cos(a);
    double y = r * std::sin(a);
    if (u > 0.75) {
      // Over the last quarter turn the curve is pulled along its heading
      // so that it leaves through the top edge.
      const double t = 1.0 - std::cos((u - 0.75) * 4.0 * 0.5 * M_PI);
      x += std::sin(a) * t * t;
      y -= std::cos(a) * t * t;
    }
    curve.emplace_back(x, y, z);
  }
  return curve;
}

CurveIter::CurveIter(const std::vector<Vector3d>& curve) : curve(&curve) {
  ASSERT(curve.size() >= 2);
  point = curve[0];
}

// Whole segments are used up while d reaches the rest of the current one; to_dis starts at 0, so
// the first call always loads segment 0. Snapping to each segment's start keeps rounding from
// building up. Consecutive points must differ in x or y.
void CurveIter::advance(double d) {
  const std::vector<Vector3d>& c = *curve;
  while (to_dis <= d && index + 1 < c.size()) {
    d -= to_dis;
    point = c[index];
    const Vector3d seg(c[index + 1].x - point.x, c[index + 1].y - point.y,
                       c[index + 1].c[2] - point.c[2]);
    to_dis = std::sqrt(seg.x * seg.x + seg.y * seg.y);
    ASSERT(to_dis > 0.0);
    step = Vector3d(seg.x / to_dis, seg.y / to_dis, seg.c[2] / to_dis);
    ++index;
  }
  point = Vector3d(point.x + d * step.x, point.y + d * step.y, point.c[2] + d * step.c[2]);
  to_dis -= d;
}

// Each distance is scaled by the z where it starts: extent 1 at z 0.1 covers 0.1 of curve. used_up
// is checked only before a figure, so the last figure may run past the end.
std::vector<SpiralPlace> place_on_curve(const std::vector<Vector3d>& curve, double distance,
                                        const std::vector<double>& extents) {
  std::vector<SpiralPlace> out;
  CurveIter it(curve);
  it.advance(curve[0].c[2] * distance);
  for (double extent : extents) {
    if (it.used_up()) break;
    const Vector3d p0 = it.point;
    it.advance(p0.c[2] * extent);
    const Vector3d p1 = it.point;
    it.advance(p1.c[2] * SpiralGap);
    SpiralPlace place;
    place.pos = Vector2d((p0.x + p1.x) / 2.0, (p0.y + p1.y) / 2.0);
    const double s = (p0.c[2] + p1.c[2]) / 2.0;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    place.rot = len == 0.0 ? Vector2d(s, 0.0) : Vector2d(s * dx / len, s * dy / len);
    out.push_back(place);
  }
  return out;
}

bool parse_poster_size(const std::string& text, PosterSize& out) {
  std::istringstream in(text);
  uint64_t w = 0, h = 0, ppi = 0;
  char x = 0, dash = 0;
  in >> w >> x >> h >> dash >> ppi;
  if (in.fail() || x != 'x' || dash != '-') return false;
  // A negative number reads as a wrapped huge one, which the limits refuse.
  if (w == 0 || h == 0 || ppi < 2) return false;
  // Both sides fit in 32 bits, so w * h cannot overflow; the ppi bound keeps ppi * 60 within 32
  // bits in poster_rows.
  if (w > 0xFFFFFFFFull || h > 0xFFFFFFFFull || ppi > 0xFFFFFFFFull / 60) return false;
  if (w * h > MaxPngPixels) return false;
  if (poster_rows(uint32_t(h), uint32_t(ppi)) > MaxPosterRows) return false;
  out.width = uint32_t(w);
  out.height = uint32_t(h);
  out.ppi = uint32_t(ppi);
  return true;
}

std::string poster_suffix(const PosterSize& size) {
  return "-" + std::to_string(size.width) + "x" + std::to_string(size.height) + "-" +
         std::to_string(size.ppi) + ".png";
}

bool is_poster_file_name(const std::string& name) {
  if (!name.ends_with(".png")) return false;
  for (const char* poster : PosterNames)
    if (name.starts_with(std::string(poster) + "-")) return true;
  return false;
}

// ppi 300 gives rows of 180 pixels, so height 3000 gives 2999 / 180 + 1 = 17 rows; ppi of at least
// 2 keeps the divisor above zero.
uint32_t poster_rows(uint32_t height, uint32_t ppi) {
  return (height - 1) / (ppi * 60 / 100) + 1;
}

std::vector<PosterTileRect> poster_tiles(unsigned width, unsigned height) {
  std::vector<PosterTileRect> out;
  for (unsigned ty = 0; ty < height; ty += PosterTile) {
    for (unsigned tx = 0; tx < width; tx += PosterTile) {
      out.push_back({tx, ty, std::min(PosterTile, width - tx), std::min(PosterTile, height - ty)});
    }
  }
  return out;
}

void copy_tile(std::vector<uint32_t>& image, unsigned width, const PosterTileRect& tile,
               const std::vector<uint32_t>& pixels) {
  for (unsigned r = 0; r < tile.h; ++r) {
    std::copy_n(pixels.begin() + size_t(r) * tile.w, tile.w,
                image.begin() + (size_t(tile.y) + r) * width + tile.x);
  }
}
