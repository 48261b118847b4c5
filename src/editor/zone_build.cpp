// Edit::make_zone: the playable zone of an editor level. The order of the
// zone's records fixes their indices (claims name portals by index and gems
// by bit, joints name bodies by index), so each step below keeps the
// model's order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/assert.h"
#include "core/log.h"
#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "world/level_file.h"

namespace {

constexpr uint32_t World = 0xFFFFFFFF;

void grow(Box2d& border, const Vector2d& v) {
  const Vector2d pad(10.0, 10.0);
  border.min = min(border.min, v - pad);
  border.max = max(border.max, v + pad);
}

uint8_t side_type(bool collide, const std::string& name) {
  if (collide) return Gem::COLLIDE;
  if (name == "burst") return Gem::BURST;
  if (name == "charge") return Gem::CHARGE;
  return Gem::COLLECT;
}

// The physics engine works in single precision and refuses outlines whose
// corners (as floats) are not finite, too close together or without area;
// a level keeps only what it can build.
std::vector<Vector2f> to_float(const std::vector<Vector2d>& corners) {
  std::vector<Vector2f> out;
  out.reserve(corners.size());
  for (const Vector2d& c : corners) out.emplace_back(float(c.x), float(c.y));
  return out;
}

bool corners_apart(const std::vector<Vector2f>& pts, float min_dist) {
  for (size_t i = 0; i < pts.size(); ++i) {
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return false;
    const Vector2f d = pts[(i + 1) % pts.size()] - pts[i];
    if (!(d.x * d.x + d.y * d.y > min_dist * min_dist)) return false;
  }
  return true;
}

bool usable_loop(const std::vector<Vector2d>& corners) {
  return corners.size() >= 3 && corners_apart(to_float(corners), 0.005f);
}

// A convex counter-clockwise piece of 3 to 8 corners with area.
bool usable_piece(const std::vector<Vector2d>& corners) {
  if (corners.size() < 3 || corners.size() > 8) return false;
  const std::vector<Vector2f> pts = to_float(corners);
  if (!corners_apart(pts, 1e-4f)) return false;
  const size_t n = pts.size();
  double area = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2f& a = pts[i];
    const Vector2f& b = pts[(i + 1) % n];
    const Vector2f& c = pts[(i + 2) % n];
    if (cross(b - a, c - b) < 0.0f) return false;
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  return area * 0.5 > 1e-6 && std::isfinite(area);
}

// Positions, angles and joint anchors the simulation can take (false for
// NaN), as a level file must hold them.
bool in_range(double v) { return std::fabs(v) <= MaxCoordinate; }
bool in_range(const Vector2d& v) { return in_range(v.x) && in_range(v.y); }
bool mass_in_range(double v) { return std::fabs(v) <= MaxMass; }
bool in_range(const std::vector<Vector2d>& corners) {
  return std::all_of(corners.begin(), corners.end(), [](const Vector2d& c) { return in_range(c); });
}

// Vertices of single precision, computed in double.
Vector2f to_f(const Vector2d& v) { return Vector2f(float(v.x), float(v.y)); }

// Step 10 of the build: layers made from the zone itself when neither the
// level nor its name's prefix gives any.
void add_default_layers(Zone& zone) {
  log_warning() << "*** Level '" << zone.name << "' is getting default style ***" << std::endl;

  log_warning() << "Using default portals for level." << std::endl;
  {
    StyleLayer layer;
    layer.mode = 2;
    for (const PortalSide& p : zone.portals) {
      const Vector2d u = DirectionVectors[p.up_dir % Directions];
      const Vector2d r(u.y, -u.x);
      const Vector2d top = p.pos + u * 1.5, bottom = p.pos - u * 1.5;
      for (const Vector2d& v : {top + r, top - r, top - r, bottom - r, bottom - r, bottom + r}) {
        layer.verts.push_back(to_f(v));
        layer.colors.push_back(Vector4ub(255, 136, 136, 255));
      }
    }
    zone.layers.push_back(std::move(layer));
  }

  auto has_collide = [&](uint8_t c) {
    return std::any_of(zone.statics.begin(), zone.statics.end(), [c](const StaticGeom& g) { return g.collide == c; });
  };
  if (has_collide(0)) {
    log_warning() << "Using default statics for level." << std::endl;
    StyleLayer layer;
    layer.mode = 2;
    for (const StaticGeom& g : zone.statics) {
      if (g.collide == 1 || g.collide == 2) continue;
      const size_t n = g.corners.size();
      for (size_t i = 0; i < n; ++i) {
        layer.verts.push_back(to_f(g.corners[(i + n - 1) % n]));
        layer.verts.push_back(to_f(g.corners[i]));
        layer.colors.push_back(Vector4ub(136, 136, 136, 255));
        layer.colors.push_back(Vector4ub(136, 136, 136, 255));
      }
    }
    zone.layers.push_back(std::move(layer));
  }
  for (uint8_t side : {uint8_t(1), uint8_t(2)}) {
    if (!has_collide(side)) continue;
    log_warning() << (side == 1 ? "Using default front statics for level." : "Using default back statics for level.")
               << std::endl;
    E_StyleLayer style;
    style.params = {{"type", "b"},           {"reverse", "0"},      {"target", "s"},
                    {"collide", side == 1 ? "f" : "b"},            {"InnerRadius", "0.1"},
                    {"OuterRadius", "0"},    {"InnerColor", "(1,1,1,1)"}, {"FillColor", "(1,1,1,0.5)"}};
    style.update(&zone);
    style.wait();
    zone.layers.push_back(*style.computed());
  }

  static const char* const pass_names[3] = {"Using default dynamics for level.",
                                            "Using default front dynamics for level.",
                                            "Using default back dynamics for level."};
  for (uint8_t pass = 0; pass < 3; ++pass) {
    auto takes_part = [pass](const StaticGeom& g) { return pass == 0 ? (g.collide != 1 && g.collide != 2) : g.collide == pass; };
    StyleLayer* layer = nullptr;
    for (size_t d = 0; d < zone.dynamics.size(); ++d) {
      const DynamicItem& item = zone.dynamics[d];
      // A body joins the pass when a piece of it collides on exactly that selection.
      if (!std::any_of(item.shape.begin(), item.shape.end(), [pass](const StaticGeom& g) { return g.collide == pass; }))
        continue;
      if (!layer) {
        log_warning() << pass_names[pass] << std::endl;
        zone.layers.emplace_back();
        layer = &zone.layers.back();
        layer->mode = 0;
        layer->disrupt = pass;
      }
      const Vector4ub colour = pass == 0 ? Vector4ub(34, 136, 238, 255) : Vector4ub(255, 255, 255, 255);
      const uint32_t start = uint32_t(layer->verts.size());
      for (const StaticGeom& g : item.shape) {
        if (!takes_part(g) || g.corners.size() < 3) continue;
        for (size_t i = 2; i < g.corners.size(); ++i) {
          for (const Vector2d& c : {g.corners[0], g.corners[i - 1], g.corners[i]}) {
            layer->verts.push_back(to_f(c - item.com));
            layer->colors.push_back(colour);
          }
        }
      }
      layer->ranges.push_back(VertRange{start, uint32_t(layer->verts.size()) - start, uint32_t(d)});
    }
  }
}

// The body of a dynamic polygon from the pieces it can build, or none
// when no piece or one of its numbers is unusable.
std::optional<DynamicItem> dynamic_body(const E_DynamicPoly& dyn, bool warn) {
  DynamicItem item;
  for (const auto& piece : dyn.pieces) {
    if (!usable_piece(piece) || !in_range(piece)) {
      if (warn) log_warning() << "Skipping an unusable piece of dynamic polygon " << dyn.tag << "." << std::endl;
      continue;
    }
    item.shape.push_back(StaticGeom{StaticGeom::POLY_GEOM, piece, dyn.collide});
  }
  item.gravity = dyn.gravity;
  item.com = dyn.centroid;
  item.mass = dyn.mass;
  item.moment = dyn.moment;
  item.pos = Vector3d(dyn.rel_pos.x + dyn.centroid.x, dyn.rel_pos.y + dyn.centroid.y, dyn.rel_pos.c[2]);
  const bool numbers_ok = mass_in_range(item.mass) && mass_in_range(item.moment) && in_range(item.com) &&
                          in_range(item.pos.x) && in_range(item.pos.y) && in_range(item.pos.c[2]);
  if (item.shape.empty() || !numbers_ok) {
    if (warn) log_warning() << "Dynamic polygon " << dyn.tag << " makes no body." << std::endl;
    return std::nullopt;
  }
  return item;
}

// Body indices by polygon tag; the first body of a tag wins.
using BodyIndex = std::map<uint32_t, uint32_t>;

// Every polygon no other is built from widens the border and becomes a
// body (dynamic polygons) or a static loop (the others).
BodyIndex add_polygons(Zone& zone, const std::vector<std::unique_ptr<E_Poly>>& polys, bool warn) {
  BodyIndex dynamic_index;
  for (const auto& poly : polys) {
    if (!poly->users.empty()) continue;  // another polygon is built from it
    for (const Vector2d& v : poly->verts) grow(zone.border, v);

    if (const auto* dyn = dynamic_cast<const E_DynamicPoly*>(poly.get())) {
      std::optional<DynamicItem> item = dynamic_body(*dyn, warn);
      if (!item) continue;
      dynamic_index.emplace(dyn->tag, uint32_t(zone.dynamics.size()));
      zone.dynamics.push_back(std::move(*item));
      continue;
    }

    E_Poly outline;
    outline.verts = poly->verts;
    outline.drop_close_verts(0.01);
    if (outline.verts.empty()) continue;  // nothing to build, as for a smooth polygon without source
    if (!usable_loop(outline.verts) || !in_range(outline.verts)) {
      if (warn) log_warning() << "Skipping the unusable outline of polygon " << poly->tag << "." << std::endl;
      continue;
    }
    zone.statics.push_back(StaticGeom{StaticGeom::LOOP_GEOM, std::move(outline.verts), poly->collide});
  }
  return dynamic_index;
}

// Joints between the bodies of their polygons' tags (the world for a tag
// without a body).
void add_constraints(Zone& zone, const std::vector<E_Constraint>& constraints, const BodyIndex& dynamic_index,
                     bool warn) {
  auto body = [&](uint32_t tag) {
    auto it = dynamic_index.find(tag);
    return it == dynamic_index.end() ? World : it->second;
  };
  for (const E_Constraint& c : constraints) {
    Constraint out;
    out.a = body(c.tag_a);
    out.b = body(c.tag_b);
    out.point_a = c.point_a;
    out.point_b = c.point_b;
    if (out.a == out.b && out.a != World) {
      if (warn) log_warning() << "Skipping a constraint that joins polygon " << c.tag_a << " to itself." << std::endl;
      continue;
    }
    if (!in_range(out.point_a) || !in_range(out.point_b)) {
      if (warn) log_warning() << "Skipping a constraint whose point is outside -1e6 to 1e6." << std::endl;
      continue;
    }
    if (c.type == "rope") {
      out.type = 2;
    } else if (c.type == "rod") {
      out.type = 3;
    } else {
      if (c.type != "pin") log_warning() << "Unknown constraint type '" << c.type << "'" << std::endl;
      out.type = 1;
    }
    zone.constraints.push_back(out);
  }
}

// Portal sides, which widen the border; returns their indices by name.
std::map<std::string, uint8_t> add_portals(Zone& zone, const std::vector<E_PortalSide>& portals, bool warn) {
  std::map<std::string, uint8_t> portal_index;
  for (size_t i = 0; i < portals.size(); ++i) {
    const E_PortalSide& s = portals[i];
    if (!in_range(s.at)) {
      if (warn) log_warning() << "Skipping portal side '" << s.name << "': its position is outside -1e6 to 1e6." << std::endl;
      continue;
    }
    const size_t index = zone.portals.size();
    if (index <= 255) {
      portal_index.emplace(s.name, uint8_t(index));
    } else {
      log_warning() << "Too many portals." << std::endl;
    }
    zone.portals.push_back(PortalSide{s.at, s.up_dir, s.name});
    grow(zone.border, s.at);
  }
  return portal_index;
}

// Gems, which widen the border; returns the bits of the collectable ones
// by name.
std::map<std::string, uint8_t> add_gems(Zone& zone, const std::vector<E_Gem>& gems, bool warn) {
  std::map<std::string, uint8_t> gem_bit;
  for (const E_Gem& g : gems) {
    if (!in_range(g.pos.x) || !in_range(g.pos.y) || !in_range(g.pos.c[2])) {
      if (warn) log_warning() << "Skipping gem '" << g.name << "': its position is outside -1e6 to 1e6." << std::endl;
      continue;
    }
    Gem out;
    out.name = g.name;
    out.pos = g.pos;
    out.front_type = side_type(g.front_collide, g.name);
    out.back_type = side_type(g.back_collide, g.name);
    if (out.collectable()) {
      if (gem_bit.size() < 8) {
        gem_bit.emplace(g.name, uint8_t(1u << gem_bit.size()));
      } else {
        log_warning() << "Too many gems." << std::endl;
      }
    }
    zone.gems.push_back(out);
    grow(zone.border, Vector2d(g.pos.x, g.pos.y));
  }
  return gem_bit;
}

// Claims, by portal index and gem bits, in the zone's order of claims.
void add_claims(Zone& zone, const std::set<E_Claim>& claims, const std::map<std::string, uint8_t>& portal_index,
                const std::map<std::string, uint8_t>& gem_bit) {
  for (const E_Claim& m : claims) {
    Claim out;
    out.state = m.state;
    auto from = portal_index.find(m.from);
    if (from == portal_index.end()) {
      log_warning() << "Claim references unknown portal: " << m.from << std::endl;
      continue;
    }
    auto to = portal_index.find(m.to);
    if (to == portal_index.end()) {
      log_warning() << "Claim references unknown portal: " << m.to << std::endl;
      continue;
    }
    out.from = from->second;
    out.to = to->second;
    out.gems = 0;
    for (const std::string& name : m.gems) {
      auto bit = gem_bit.find(name);
      if (bit == gem_bit.end()) {
        log_warning() << "Claim references unknown gem: " << name << std::endl;
      } else {
        out.gems |= bit->second;
      }
    }
    out.ticks = m.ticks;
    if (out.ticks >= 0x80000000u) log_warning() << "Claim with suspiciously high number of ticks." << std::endl;
    if (out.ticks == 0) log_warning() << "Claim with zero ticks." << std::endl;
    zone.claims.push_back(out);
  }
  std::sort(zone.claims.begin(), zone.claims.end());
}

// Names the biggest outline of a level whose art would cost too much: the
// art's cost grows with the outlines. Where the biggest holds less than
// half of all their points, the cost comes from their number, which is
// named first.
void name_biggest_outline(const std::string& filename, const std::vector<std::unique_ptr<E_Poly>>& polys) {
  const E_Poly* biggest = nullptr;
  size_t outlines = 0, points = 0;
  for (const auto& poly : polys) {
    if (!poly->users.empty()) continue;
    ++outlines;
    points += poly->verts.size();
    if (!biggest || poly->verts.size() > biggest->verts.size()) biggest = poly.get();
  }
  if (!biggest) return;
  if (2 * biggest->verts.size() < points)
    log_warning() << "Level " << filename << ": its " << outlines << " outlines have " << points
                  << " points in all; the biggest is polygon " << biggest->tag << " of " << biggest->verts.size()
                  << " points." << std::endl;
  else
    log_warning() << "Level " << filename << ": its biggest outline is polygon " << biggest->tag << " of "
                  << biggest->verts.size() << " points." << std::endl;
}

// The art layers: the level's own, else those its name's prefix gives,
// else layers made from the zone itself. False when quitting cut the art
// short.
bool add_art_layers(Zone& zone, std::vector<E_StyleLayer>& layers, const std::string& filename,
                    const std::vector<std::unique_ptr<E_Poly>>& polys) {
  std::vector<E_StyleLayer> defaults;
  std::vector<E_StyleLayer>* list = &layers;
  if (layers.empty()) {
    make_default_style(filename, defaults);
    list = &defaults;
  }
  // Start every computation before waiting for any, so they overlap.
  for (E_StyleLayer& layer : *list) layer.update(&zone);
  bool stopped = false;
  bool too_costly = false;
  for (size_t i = 0; i < list->size(); ++i) {
    E_StyleLayer& layer = (*list)[i];
    layer.wait();
    ASSERT(layer.computed());
    stopped = stopped || layer.stopped;
    too_costly = too_costly || layer.too_costly;
    if (layer.too_costly)
      log_warning() << "Level " << filename << ": art layer " << i + 1 << " ('" << layer.type
                    << "') would cost too much to build; it is left empty." << std::endl;
    zone.layers.push_back(*layer.computed());
  }
  if (too_costly) name_biggest_outline(filename, polys);
  // The program is quitting: art cut short must not pass for the level's.
  // The quit has been said; the level is not at fault.
  if (stopped) return false;
  if (list->empty()) add_default_layers(zone);
  return true;
}

}  // namespace

std::unique_ptr<Zone> Edit::make_zone(bool with_style) {
  auto zone = std::make_unique<Zone>();
  zone->name = filename;
  zone->music = music;
  const double inf = std::numeric_limits<double>::infinity();
  zone->border = Box2d(Vector2d(inf, inf), Vector2d(-inf, -inf));

  // The build without art runs every frame while editing; only the full build
  // (save, play) reports what it had to leave out.
  const bool warn = with_style;

  const BodyIndex dynamic_index = add_polygons(*zone, polys, warn);
  add_constraints(*zone, constraints, dynamic_index, warn);
  const std::map<std::string, uint8_t> portal_index = add_portals(*zone, portals, warn);
  const std::map<std::string, uint8_t> gem_bit = add_gems(*zone, gems, warn);
  // Nothing widened the border: an empty level gets the border of a point
  // at the origin, so its zone reads back like any other.
  if (zone->border.min.x > zone->border.max.x) zone->border = Box2d(Vector2d(-10.0, -10.0), Vector2d(10.0, 10.0));
  add_claims(*zone, claims, portal_index, gem_bit);

  if (!with_style) return zone;
  if (!add_art_layers(*zone, layers, filename, polys)) return nullptr;
  return zone;
}
