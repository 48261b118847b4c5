/*
 * Builds the cracked-rock layer: the guts keep RockParams, correct them on update and launch a
 * MakeRocks job on the compute pool with a copy of them. compute() bounds the outlines of all
 * packets, scatters split segments near them, and then bounds again so the split ends fit the
 * grid. Each packet then gets a fresh planar map on an integer grid, run through init_map,
 * add_splits, trim_map, make_inner_faces and color_faces, whose new vertices are moved by that
 * packet's transform and recorded as a range. Cancel is checked after every step, and any budget
 * overrun yields an empty layer.
 */
#include "styles/rock_style.h"

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"
#include "core/random.h"
#include "styles/style_params.h"
#include "util/Graphics/image/png.h"

// True when floor(100k/n) differs from floor(100(k+1)/n); for n=200 that holds at k=1 (0 then 1)
// but not at k=0 (0 then 0), so about one call in two reports. With n=0 it never reports.
bool percent_changes(uint32_t k, uint32_t n) {
  if (n == 0) return false;
  return (100u * k) / n != (100u * k + 100u) / n;
}

// [SECTION] Guts

RockStyleGuts::RockStyleGuts() : rock_params(std::make_unique<RockParams>()) {
  // Fills every field with its default from distribute, e.g. SplitStep 1.0 and MinSplits =
  // MaxSplits = 3.
  ParamDefaulter defaulter;
  rock_params->distribute(defaulter);
}

// The result tells the caller whether anything changed, counting the corrections below, and out
// always receives the corrected values.
bool RockStyleGuts::updated(const ParamList& in, ParamList& out) {
  ASSERT(rock_params);
  ParamLoader loader(in);
  rock_params->distribute(loader);
  bool result = loader.changed;
  // The number of grid sites grows as area divided by SplitStep squared, so the step is kept at
  // 0.1 or more.
  if (rock_params->SplitStep < 0.1) {
    rock_params->SplitStep = 0.1;
    result = true;
  }
  // randInt needs an ordered range; the swap is written back to out through the saver.
  if (rock_params->MinSplits > rock_params->MaxSplits) {
    std::swap(rock_params->MinSplits, rock_params->MaxSplits);
    result = true;
  }
  ParamSaver saver(out);
  rock_params->distribute(saver);
  return result;
}

std::shared_ptr<StyleGutsCompute> RockStyleGuts::launch(char collide,
                                                        const std::vector<PathsPacket>& packets) {
  // The job owns copies of the parameters and packets, so later edits to the guts do not reach a
  // running computation.
  auto job = std::make_shared<MakeRocks>(*rock_params, collide, packets);
  enqueue_compute(job);
  return job;
}

// [SECTION] Computation

MakeRocks::MakeRocks(const RockParams& params, char collide, const std::vector<PathsPacket>& packets)
    : StyleGutsCompute(collide), RockParams(params), packets(packets) {}

// Grid units are scale world units around center; e.g. center (10,0), scale 0.5 and p (11,1) give
// (2,2) before rounding.
Point MakeRocks::to_grid(const Vector2d& p) const {
  const double r = 1.0 / scale;
  return PlanarMap::round_to_point(Vector2d((p.x - center.x) * r, (p.y - center.y) * r));
}

// Inverse of to_grid, exact only up to that rounding.
Vector2d MakeRocks::to_world(const Point& p) const {
  return Vector2d(double(int64_t(p.x)) * scale + center.x, scale * double(int64_t(p.y)) + center.y);
}

