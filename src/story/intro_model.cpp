/*
 * Builds the geometry both intros animate. A Beam turns a text grid into lit letter cells ordered
 * by distance from a random entrance, plus random paths leading in and out, all timed against the
 * letter's last layer. A Letter takes triangles and an outline from letters_from_mesh, which
 * splits the sprite mesh by vertex colour. Each update drags a 100-ring tail behind the letter
 * along three random smooth loops read through sample_path.
 */
#include "story/intro_model.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "core/assert.h"
#include "core/log.h"

// Splits 0xRRGGBB into channels in [0, 1]; 0xFF5B00 gives (1, 91/255, 0).
Vector3f hex_to_rgb(int rgb) {
  const float k = 1.0f / 255.0f;
  return Vector3f(float((rgb >> 16) & 0xff) * k, float((rgb >> 8) & 0xff) * k,
                  float(rgb & 0xff) * k);
}

// ---- Maker intro ----

const char* const MakerLetters[5] = {
    "xxx..........\n"
    "x.x..........\n"
    "xxx..........\n"
    "x............\n"
    "x............",

    "...x.........\n"
    "...x.........\n"
    "...x.........\n"
    "...x.........\n"
    "..xx.........",

    "....xxx......\n"
    "....x........\n"
    "....xx.......\n"
    "....x........\n"
    "....xxx......",

    ".............\n"
    "......xxx....\n"
    "......x.x....\n"
    "......x.x....\n"
    ".............",

    ".........x..x\n"
    ".........x.xx\n"
    ".........xxx.\n"
    ".........x.xx\n"
    ".........x..x",
};

namespace {

// The letter's cells, row 0 at the bottom; each row keeps its own length.
struct Grid {
  explicit Grid(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The lines are reversed so that row 0 is the bottom line and y grows upward.
    rows.assign(lines.rbegin(), lines.rend());
  }
  bool at(int x, int y) const {
    if (y < 0 || y >= int(rows.size()) || x < 0 || x >= int(rows[y].size())) return false;
    return rows[y][x] == 'x';
  }
  std::vector<std::string> rows;
};

}  // namespace

Beam::Beam(MT19937& rng, std::string grid_text, float start, Sound::SampleNode& sound,
           const Vector3f& color)
    : start(start), sound(&sound), color(color) {
  const Grid grid(grid_text);
  std::vector<Vector2i> entrances, exits;
  for (int y = int(grid.rows.size()) - 1; y >= 0; --y) {
    for (int x = 0; x < int(grid.rows[y].size()); ++x) {
      if (!grid.at(x, y)) continue;
      // An entrance has no cell to its left or above it; an exit has no cell to its right or below
      // it.
      if (!grid.at(x - 1, y) && !grid.at(x, y + 1)) entrances.emplace_back(x, y);
      if (!grid.at(x + 1, y) && !grid.at(x, y - 1)) exits.emplace_back(x, y);
    }
  }
  ASSERT(!entrances.empty());
  ASSERT(!exits.empty());
  const Vector2i entrance = entrances[randInt(rng, 0u, unsigned(entrances.size() - 1))];
  const Vector2i exit = exits[randInt(rng, 0u, unsigned(exits.size() - 1))];

  // The way in, made backwards from the entrance out to the upper left.
  {
    Vector2i p = entrance;
    int32_t counter = 0;
    // Steps left or up in runs of 1 to 5 until the path gets past x = -9 or y = 19; orders fall
    // -1, -2, and so on, so the farthest cell lights first.
    while (p.x >= -9 && p.y <= 19) {
      const unsigned dir = randInt(rng, 0u, 1u);
      const unsigned run = randInt(rng, 1u, 5u);
      for (unsigned i = 0; i < run; ++i) {
        if (dir == 0) p.x -= 1;
        else p.y += 1;
        --counter;
        cells.push_back(BeamCell{false, p.x, p.y, counter});
      }
    }
  }
  // The letter, layer by layer of 4-connected distance from the entrance.
  std::set<std::pair<int, int>> visited{{entrance.x, entrance.y}};
  std::vector<Vector2i> layer{entrance};
  int32_t number = 0, exit_layer = 0, last = 0;
  while (!layer.empty()) {
    std::vector<Vector2i> next;
    for (const Vector2i& c : layer) {
      cells.push_back(BeamCell{true, c.x, c.y, number});
      if (c == exit) exit_layer = number;
      const Vector2i around[4] = {Vector2i(c.x - 1, c.y), Vector2i(c.x + 1, c.y),
                                  Vector2i(c.x, c.y - 1), Vector2i(c.x, c.y + 1)};
      for (const Vector2i& n : around) {
        if (grid.at(n.x, n.y) && visited.insert({n.x, n.y}).second) next.push_back(n);
      }
    }
    last = number;
    ++number;
    layer.swap(next);
  }
  // The way out, from the exit to the lower right.
  {
    Vector2i p = exit;
    // The way out counts on from the exit's layer, so it lights after the beam reaches the exit.
    int32_t counter = exit_layer;
    while (p.x <= 29 && p.y >= -19) {
      const unsigned dir = randInt(rng, 0u, 1u);
      const unsigned run = randInt(rng, 1u, 5u);
      for (unsigned i = 0; i < run; ++i) {
        if (dir == 0) p.x += 1;
        else p.y -= 1;
        ++counter;
        cells.push_back(BeamCell{false, p.x, p.y, counter});
      }
    }
  }
  // Shifting by last makes the farthest letter layer light exactly at start, when the sound plays;
  // with layers 0 to 4, the entrance gets order -4 and lights 0.14 s early.
  for (BeamCell& c : cells) c.order -= last;
}

