// The world viewer's model: world files, layout and view.
#include "world/screens/world_viewer_model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/assert.h"
#include "core/config.h"
#include "core/log.h"
#include "core/world_state.h"

namespace {

Vector2d border_centre(const Zone& z) { return (z.border.min + z.border.max) * 0.5; }
double border_width(const Zone& z) { return z.border.max.x - z.border.min.x; }
// A quarter turn anticlockwise: (1, 0) becomes (0, 1).
Vector2d perp(const Vector2d& d) { return Vector2d(-d.y, d.x); }

}  // namespace

// The farthest static corner from the border centre, at least 1; repulsion uses it as the zone's
// size.
void LayoutZone::compute_radius() {
  ASSERT(zone);
  const Vector2d c = border_centre(*zone);
  radius = 1.0;
  for (const StaticGeom& s : zone->statics)
    for (const Vector2d& p : s.corners) radius = std::max(radius, length(p - c));
}

Vector2d LayoutZone::map_dir(const Vector2d& v) const {
  // A rotation taking (0, 1) to up, with x negated when mirror is -1; with up = (0, 1) and mirror
  // 1 it is the identity.
  return Vector2d(mirror * up.y * v.x + up.x * v.y, -mirror * up.x * v.x + up.y * v.y);
}

// Four stages by frame count, 0–29, 30–249, 250–349 and 350–399; from frame 400 every force is
// zero and the layout stops moving.
LayoutForces layout_forces(uint32_t steps) {
  if (steps < 30) return {0.0, 0.0, 0.0, 0.2};
  if (steps < 250) return {0.01, 0.01, 0.05, 0.01};
  if (steps < 350) return {0.001, 0.01, 0.2, 0.01};
  if (steps < 400) return {0.01, 0.4, 0.1, 0.1};
  return {0.0, 0.0, 0.0, 0.0};
}

void WorldViewerModel::list_world_files() {
  world_files.clear();
  // Two levels deep: each entry of worlds is listed again, and every name in it becomes a world
  // file, in the order GameData::list gives.
  for (const std::string& d : GameData::list(GamePath(P_GAME, "worlds")))
    for (const std::string& f : GameData::list(GamePath(P_GAME, "worlds", d)))
      world_files.push_back(GamePath(P_GAME, "worlds", d, f));
}

// The view and layout are reset first, so a missing or failing file, or an index past the list
// such as with no files, leaves an empty view.
void WorldViewerModel::update_world() {
  world.reset();
  zones.clear();
  connections.clear();
  camera = Vector2d(0.0, 0.0);
  view_size = 100.0;
  steps = 0;
  if (world_index >= world_files.size()) return;
  const GamePath& file = world_files[world_index];
  log_info() << "Loading world from " << file.to_string() << "... " << std::endl;
  std::unique_ptr<std::istream> in = GameData::read(file);
  if (!in) return;  // reported by the file layer
  // A world that does not load is reported by World::load and shows nothing.
  if (std::unique_ptr<World> loaded = World::load(*in)) lay_out(std::move(loaded));
}