std::unique_ptr<StyleLayer> MakeRocks::compute() {
  // A layer too costly to make is left empty.
  const auto empty_layer = [this] {
    auto empty = std::make_unique<StyleLayer>();
    empty->disrupt = disrupt();
    return empty;
  };
  // The first bounds cover the outlines alone, because splits is still empty here; they set the
  // site grid for make_splits.
  make_bounds();
  if (cancel) return nullptr;
  paths.clear();
  for (const PathsPacket& packet : packets)
    for (const auto& path : packet.paths) paths.push_back(path);
  // The splits come from every packet's outlines and are added to every packet's map below.
  make_splits();
  paths.clear();
  if (cancel) return nullptr;
  if (too_costly) return empty_layer();
  // Rebounding over the outlines and the split ends keeps every split end inside the grid that
  // to_grid maps onto.
  make_bounds();
  if (cancel) return nullptr;

  auto layer = std::make_unique<StyleLayer>();
  layer->disrupt = disrupt();
  // All outline points and split ends in one spot: no grid to map them onto.
  if (!(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(center.x) || !std::isfinite(center.y))
    return layer;

  for (const PathsPacket& packet : packets) {
    paths = packet.paths;
    const size_t start = verts.size();
    // Each packet starts from an empty map, so no cells carry over between packets.
    pm = PlanarMap(0, 0x42424241);
    for (void (MakeRocks::*step)() : {&MakeRocks::init_map, &MakeRocks::add_splits, &MakeRocks::trim_map,
                                      &MakeRocks::make_inner_faces, &MakeRocks::color_faces}) {
      (this->*step)();
      if (cancel) return nullptr;
      // A map step that stopped past its lookup or triangulation budget makes the whole layer
      // empty, not just this packet.
      if ((pm.failed && pm.work > pm.work_limit) || (pm.tri_stopped && pm.tri_work > pm.tri_work_limit)) {
        too_costly = true;
        return empty_layer();
      }
    }
    const auto& m = packet.transform.m;
    // Only the vertices this packet added, from start on, get its 2x3 affine transform.
    for (size_t i = start; i < verts.size(); ++i) {
      const double x = verts[i].x, y = verts[i].y;
      verts[i] = Vector2f(float((x * m[0][0] + y * m[0][1]) + m[0][2]), float((x * m[1][0] + y * m[1][1]) + m[1][2]));
    }
    if (verts.size() > start)
      layer->ranges.push_back({uint32_t(start), uint32_t(verts.size() - start), packet.dynamic_idx});
  }
  // Drops the last packet's map so the finished job no longer holds it.
  pm = PlanarMap(0, 0x42424241);
  layer->verts = std::move(verts);
  layer->colors = std::move(colors);
  return layer;
}

// With no points at all, bounds keep their previous value (the unit box at first). scale makes the
// longer side span MaxDiam grid units.
void MakeRocks::make_bounds() {
  set_progress("bound", 0.0f, &cancel);
  if (cancel) return;
  bool first = true;
  auto take = [&](const Vector2d& p) {
    if (first) {
      bounds.min = bounds.max = p;
      first = false;
    } else {
      bounds.min = ::min(bounds.min, p);
      bounds.max = ::max(bounds.max, p);
    }
  };
  const uint32_t np = uint32_t(packets.size());
  for (uint32_t k = 0; k < np; ++k) {
    for (const auto& path : packets[k].paths)
      for (const Vector2d& p : path) take(p);
    if (percent_changes(k, np)) {
      set_progress("bound-p", float(k) / float(np), &cancel);
      if (cancel) break;
    }
  }
  const uint32_t ns = uint32_t(splits.size());
  for (uint32_t k = 0; k < ns && !cancel; ++k) {
    take(splits[k].first);
    take(splits[k].second);
    if (percent_changes(k, ns)) {
      set_progress("bound-s", float(k) / float(ns), &cancel);
      if (cancel) break;
    }
  }
  const Vector2d size = bounds.size();
  if (size.x > size.y) {
    ASSERT(size.x > 0.0);
    scale = size.x / double(MaxDiam);
  } else {
    scale = size.y / double(MaxDiam);
  }
  center = Vector2d((bounds.min.x + bounds.max.x) * 0.5, (bounds.min.y + bounds.max.y) * 0.5);
}

// Each path is closed by starting from its last point; zero-length segments are skipped, and with
// no segments the result is infinity. E.g. segment (2,0)-(0,0) and p (1,1): t = 2/4 = 0.5, nearest
// point (1,0), distance 1.
double MakeRocks::path_distance(const Vector2d& p) const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& path : paths) {
    if (path.empty()) continue;
    Vector2d prev = path.back();
    for (const Vector2d& cur : path) {
      if (prev.x != cur.x || prev.y != cur.y) {
        const Vector2d d(prev.x - cur.x, prev.y - cur.y);
        const Vector2d pc(p.x - cur.x, p.y - cur.y);
        double t = (pc.x * d.x + pc.y * d.y) / (d.x * d.x + d.y * d.y);
        if (t < 0.0) t = 0.0;
        if (t > 1.0) t = 1.0;
        const Vector2d c(d.x * t + cur.x, t * d.y + cur.y);
        const double q = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
        if (q < best) best = q;
      }
      prev = cur;
    }
  }
  return std::sqrt(best);
}