// ---- Product intro ----

namespace {

// A uniform float in [lo, hi) from one 32-bit draw.
float uniform(MT19937& rng, float lo, float hi) {
  const uint32_t u = uint32_t(rng());
  return float(double(u) * (1.0 / 4294967296.0) * double(hi - lo) + double(lo));
}

}  // namespace

Letter::Letter(MT19937& rng, const std::vector<Vector2f>& tris, const std::vector<Vector2f>& loop,
               float start, Sound::SampleNode& sound, const Vector3f& color)
    : triangles(tris), outline(loop), start(start), sound(&sound), color(color) {
  ASSERT(triangles.size() % 3 == 0);
  ASSERT(!outline.empty());
  Vector2f lo = outline[0], hi = outline[0];
  for (const Vector2f& p : outline) {
    lo = min(lo, p);
    hi = max(hi, p);
  }
  // anchor is the centre of the outline's bounding box; the outline becomes relative to it, while
  // the triangles stay in mesh coordinates.
  anchor = (lo + hi) * 0.5f;
  for (Vector2f& p : outline) p -= anchor;
  // 100 rings, all at the anchor with width 0, until update runs.
  spine.assign(100, Vector3f(anchor.x, anchor.y, 0.0f));

  std::vector<Vector2f> pts(16);
  for (Vector2f& p : pts) {
    p.x = uniform(rng, 0, 1);
    p.y = uniform(rng, 0, 1);
  }
  // Five passes of averaging each point with its successor smooth the loop; point 0 is never
  // replaced.
  for (int pass = 0; pass < 5; ++pass) {
    const std::vector<Vector2f> before = pts;
    for (size_t i = 1; i < pts.size(); ++i)
      pts[i] = (before[i] + before[(i + 1) % before.size()]) * 0.5f;
  }
  Vector2f mean(0.0f, 0.0f), mn = pts[0], mx = pts[0];
  for (const Vector2f& p : pts) {
    mean += p;
    mn = min(mn, p);
    mx = max(mx, p);
  }
  mean /= float(pts.size());
  const float rx = mx.x - mn.x == 0.0f ? 1.0f : mx.x - mn.x;
  const float ry = mx.y - mn.y == 0.0f ? 1.0f : mx.y - mn.y;
  // Centred on the mean and scaled by the box extent, with a zero extent replaced by 1.
  for (Vector2f& p : pts) p = Vector2f((p.x - mean.x) / rx, (p.y - mean.y) / ry);
  pts.push_back(pts[0]);
  path = pts;
  for (float& p : phase) p = uniform(rng, 0, 1);
  const float scale[3] = {0.6f, 3.0f, 6.0f};
  for (int k = 0; k < 3; ++k) speed[k] = (uniform(rng, 0, 1) * 0.2f + 0.9f) * scale[k];
}

Vector2f sample_path(const std::vector<Vector2f>& path, float v) {
  // Wraps v into [0, 1); the second check catches a tiny negative v whose result rounds up to 1.
  float u = v - std::floor(v);
  if (u >= 1.0f) u = 0.0f;
  const int n = int(path.size());
  int i = int(float(n - 1) * u);
  if (i < 0) i = 0;
  // Clamping to n - 2 keeps i + 1 valid; with 17 points and u = 0.5, i = 8 and f = 0.
  if (i > n - 2) i = n - 2;
  const float f = float(n - 1) * u - float(i);
  return path[i] + (path[i + 1] - path[i]) * f;
}

Box2f Letter::extent() const {
  Box2f ring;
  for (const Vector2f& q : outline) ring.add(q);
  Box2f box;
  for (const Vector2f& t : triangles) box.add(t);
  if (ring.empty()) return box;
  // Each ring's box is the outline's box scaled by the ring width about the spine point; min and
  // max keep the corners ordered when the width is negative.
  for (const Vector3f& p : spine) {
    const float w = p.c[2];
    const Vector2f a(p.x + w * ring.min.x, p.y + w * ring.min.y);
    const Vector2f b(p.x + w * ring.max.x, p.y + w * ring.max.y);
    box.add(::min(a, b));
    box.add(::max(a, b));
  }
  return box;
}