void WorldViewerModel::lay_out(std::unique_ptr<World> loaded) {
  world = std::move(loaded);
  zones.clear();
  connections.clear();
  // Connections keep pointers into zones; these stay valid because zones is not resized after the
  // loop, and update_world clears both together.
  zones.reserve(world->zones.size());
  std::map<const Zone*, size_t> lookup;
  for (const Zone* z : world->zones) {
    LayoutZone lz;
    lz.zone = z;
    lz.compute_radius();
    if (!zones.empty()) {
      const LayoutZone& prev = zones.back();
      // Zones start in a row along x, each half the sum of the two widths after the last, so their
      // border boxes touch.
      lz.pos = Vector2d(prev.pos.x + (border_width(*prev.zone) + border_width(*z)) / 2.0, 0.0);
    }
    lookup.emplace(z, zones.size());
    zones.push_back(lz);
  }
  // The table's order depends on addresses; taking its entries by portal
  // number makes the layout repeat from run to run.
  std::vector<std::pair<uint32_t, const PortalSide*>> sides;
  for (const auto& [side, conn] : world->connections) {
    auto id = world->portal_ids.find(side);
    // Sides without a portal number sort last, ordered among themselves by address.
    sides.emplace_back(id == world->portal_ids.end() ? 0xFFFFFFFFu : id->second, side);
  }
  std::sort(sides.begin(), sides.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first
                              : std::less<const PortalSide*>()(a.second, b.second);
  });
  for (const auto& [id, q] : sides) {
    // An entry keyed by a side gives the far side and that side's zone, so zq holds q and ze holds
    // its partner; the asserts check that the two ends name each other.
    const PortalConnection& qc = world->connections.at(q);
    auto f = world->connections.find(qc.side);
    ASSERT(f != world->connections.end());
    ASSERT(f->second.side == q);
    const Zone* zq = f->second.zone;
    const Zone* ze = qc.zone;
    if (!zq || !ze) continue;
    // Each connection stands in the table from both ends: keep one.
    if (std::less<const Zone*>()(ze, zq)) continue;
    auto l1 = lookup.find(zq), l2 = lookup.find(ze);
    if (l1 == lookup.end() || l2 == lookup.end()) continue;
    Connection c;
    c.lz1 = &zones[l1->second];
    c.off1 = q->pos - border_centre(*zq);
    // % Directions keeps a stray up_dir inside the direction table.
    c.dir1 = DirectionVectors[q->up_dir % Directions];
    c.lz2 = &zones[l2->second];
    c.off2 = qc.side->pos - border_centre(*ze);
    c.dir2 = DirectionVectors[qc.side->up_dir % Directions];
    c.flip = qc.flip;
    connections.push_back(c);
  }
  choose_mirrors();
}

// A connection disagrees when its zones' mirroring differs unless it is flipped. A zone's score is
// its disagreeing minus agreeing connections. Flipping a zone with score s > 0 lowers the total of
// disagreements by s, so the loop ends.
void WorldViewerModel::choose_mirrors() {
  std::map<const LayoutZone*, int> score;
  while (!zones.empty()) {
    score.clear();
    for (const Connection& c : connections) {
      if (c.lz1 == c.lz2) continue;
      const bool same = (c.lz1->mirror < 0) == (c.lz2->mirror < 0);
      const int d = (same != c.flip) ? 1 : -1;
      score[c.lz1] += d;
      score[c.lz2] += d;
    }
    int best = 0;
    for (const auto& [lz, s] : score) best = std::max(best, s);
    if (best == 0) return;
    for (LayoutZone& lz : zones) {
      // Ties go to the first such zone in layout order.
      if (score[&lz] == best) {
        lz.mirror = -lz.mirror;
        break;
      }
    }
  }
}