// Sites far beyond any sensible level (a padding of thousands of steps)
// would keep a regeneration busy for hours: such a grid places no splits.
// Likewise a split count typed far too large stops adding splits at a cap
// instead of exhausting memory.
constexpr double MaxSplitSites = 1e7;
constexpr size_t MaxSplitSegments = 4000000;

// One site per SplitStep cell, each jittered by its own random offset inside the cell. A site is
// used only within reach of the outlines, which with the defaults is 2*(1*1.5+2) = 7. The order of
// rng draws fixes the result for a given SplitSeed.
void MakeRocks::make_splits() {
  set_progress("split", 0.0f, &cancel);
  if (cancel) return;
  MT19937 rng(SplitSeed);
  auto u = [](uint32_t v) { return double(v) / 4294967295.0; };
  const double x_end = bounds.max.x + Padding;
  const double y_end = bounds.max.y + Padding;
  // E.g. a 10 by 10 box, no padding and step 1 give 11*11 = 121 sites. The negated test below also
  // rejects a NaN count.
  const double sites = ((x_end - (bounds.min.x - Padding)) / SplitStep + 1.0) *
                       ((y_end - (bounds.min.y - Padding)) / SplitStep + 1.0);
  if (!(sites <= MaxSplitSites)) {
    log_warning() << "Rock split grid of " << sites << " sites is too large; no splits placed." << std::endl;
    return;
  }
  const double reach = (SplitStep * SplitLengthFactor + MaxDis) * 2.0;
  // Each site measures its distance to every outline corner: work that
  // grows with the area times the corners, counted against the map's limit.
  uint64_t corners = 0;
  for (const auto& path : paths) corners += path.size();
  uint64_t work = 0;
  for (double x = bounds.min.x - Padding; x < x_end; x += SplitStep) {
    for (double y = bounds.min.y - Padding; y < y_end; y += SplitStep) {
      const uint32_t a = rng();
      const uint32_t b = rng();
      const Vector2d s(u(b) * SplitStep + x, u(a) * SplitStep + y);
      work += corners + 1;
      if (work > map_work_limit) {
        log_error() << "Rock splits exceed the work limit; the layer is left empty." << std::endl;
        too_costly = true;
        splits.clear();
        return;
      }
      if (path_distance(s) > reach) continue;
      const uint32_t count = randInt(rng, MinSplits, MaxSplits);
      const double base = u(rng()) * 6.283185307179586;
      // The check comes before the site's splits are added, so a site is never half placed and
      // placing stops there.
      if (splits.size() + count > MaxSplitSegments) {
        log_warning() << "Rock splits exceed " << MaxSplitSegments << "; no more are placed." << std::endl;
        return;
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t r = rng();
        // The count splits are spread over 1.5π, each slot jittered by u-0.4 of its width; with
        // count 3, split i lies between (i-0.4)/3 and (i+0.6)/3 of that arc past base.
        const double angle = ((u(r) + double(i) - 0.4) / double(count)) * 1.5 * 3.141592653589793 + base;
        const double c = std::cos(angle), sn = std::sin(angle);
        // Every split is SplitLengthFactor*SplitStep long.
        const Vector2d to((SplitLengthFactor * c) * SplitStep + s.x, SplitStep * (SplitLengthFactor * sn) + s.y);
        splits.emplace_back(s, to);
      }
    }
    set_progress("split", float((x - bounds.min.x) / (bounds.max.x - bounds.min.x)), &cancel);
    if (cancel) return;
  }
}

