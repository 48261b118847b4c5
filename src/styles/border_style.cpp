/*
 * Builds the border layer for a selection of outlines. The guts clamp and save the style's
 * settings, then hand a copy of them, the selection's box and the outline packets to a MakeBorder
 * job. The job first finds common bounds and a grid scale. For each packet it then resolves the
 * outlines into the solid region on an exact planar map, strokes that region's boundary into inner
 * and outer rim outlines, and runs four planar-map passes that pick and triangulate the inner rim,
 * outer rim, fill and background faces. Triangles go back to world units through the packet's
 * transform, with one packed colour per vertex, and cancellation and work limits are checked
 * between every stage.
 */
#include "styles/border_style.h"

#include <cmath>
#include <limits>

#include "core/assert.h"
#include "geometry/planar_map.h"
#include "geometry/svg.h"
#include "geometry/svg_mesh.h"
#include "styles/rock_style.h"
#include "styles/style_params.h"

namespace {

// Winding weights of the three kinds of loop in one planar map.
constexpr int Factor = 1024;

// Uses style_text::same, the same colour test the parameter code uses, so the flat-box test in
// compute agrees with it.
bool same_color(const Vector4f& a, const Vector4f& b) { return style_text::same(a, b); }

// Rebuilds the map's derived structure in a fixed order: compact, compute_outs, peel loops until
// peel_loop returns false, then count windings per face. Callers may read face_counts and
// face_loops only after this.
void resolve(PlanarMap& pm) {
  pm.compact();
  pm.compute_outs();
  while (pm.peel_loop()) {
  }
  pm.do_face_counts();
}

// Drops every derived face structure so that the next resolve starts again from the edges alone.
// It is used after face counts have been written onto edges.
void clear_faces(PlanarMap& pm) {
  pm.outs.clear();
  pm.loops.clear();
  pm.loop_faces.clear();
  pm.face_loops.clear();
  pm.face_counts.clear();
}

}  // namespace

