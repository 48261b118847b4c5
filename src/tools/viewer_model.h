#pragma once
// Plain maths of the developer screens: the sprite viewer's selection text
// and box stepping, the box shot's spiral curve and the cursor that walks
// it, and the poster's size text, rows, tiles and row packing. No GL here;
// the screens that draw with it live in the *_gl.cpp files of this folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/vector.h"

// ---- Sprite viewer ----

// Every '-' ends a selector (so "a--b" gives a, "" and b); the text after
// the last '-' is a selector unless empty.
std::vector<std::string> split_selection(const std::string& selection);
// The file name, or "file + selection" when a selection was given.
std::string svg_view_title(const std::string& file, const std::string& selection);

// Stepping through an ordered map with end() standing for "none": from
// none, previous is the last entry and next the first; past either end
// gives none.
template <typename Map, typename It>
It previous_entry(Map& map, It at) {
  if (at == map.begin()) return map.end();
  return std::prev(at);
}
template <typename Map, typename It>
It next_entry(Map& map, It at) {
  if (at == map.end()) return map.begin();
  return std::next(at);
}

// ---- Box shot ----

// Points of the spiral: x, y in view units, z the scale of figures there.
constexpr size_t BoxCurvePoints = 300;
std::vector<Vector3d> make_box_curve(double aspect);

// A cursor moving along a curve by distance measured in x and y.
struct CurveIter {
  explicit CurveIter(const std::vector<Vector3d>& curve);
  // Past the last point it goes on along the last segment; to_dis < 0 then.
  void advance(double d);
  bool used_up() const { return to_dis <= 0.0 && index + 1 >= curve->size(); }

  const std::vector<Vector3d>* curve;
  unsigned index = 0;
  Vector3d point;
  Vector3d step = Vector3d(0.0, 0.0, 0.0);
  double to_dis = 0.0;
};

// Where one figure of a spiral stands: the anchor and its x axis (unit
// direction times scale).
struct SpiralPlace {
  Vector2d pos;
  Vector2d rot;
};
// Places figures of the given extents (newest first) along the curve,
// `distance` already travelled; gives one place per figure that still fits,
// so the figures past the end are the ones to drop.
std::vector<SpiralPlace> place_on_curve(const std::vector<Vector3d>& curve, double distance,
                                        const std::vector<double>& extents);
// The gap between figures on a spiral, in object units.
constexpr double SpiralGap = 0.06;

// ---- Posters ----

struct PosterSize {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t ppi = 0;
};
// "WxH-PPI" (anything after PPI ignored). False for any other form and for
// sizes that make no poster: a zero side, fewer than 2 pixels per inch (no
// row height), more pixels than an image may hold, or more rows than
// MaxPosterRows.
bool parse_poster_size(const std::string& text, PosterSize& out);
// "-WxH-PPI.png".
std::string poster_suffix(const PosterSize& size);
// The posters' names, each followed by a suffix, in the order of their kinds.
inline constexpr const char* PosterNames[3] = {"ormik-teams", "ormik-vehicles", "ormik-people"};
// Whether a file name in the game folder is one a poster is saved under.
bool is_poster_file_name(const std::string& name);
// One row per 0.6 inch of height, a remainder adding one.
uint32_t poster_rows(uint32_t height, uint32_t ppi);
// Each row is a crowd of freshly made sprites; sizes asking for more rows
// than this are refused like sizes of too many pixels.
constexpr uint32_t MaxPosterRows = 1000;

constexpr unsigned PosterTile = 256;
struct PosterTileRect {
  unsigned x, y, w, h;
};
// The tiles of a poster, rows from the bottom, left to right.
std::vector<PosterTileRect> poster_tiles(unsigned width, unsigned height);
// Copies a tile's pixels (rows from the bottom) into the image.
void copy_tile(std::vector<uint32_t>& image, unsigned width, const PosterTileRect& tile,
               const std::vector<uint32_t>& pixels);

// One row of a poster: candidates are drawn from the pool (refilled to 9
// by `refill`) and placed while that brings the row nearer `target`. The
// placed items come back in order with the extra space per gap. Items are
// pairs (width, anything).
template <typename T, typename Refill>
double pack_poster_row(std::vector<std::pair<double, T>>& pool,
                       std::vector<std::pair<double, T>>& items, double target, MT19937& rng,
                       Refill refill) {
  double x = 0.0;
  double w = 0.0;
  for (;;) {
    while (pool.size() < 9) refill(pool);
    const uint32_t k = randInt(rng, uint32_t(0), uint32_t(pool.size() - 1));
    std::swap(pool[k], pool.back());
    const double wd = pool.back().first;
    w = x + 0.1;
    if (std::fabs(w + wd - target) > std::fabs(w - target)) break;
    items.push_back(std::move(pool.back()));
    pool.pop_back();
    x = x + wd + 0.1;
  }
  // An empty row divides by 2^64 - 1 and a single item by zero; neither
  // extra is used for anything but spreading the gaps after the first item.
  const uint64_t gaps = uint64_t(items.size()) - 1;
  if (gaps == 0) return 0.0;
  return (target - w) / double(gaps);
}