// [SECTION] Cells

void MakeRocks::init_map() {
  set_progress("pm", 0.0f, &cancel);
  if (cancel) return;
  pm.work_limit = map_work_limit;
  pm.tri_work_limit = tri_work_limit;
  pm.stop = [this] {
    set_progress("pm-work", 0.0f, &cancel);
    return cancel;
  };
  std::vector<std::vector<Point>> grid;
  for (const auto& path : paths) {
    std::vector<Point> g;
    for (const Vector2d& p : path) g.push_back(to_grid(p));
    if (!g.empty() && !(g.back() == g.front())) g.push_back(g.front());
    grid.push_back(std::move(g));
  }
  const size_t n = grid.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j + 1 < grid[i].size(); ++j) pm.add_edge(grid[i][j], grid[i][j + 1], 1);
    set_progress("init", float(i) / float(n), &cancel);
    if (cancel) return;
  }
}

void MakeRocks::add_splits() {
  set_progress("add splits", 0.0f, &cancel);
  if (cancel) return;
  const uint32_t n = uint32_t(splits.size());
  for (uint32_t k = 0; k < n; ++k) {
    const Point from = to_grid(splits[k].first);
    const Point to = to_grid(splits[k].second);
    pm.add_edge(from, to, 0);
    if (pm.failed) return;
    if (percent_changes(k, n)) {
      set_progress("add splits", float(k) / float(n), &cancel);
      if (cancel) return;
    }
  }
}

// Repeatedly drops points with fewer than two outgoing edges, together with every edge touching
// them, and renumbers the rest. Removing a dangling split end can leave its neighbour dangling,
// which the next pass catches. The loop ends when a pass drops no point or erases no edge.
void MakeRocks::trim_map() {
  set_progress("trim", 1.0f, &cancel);
  if (cancel) return;
  pm.compute_outs();
  for (;;) {
    const unsigned none = ~0u;
    std::vector<unsigned> renumber(pm.points.size(), none);
    std::vector<Point> kept;
    bool dropped = false;
    for (size_t i = 0; i < pm.points.size(); ++i) {
      if (pm.outs[i].size() < 2) {
        dropped = true;
        continue;
      }
      renumber[i] = unsigned(kept.size());
      kept.push_back(pm.points[i]);
    }
    if (!dropped) return;
    pm.points = std::move(kept);
    std::vector<PMEdge> edges;
    bool erased = false;
    for (const PMEdge& e : pm.edges) {
      const unsigned a = renumber[e.c[0]], b = renumber[e.c[1]];
      if (a == none || b == none) {
        erased = true;
        continue;
      }
      edges.emplace_back(a, b, e.count);
    }
    pm.edges = std::move(edges);
    pm.compute_outs();
    if (!erased) return;
  }
}

// When any face count is negative, the faces holding the lowest count get 0 and all others 1;
// otherwise the counts are left as computed.
void MakeRocks::make_inner_faces() {
  set_progress("faces", 0.0f, &cancel);
  if (cancel) return;
  pm.compute_outs();
  while (pm.peel_loop()) {
  }
  pm.do_face_counts();
  ASSERT(pm.face_loops.size() == pm.face_counts.size());
  int m = 0;
  for (int c : pm.face_counts) m = std::min(m, c);
  if (m < 0)
    for (int& c : pm.face_counts) c = c != m ? 1 : 0;
  const uint32_t n = uint32_t(pm.face_counts.size());
  // k counts the faces triangulated so far, measured against the number of face counts.
  while (pm.triangulate_face()) {
    const uint32_t k = uint32_t(pm.face_tris.size());
    if (percent_changes(k, n)) {
      set_progress("faces", float(k) / float(n), &cancel);
      if (cancel) break;
    }
  }
  pm.retriangulate();
}