// Finds the leftmost vertex (lowest among equal x) over every path of three or more points and
// judges the winding by the turn there: a cross product of zero or less counts as
// counter-clockwise. For the square (0,0),(1,0),(1,1),(0,1) the vertex is (0,0), with a=(0,1) and
// b=(1,0), so the cross product is -1 and the result is true. With no path long enough the result
// stays true.
bool is_ccw(const std::vector<std::vector<Vector2d>>& paths) {
  Vector2d best(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  bool result = true;
  for (const auto& path : paths) {
    const size_t n = path.size();
    if (n < 3) continue;
    for (size_t step = 0; step < n; ++step) {
      // The comparisons are strict, so among equal extreme points the first one visited is kept; a
      // last vertex equal to a later extreme point wins over it.
      const size_t i = (step + n - 1) % n;  // last, first, second, ...
      const Vector2d& v = path[i];
      if (v.x < best.x || (v.x == best.x && v.y < best.y)) {
        best = v;
        const Vector2d a = path[(i + n - 1) % n] - v;
        const Vector2d b = path[(i + 1) % n] - v;
        result = a.x * b.y - a.y * b.x <= 0.0;
      }
    }
  }
  return result;
}

// [SECTION] Guts

BorderStyleGuts::BorderStyleGuts() : params(std::make_unique<BorderParams>()) {
  // Fills every field with the defaults listed in BorderParams::distribute.
  ParamDefaulter defaulter;
  params->distribute(defaulter);
}

// Loads the incoming values and clamps negative radii to zero before saving, so out always holds
// the clamped values. A clamp alone also reports a change.
bool BorderStyleGuts::updated(const ParamList& in, ParamList& out) {
  ASSERT(params);
  ParamLoader loader(in);
  params->distribute(loader);
  bool result = loader.changed;
  if (params->InnerRadius < 0.0) {
    params->InnerRadius = 0.0;
    if (params->OuterRadius < 0.0) params->OuterRadius = 0.0;
    result = true;
  } else if (params->OuterRadius < 0.0) {
    params->OuterRadius = 0.0;
    result = true;
  }
  ParamSaver saver(out);
  params->distribute(saver);
  return result;
}

// Borders need the selection's border box, which only the other overload receives. Reaching this
// one trips the assertion and starts nothing.
std::shared_ptr<StyleGutsCompute> BorderStyleGuts::launch(char, const std::vector<PathsPacket>&) {
  ASSERT(0);
  return nullptr;
}

std::shared_ptr<StyleGutsCompute> BorderStyleGuts::launch(const PathSelection& selection,
                                                          const std::vector<PathsPacket>& packets) {
  // The job copies the current parameters and packets, so later edits to params do not reach a job
  // that is already running.
  auto job = std::make_shared<MakeBorder>(selection.collide, *params, selection.border, packets);
  enqueue_compute(job);
  return job;
}

// [SECTION] Computation

MakeBorder::MakeBorder(char collide, const BorderParams& params, const Box2d& box,
                       const std::vector<PathsPacket>& packets)
    : StyleGutsCompute(collide), BorderParams(params), box(box), packets(packets) {}

// Exchanges each inside setting with its outside partner. compute applies it around a packet whose
// outlines run clockwise, so the later stages can treat outlines as counter-clockwise, and applies
// it again afterwards to restore the settings.
void MakeBorder::swap_sides() {
  std::swap(InnerColor, OuterColor);
  std::swap(FillColor, BackgroundColor);
  std::swap(InnerRadius, OuterRadius);
}

std::unique_ptr<StyleLayer> MakeBorder::compute() {
  const Vector2d corner00 = box.min, corner11 = box.max;
  const Vector2d corner10(box.max.x, box.min.y), corner01(box.min.x, box.max.y);
  // When each rim has zero width or the fill's colour, and the fill matches the background, only
  // one colour can show. The packets are then replaced by the single box rectangle and no outline
  // is processed.
  if ((InnerRadius == 0.0 || same_color(InnerColor, FillColor)) &&
      (OuterRadius == 0.0 || same_color(OuterColor, FillColor)) && same_color(FillColor, BackgroundColor)) {
    PathsPacket flat;
    flat.paths = {{corner00, corner10, corner11, corner01}};
    packets = {flat};
  } else {
    // Each packet whose dynamic_idx is all ones gets the border box as an extra loop, wound
    // against its outlines. This closes off the open side for the background pass.
    for (PathsPacket& packet : packets) {
      if (packet.dynamic_idx != 0xFFFFFFFFu) continue;
      if (is_ccw(packet.paths)) {
        // The order 00, 01, 11, 10 runs clockwise with y pointing up, which is opposite to a
        // counter-clockwise set.
        packet.paths.push_back({corner00, corner01, corner11, corner10});
      } else {
        packet.paths.push_back({corner00, corner10, corner11, corner01});
      }
    }
  }
  make_bounds();
  if (cancel) return nullptr;

  auto layer = std::make_unique<StyleLayer>();
  // No extent at all (one point, no rims): nothing can be drawn.
  const bool usable = scale > 0.0 && std::isfinite(scale) && std::isfinite(center.x) && std::isfinite(center.y);
  for (const PathsPacket& packet : packets) {
    // With no usable scale, the loop ends at once and the layer comes back with no vertices.
    if (!usable) break;
    paths = packet.paths;
    const bool flip = !is_ccw(paths);
    if (flip) swap_sides();
    // Marks where this packet's vertices begin, so that the transform and the range cover only
    // them.
    const size_t start = verts.size();
    make_real_paths();
    if (!cancel && !too_costly) make_outsets();
    if (!cancel && !too_costly) fill_inner_outer();
    if (cancel) return nullptr;
    // A too costly packet discards everything built so far, including earlier packets; only the
    // disrupt value is returned.
    if (too_costly) {
      auto empty = std::make_unique<StyleLayer>();
      empty->disrupt = disrupt();
      return empty;
    }
    const auto& m = packet.transform.m;
    // Applies the packet's 2x3 affine transform to the new vertices only: x' = m00 x + m01 y +
    // m02, and y' likewise with the second row.
    for (size_t i = start; i < verts.size(); ++i) {
      const double x = verts[i].x, y = verts[i].y;
      verts[i] = Vector2f(float(m[0][0] * x + m[0][1] * y + m[0][2]), float(m[1][0] * x + m[1][1] * y + m[1][2]));
    }
    // Each packet that produced triangles gets one range tagged with its dynamic_idx; a packet
    // with no triangles adds no range.
    if (verts.size() > start)
      layer->ranges.push_back({uint32_t(start), uint32_t(verts.size() - start), packet.dynamic_idx});
    if (flip) swap_sides();
  }
  layer->verts = std::move(verts);
  layer->colors = std::move(colors);
  // Texture coordinates are the transformed positions times FillScale. For example, FillScale 0.06
  // gives one texture repeat per about 16.7 world units.
  if (!FillTexture.empty()) {
    const float s = float(FillScale);
    for (const Vector2f& v : layer->verts) layer->texcoords.push_back(Vector2f(v.x * s, v.y * s));
    layer->texture_file = FillTexture;
  }
  layer->disrupt = disrupt();
  if (!PaperTexture.empty() && !FillTexture.empty()) {
    layer->mode = 4;
    layer->paper_texture_file = PaperTexture;
  }
  return layer;
}

// Takes the box around every point of every packet and widens it on each side by twice the sum of
// the radii. scale is then set so that the longer side spans MaxDiam grid units. Points from (0,0)
// to (10,4) with radii 0.1 and 0 widen to (-0.2,-0.2)-(10.2,4.2), a size of 10.4 by 4.4, so scale
// = 10.4 / MaxDiam. With no points at all, the preset unit box is used.
void MakeBorder::make_bounds() {
  set_progress("bound", 0.0f, &cancel);
  if (cancel) return;
  bool first = true;
  const uint32_t n = uint32_t(packets.size());
  for (uint32_t k = 0; k < n; ++k) {
    for (const auto& path : packets[k].paths) {
      for (const Vector2d& p : path) {
        if (first) {
          bounds.min = bounds.max = p;
          first = false;
        } else {
          bounds.min = ::min(bounds.min, p);
          bounds.max = ::max(bounds.max, p);
        }
      }
    }
    // Progress is reported only when the whole-number percentage changes.
    if (percent_changes(k, n)) {
      set_progress("bound", float(k) / float(n), &cancel);
      if (cancel) break;
    }
  }
  const double widen = 2.0 * (InnerRadius + OuterRadius);
  bounds.min = bounds.min - Vector2d(widen, widen);
  bounds.max = bounds.max + Vector2d(widen, widen);
  const Vector2d size = bounds.size();
  // When both extents are zero the y branch runs, giving scale 0, which compute rejects as
  // unusable.
  if (size.x > size.y) {
    ASSERT(size.x > 0.0);
    scale = size.x / double(MaxDiam);
  } else {
    scale = size.y / double(MaxDiam);
  }
  center = bounds.center();
}

void MakeBorder::bound(PlanarMap& pm) {
  pm.work_limit = map_work_limit;
  pm.tri_work_limit = tri_work_limit;
  // The callback reports progress and returns the cancel flag, so a long insertion or
  // triangulation inside the map can stop early.
  pm.stop = [this] {
    set_progress("pm-work", 0.0f, &cancel);
    return cancel;
  };
}

bool MakeBorder::over_limits(const PlanarMap& pm) {
  // too_costly is set only when the map both stopped and its counter passed the limit; a stop
  // caused by cancel alone leaves it unset.
  if ((pm.failed && pm.work > pm.work_limit) || (pm.tri_stopped && pm.tri_work > pm.tri_work_limit))
    too_costly = true;
  return too_costly || cancel;
}

// Turns the raw outlines into the solid region as closed grid loops. Points are shifted by center,
// divided by scale, rounded to grid points and inserted with weight 1. After resolving, the counts
// are turned into fills, written onto edges and the map is rebuilt. The loops of each face whose
// count is then 1 are read back into real_paths.
void MakeBorder::make_real_paths() {
  real_paths.clear();
  set_progress("pm1", 0.0f, &cancel);
  if (cancel) return;
  PlanarMap pm(1, 0x42424241);
  bound(pm);
  const double r = 1.0 / scale;
  std::vector<std::vector<Point>> grid;
  for (const auto& path : paths) {
    std::vector<Point> g;
    for (const Vector2d& p : path)
      g.push_back(PlanarMap::round_to_point(Vector2d((p.x - center.x) * r, (p.y - center.y) * r)));
    // Closes each path by repeating its first point unless it already ends there.
    if (!g.empty() && !(g.back() == g.front())) g.push_back(g.front());
    grid.push_back(std::move(g));
  }
  const size_t n = grid.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j + 1 < grid[i].size(); ++j) {
      pm.add_edge(grid[i][j], grid[i][j + 1], 1);
      // Progress is reported every 256 edges and after each path, so cancel is checked at least
      // that often.
      if (j % 256 == 255) {
        set_progress("pm1-init", float(i) / float(n), &cancel);
        if (cancel) return;
      }
    }
    set_progress("pm1-init", float(i) / float(n), &cancel);
    if (cancel) return;
  }
  if (over_limits(pm)) return;
  set_progress("pm1-fills", 0.0f, &cancel);
  if (cancel) return;
  resolve(pm);
  if (over_limits(pm)) return;
  set_progress("pm1-fills", 0.5f, &cancel);
  if (cancel) return;
  pm.counts_to_fills();
  pm.face_counts_to_edges();
  clear_faces(pm);
  resolve(pm);
  if (over_limits(pm)) return;
  set_progress("pm1-readback", 0.0f, &cancel);
  if (cancel) return;
  ASSERT(pm.face_loops.size() == pm.face_counts.size());
  for (size_t f = 0; f < pm.face_counts.size(); ++f) {
    // Only faces whose count is exactly 1 contribute loops.
    if (pm.face_counts[f] != 1) continue;
    for (unsigned l : pm.face_loops[f]) {
      ASSERT(l < pm.loops.size());
      const auto& loop = pm.loops[l];
      if (loop.empty()) continue;
      std::vector<Vector2d> path;
      for (unsigned i : loop) {
        ASSERT(i < pm.points.size());
        path.push_back(Vector2d(double(int64_t(pm.points[i].x)), double(int64_t(pm.points[i].y))));
      }
      // Read-back loops are closed again, as stroke_paths and the later passes receive them.
      path.push_back(path.front());
      real_paths.push_back(std::move(path));
    }
  }
}