void WorldViewerModel::layout_frame() {
  if (zones.empty() || connections.empty()) return;
  const LayoutForces k = layout_forces(steps);
  ++steps;
  std::vector<double> turn(zones.size());
  // Each frame runs 10 substeps with the same forces.
  for (int iter = 0; iter < 10; ++iter) {
    // Turning: each pair of connected portals turns its zones toward
    // pointing the same way.
    std::fill(turn.begin(), turn.end(), 0.0);
    for (const Connection& c : connections) {
      if (c.lz1 == c.lz2) continue;
      const Vector2d w1 = c.lz1->map_dir(c.dir1), w2 = c.lz2->map_dir(c.dir2);
      // phi is the signed angle from w1 to w2, π/2 for (1, 0) and (0, 1). The zones turn toward
      // each other by equal and opposite amounts.
      const double phi = std::atan2(cross(w1, w2), dot(w1, w2));
      turn[size_t(c.lz1 - zones.data())] += k.turning * phi;
      turn[size_t(c.lz2 - zones.data())] -= k.turning * phi;
    }
    for (size_t i = 0; i < zones.size(); ++i) {
      const double cs = std::cos(turn[i]), sn = std::sin(turn[i]);
      const Vector2d u = zones[i].up;
      // Normalizing keeps up a unit vector, so map_dir stays a pure rotation despite rounding.
      zones[i].up = normalized(Vector2d(cs * u.x - sn * u.y, sn * u.x + cs * u.y));
    }
    // Alignment: moves the portals together along their shared axis, and
    // apart sideways when their sides face away.
    for (const Connection& c : connections) {
      if (c.lz1 == c.lz2) continue;
      const Vector2d p1 = c.lz1->map_point(c.off1), p2 = c.lz2->map_point(c.off2);
      const Vector2d w1 = c.lz1->map_dir(c.dir1);
      Vector2d w2 = c.lz2->map_dir(c.dir2);
      const Vector2d k1 = c.lz1->map_dir(perp(c.dir1)), k2 = c.lz2->map_dir(perp(c.dir2));
      if (c.flip) w2 = -w2;
      const Vector2d u = normalized(w1 + w2);
      // Both zones move by s along u, so the gap along u shrinks by 2s.
      const double s = k.alignment * dot(p2 - p1, u);
      c.lz1->pos += u * s;
      c.lz2->pos -= u * s;
      if (dot(k1, k2) < 0.0) {
        const Vector2d v = normalized(k1 - k2);
        const double g = dot(p2 - p1, v);
        if (g > 0.0) {
          c.lz1->pos += v * (k.alignment * g);
          c.lz2->pos -= v * (k.alignment * g);
        }
      }
    }
    // Attraction between connected portals.
    for (const Connection& c : connections) {
      if (c.lz1 == c.lz2) continue;
      const Vector2d p1 = c.lz1->map_point(c.off1), p2 = c.lz2->map_point(c.off2);
      // Each end moves the attraction fraction of the gap toward the other: at 0.01 the gap closes
      // by 2% per substep.
      c.lz1->pos += (p2 - p1) * k.attraction;
      c.lz2->pos += (p1 - p2) * k.attraction;
    }
    // Repulsion between overlapping zones.
    for (size_t i = 0; i < zones.size(); ++i) {
      for (size_t j = i + 1; j < zones.size(); ++j) {
        const Vector2d d = zones[j].pos - zones[i].pos;
        const double r =
            zones[i].radius * length(zones[i].up) + zones[j].radius * length(zones[j].up);
        const double dl = length(d);
        // Only overlapping zones are pushed apart, each by the repulsion fraction of the overlap r
        // - dl, along the line between their centres.
        if (dl > r) continue;
        const Vector2d e = normalized(d);
        zones[i].pos -= e * (k.repulsion * (r - dl));
        zones[j].pos += e * (k.repulsion * (r - dl));
      }
    }
  }
  // Recentring on the mean position keeps the layout from drifting away from the camera.
  Vector2d mean;
  for (const LayoutZone& lz : zones) mean += lz.pos;
  mean /= static_cast<double>(zones.size());
  for (LayoutZone& lz : zones) lz.pos -= mean;
}

void WorldViewerModel::mouse_motion(int x, int y, bool left_held, int screen_x, int screen_y) {
  const double aspect = double(screen_x) / double(screen_y);
  // Mouse position in view units: -aspect to aspect across, 1 at the top to -1 at the bottom.
  // Dragging moves the camera against the motion, scaled by view_size, so the map follows the
  // cursor.
  const Vector2d now(aspect * (2.0 * x / screen_x - 1.0), 1.0 - 2.0 * y / screen_y);
  if (left_held) camera += (mouse - now) * view_size;
  mouse = now;
}

void WorldViewerModel::wheel(float amount) {
  // Each wheel step up shrinks the view by 0.9, zooming in (100 becomes 90); the half height never
  // goes below 1.
  view_size = std::max(1.0, view_size * double(std::pow(0.9f, amount)));
}

bool WorldViewerModel::key(SDL_Scancode code) {
  const bool up = code == key_menu_up, down = code == key_menu_down;
  if (!up && !down) return false;
  const uint32_t count = static_cast<uint32_t>(world_files.size());
  // The index wraps both ways. With no files it stays as it is, and update_world loads nothing.
  if (count) world_index = up ? (world_index + count - 1) % count : (world_index + 1) % count;
  update_world();
  return true;
}