// A missing or empty texture is replaced by a 16 by 16 single-colour image, so the sampling below
// always has data. The fixed seed makes the column picks repeat between runs.
void MakeRocks::color_faces() {
  set_progress("color", 0.0f, &cancel);
  if (cancel) return;
  unsigned w = 0, h = 0;
  std::vector<uint32_t> tex_data;
  bool ok = false;
  {
    std::unique_ptr<std::istream> in = GameData::read(GamePath(P_GAME, "e_textures", Texture + ".png"));
    if (in) ok = load_png(*in, w, h, tex_data, true);
  }
  if (!ok || w == 0 || h == 0) {
    w = h = 16;
    tex_data.assign(256, 0xff00ff88u);
    log_warning() << "Failed to load texture '" << Texture << "'" << std::endl;
  }
  ASSERT(size_t(w) * h == tex_data.size());
  ASSERT(!tex_data.empty());

  MT19937 rng(0xbadbad11u);
  auto cmp = [](const Vector2d& a, const Vector2d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
  const uint32_t faces = uint32_t(pm.face_tris.size());
  for (uint32_t f = 0; f < faces; ++f) {
    // Each face measures its distance to every outline segment.
    if (percent_changes(f, faces)) {
      set_progress("color", float(f) / float(faces), &cancel);
      if (cancel) return;
    }
    // The face's vertices are pushed before its colour is known; colors lags verts only by this
    // face until the resize below.
    const std::vector<Vector3ui>& tris = pm.face_tris[f];
    std::set<Vector2d, decltype(cmp)> unique(cmp);
    for (const Vector3ui& t : tris) {
      for (int c = 0; c < 3; ++c) {
        const Vector2d p = to_world(pm.points[t.c[c]]);
        unique.insert(p);
        verts.push_back(Vector2f(float(p.x), float(p.y)));
      }
    }
    if (unique.empty()) continue;
    double sum = 0.0;
    // Corners shared by several triangles are counted once in the average.
    for (const Vector2d& v : unique) sum = path_distance(v) + sum;
    const double avg = sum / double(unique.size());
    const double mm = MaxDis < avg ? MaxDis : avg;
    // E.g. MaxDis 2 and an average distance of 0.5 give near 0.75, so with h = 64 the row is 48. A
    // face at MaxDis or farther gets near 0 and its vertices are taken back off.
    float near = float(1.0 - mm / MaxDis);
    if (near < 0.0f || near == 0.0f) {
      verts.resize(colors.size());
      continue;
    }
    if (near > 1.0f) near = 1.0f;
    const uint32_t r = rng();
    const float col_f = (float(r) * 0x1p-32f) * float(w);
    const float row_f = float(h) * near;
    auto to_index = [](float f, unsigned size) -> unsigned {
      if (!(f >= 1.0f)) return 0;  // negative, below one, or not a number
      if (f >= float(size)) return size - 1;
      return std::min(unsigned(f), size - 1);
    };
    const unsigned column = to_index(col_f, w);
    const unsigned row = to_index(row_f, h);
    const uint32_t texel = tex_data[column + size_t(w) * row];
    Vector4ub color;
    // The lowest byte of the texel goes to c[0], the next to c[1], and so on.
    for (int i = 0; i < 4; ++i) color.c[i] = uint8_t(texel >> (8 * i));
    // Every vertex of the face gets the same colour, which keeps colors and verts the same length.
    colors.resize(verts.size(), color);
  }
  ASSERT(colors.size() == verts.size());
}