// Strokes the region's boundary with round joins and butt caps at each radius converted to grid
// units (radius / scale). A zero radius leaves its outset list empty, and fill_inner_outer then
// skips that rim's pass.
void MakeBorder::make_outsets() {
  inner_outsets.clear();
  outer_outsets.clear();
  set_progress("pm2", 0.0f, &cancel);
  if (cancel) return;
  if (InnerRadius != 0.0)
    SVG::stroke_paths(SVG::JoinRound, SVG::CapButt, real_paths, inner_outsets, InnerRadius / scale, 4.0);
  if (OuterRadius != 0.0)
    SVG::stroke_paths(SVG::JoinRound, SVG::CapButt, real_paths, outer_outsets, OuterRadius / scale, 4.0);
  set_progress("pm3", 0.0f, &cancel);
}

// Runs one planar map per colour: pass 0 is the inner rim, 1 the outer rim, 2 the fill and 3 the
// background. Every pass inserts the region with weight 1, the inner outsets with Factor and the
// outer outsets with Factor squared, so one face count carries all three windings. The pass then
// keeps the faces its rule picks, triangulates them and appends the triangles in world units with
// that pass's colour.
void MakeBorder::fill_inner_outer() {
  for (int pass = 0; pass < 4; ++pass) {
    set_progress("pm-edge", 0.0f, &cancel);
    if (cancel) return;
    // A rim with no outsets, or a fill or background with zero alpha, has nothing to draw and
    // skips building its map.
    if (pass == 0 && inner_outsets.empty()) continue;
    if (pass == 1 && outer_outsets.empty()) continue;
    if (pass == 2 && FillColor.c[3] == 0.0f) continue;
    if (pass == 3 && BackgroundColor.c[3] == 0.0f) continue;

    PlanarMap pm(1, 0x42424241);
    bound(pm);
    std::vector<std::vector<std::pair<Point, int>>> lists;
    auto add_lists = [&lists](const std::vector<std::vector<Vector2d>>& loops, int count) {
      for (const auto& loop : loops) {
        std::vector<std::pair<Point, int>> list;
        for (const Vector2d& p : loop) list.emplace_back(PlanarMap::round_to_point(p), count);
        // Closes each list by repeating its first point with the same weight.
        if (!list.empty() && !(list.back().first == list.front().first && list.back().second == list.front().second))
          list.push_back(list.front());
        lists.push_back(std::move(list));
      }
    };
    add_lists(real_paths, 1);
    add_lists(inner_outsets, Factor);
    add_lists(outer_outsets, Factor * Factor);
    const size_t m = lists.size();
    for (size_t j = 0; j < m; ++j) {
      const auto& list = lists[j];
      for (size_t i = 0; i + 1 < list.size(); ++i) {
        // Every list carries a single weight, so each edge adds exactly one loop's winding.
        ASSERT(list[i].second == list[i + 1].second);
        pm.add_edge(list[i].first, list[i + 1].first, list[i].second);
        if (i % 256 == 255) {
          set_progress("pm-edge", float(j) / float(m), &cancel);
          if (cancel) return;
        }
      }
      set_progress("pm-edge", float(j) / float(m), &cancel);
      if (cancel) return;
    }
    if (over_limits(pm)) return;
    set_progress("pm-edge-fill", 0.0f, &cancel);
    if (cancel) return;
    resolve(pm);
    if (over_limits(pm)) return;
    set_progress("pm-edge-fill", 0.5f, &cancel);
    if (cancel) return;
    for (size_t f = 0; f < pm.face_counts.size(); ++f) {
      int& c = pm.face_counts[f];
      // Face 0 is never filled, whatever its count.
      if (f == 0) {
        c = 0;
        continue;
      }
      // Splits the count back into its three windings. A face inside the region and one inner
      // outset has 1 + 1024 = 1025, which gives outer 0, inner 1 and path 1, and pass 0 fills it.
      // The split is unambiguous only while the region and inner windings stay below Factor in
      // size.
      const int outer_amt = c / (Factor * Factor);
      const int r = c - outer_amt * Factor * Factor;
      const int inner_amt = r / Factor;
      const int path_amt = r - inner_amt * Factor;
      ASSERT(outer_amt * Factor * Factor + inner_amt * Factor + path_amt == c);
      bool fill = false;
      // Pass 0 takes the region inside an inner outset, pass 1 takes outside the region inside an
      // outer outset, pass 2 takes the region outside the inner outsets, and pass 3 takes
      // everything outside both the region and the outer outsets.
      switch (pass) {
        case 0: fill = path_amt != 0 && inner_amt != 0; break;
        case 1: fill = path_amt == 0 && outer_amt != 0; break;
        case 2: fill = path_amt != 0 && inner_amt == 0; break;
        default: fill = path_amt == 0 && outer_amt == 0; break;
      }
      c = fill ? 1 : 0;
    }
    // The 0/1 choices go onto edges and the map is rebuilt, so triangulation sees only the chosen
    // faces' boundaries.
    pm.face_counts_to_edges();
    clear_faces(pm);
    resolve(pm);
    if (over_limits(pm)) return;
    set_progress("faces", 0.0f, &cancel);
    if (cancel) return;
    while (pm.triangulate_face()) {
      const uint32_t t = uint32_t(pm.face_tris.size());
      const uint32_t f = uint32_t(pm.face_counts.size());
      // The progress fraction is the number of triangulated faces over the number of faces.
      if (percent_changes(t, f)) {
        set_progress("faces", float(t) / float(f), &cancel);
        if (cancel) break;
      }
    }
    pm.retriangulate();
    if (over_limits(pm)) return;
    set_progress("pm-readback", 0.0f, &cancel);
    if (cancel) return;
    for (const auto& tris : pm.face_tris) {
      for (const Vector3ui& t : tris) {
        for (int k = 0; k < 3; ++k) {
          const Point& g = pm.points[t.c[k]];
          // Reverses the grid mapping of make_real_paths: world = grid * scale + center.
          verts.push_back(Vector2f(float(double(int64_t(g.x)) * scale + center.x),
                                   float(double(int64_t(g.y)) * scale + center.y)));
        }
      }
    }
    const Vector4f& color = pass == 0 ? InnerColor : pass == 1 ? OuterColor : pass == 2 ? FillColor : BackgroundColor;
    const Vector4ub bytes = pack_color(color);
    // A visible colour extends colors with one entry per new vertex. A fully transparent one drops
    // this pass's vertices, so verts and colors always keep the same length.
    if (bytes.c[3] != 0) {
      colors.resize(verts.size(), bytes);
    } else {
      ASSERT(verts.size() >= colors.size());
      verts.resize(colors.size());
    }
  }
}