void Letter::update() {
  if (spine.size() < 3) return;
  clock += 0.01f;
  spine[0] = Vector3f(anchor.x, anchor.y, 1.0f);
  const float s = clock - start;
  float angle;
  // The tail points left until start, then eases over 0.7 s until it points down-left at 5π/4.
  if (s < 0.0f) angle = float(M_PI);
  else if (s < 0.7f) angle = float(M_PI + (1 - std::cos(M_PI * s / 0.7f)) / 2 * M_PI / 4);
  else angle = float(5 * M_PI / 4);
  const float d = 4.0f / 100.0f;
  const Vector2f step(d * std::cos(angle), d * std::sin(angle));
  for (size_t j = 1; j < spine.size(); ++j) {
    // g runs from 0 to 1 along the tail; it sets how late each ring samples the loops, how far it
    // wanders and its width of 1 - g.
    const float g = float(j) / 99.0f;
    Vector2f smp[3];
    for (int k = 0; k < 3; ++k) smp[k] = sample_path(path, (clock - g + phase[k]) * speed[k]);
    const Vector2f prev(spine[j - 1].x, spine[j - 1].y);
    const Vector2f wander =
        smp[0] * g + smp[1] * (0.5f * std::pow(g, 1.5f)) + smp[2] * (0.25f * g * g);
    const Vector2f target = prev + step + wander * d;
    const Vector2f cur(spine[j].x, spine[j].y);
    // Each ring moves 90% of the way to its target per tick, so the tail lags behind and stays
    // smooth.
    const Vector2f moved = cur + (target - cur) * 0.9f;
    spine[j] = Vector3f(moved.x, moved.y, 1.0f - g);
  }
}

std::vector<LetterShape> letters_from_mesh(const Scene::Mesh& mesh) {
  using Key = uint32_t;
  auto key_of = [&](unsigned v) {
    const auto& c = mesh.verts[v].color;
    // The key packs all four colour bytes of the triangle's first vertex.
    return Key(c.c[0]) | Key(c.c[1]) << 8 | Key(c.c[2]) << 16 | Key(c.c[3]) << 24;
  };
  std::vector<std::vector<size_t>> bins;  // triangle indices
  std::vector<Key> keys;
  for (size_t t = 0; t < mesh.triangles.size(); ++t) {
    const Key k = key_of(mesh.triangles[t].c[0]);
    size_t b = 0;
    while (b < bins.size() && keys[b] != k) ++b;
    if (b == bins.size()) {
      bins.emplace_back();
      keys.push_back(k);
    }
    bins[b].push_back(t);
  }
  if (bins.size() != 5)
    log_warning() << "Have " << bins.size() << " color bins instead of five." << std::endl;

  std::vector<LetterShape> out;
  // Picks the bin whose first vertex lies furthest left, so the letters are numbered left to
  // right; at most five are made.
  for (int letter = 0; letter < 5 && !bins.empty(); ++letter) {
    size_t best = 0;
    auto first_x = [&](size_t b) { return mesh.verts[mesh.triangles[bins[b][0]].c[0]].pos.x; };
    for (size_t b = 1; b < bins.size(); ++b)
      if (first_x(b) < first_x(best)) best = b;
    const std::vector<size_t> bin = bins[best];
    bins.erase(bins.begin() + long(best));

    LetterShape shape;
    shape.number = letter;
    std::set<std::pair<unsigned, unsigned>> edges;
    for (size_t t : bin) {
      const auto& tri = mesh.triangles[t];
      for (int e = 0; e < 3; ++e) {
        shape.triangles.push_back(mesh.verts[tri.c[e]].pos);
        const unsigned a = tri.c[e], b = tri.c[(e + 1) % 3];
        // An edge met in both directions is shared by two triangles and cancels, leaving the
        // boundary edges.
        if (!edges.erase({b, a})) edges.insert({a, b});
      }
    }
    if (edges.empty()) continue;  // this letter's number and sound go unused
    std::multimap<unsigned, unsigned> by_end;  // end -> start
    for (const auto& e : edges) by_end.emplace(e.second, e.first);
    // Walks backward from the first edge's end: each step finds the edge ending at cur and moves
    // to its start, so the outline runs against the triangles' winding.
    unsigned cur = edges.begin()->second;
    for (;;) {
      auto it = by_end.find(cur);
      if (it == by_end.end()) break;
      shape.outline.push_back(mesh.verts[cur].pos);
      cur = it->second;
      by_end.erase(it);
    }
    // Leftover edges belong to boundary the walk never reached, such as a second loop, and are
    // left out of the outline.
    if (!by_end.empty()) log_warning() << "We had some edges left over." << std::endl;
    const auto& c = mesh.verts[cur].color;
    shape.color = Vector3f(float(c.c[0]) * (1.0f / 255.0f), float(c.c[1]) * (1.0f / 255.0f),
                           float(c.c[2]) * (1.0f / 255.0f));
    out.push_back(shape);
  }
  return out;
}
