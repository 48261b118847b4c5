/*
 * Writes a Zone through the WriteData field visitor and reads one back through ReadData, then vets
 * every value the read zone holds before the rest of the program sees it. read_level runs the
 * reader first and calls check_zone_values only when the reader reported nothing.
 * check_zone_values walks each zone list, builds a dotted path for each value, and hands both to a
 * Checker. The Checker gathers at most twenty report lines plus one closing note. save_level
 * writes through a GameData::SaveFile and commits it.
 */
#include "world/level_file.h"

#include <cmath>
#include <sstream>

namespace {

// Collects "Bad value at <path>: <what>" lines.
class Checker {
 public:
  // Caps the report. The 21st bad value adds one closing note, and any later ones are only
  // counted.
  static constexpr int MaxLines = 20;
  // The report so far, with lines joined by newlines and none at the end. It is returned as the
  // error text, so it stays empty while every value is good.
  std::string lines;
  int count = 0;

  // NaN and infinities fail isfinite first, so the range test sees only finite values. With that,
  // 1e20 itself passes and 1e21 fails.
  void mass(const std::string& path, double v) {
    if (!std::isfinite(v))
      bad(path, "not a finite number");
    else if (!(std::fabs(v) <= MaxMass))
      bad(path, "outside -1e20 to 1e20");
  }
  // Positions and angles.
  void coordinate(const std::string& path, double v) {
    if (!std::isfinite(v))
      bad(path, "not a finite number");
    else if (!in_range(v))
      bad(path, "outside -1e6 to 1e6");
  }
  template <int N>
  void coordinate(const std::string& path, const Vector<double, N>& v) {
    // Each component gets its own path, so the second component of "p" is reported as "p.c1".
    for (int i = 0; i < N; ++i) coordinate(path + ".c" + std::to_string(i), v.c[i]);
  }
  // Tests both components cheaply first. NaN fails in_range too, so the per-vertex overload is
  // what then tells a NaN apart from a value that is merely too large.
  void coordinate(const std::string& path, const std::vector<Vector2d>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (!in_range(list[i].x) || !in_range(list[i].y)) coordinate(path + ".[" + std::to_string(i) + "]", list[i]);
  }
  // Paths are only built for bad values: layers hold many thousands of vertices.
  template <typename T, int N>
  void finite(const std::string& path, const Vector<T, N>& v) {
    for (int i = 0; i < N; ++i)
      if (!std::isfinite(double(v.c[i]))) bad(path + ".c" + std::to_string(i), "not a finite number");
  }
  template <typename T, int N>
  void finite(const std::string& path, const std::vector<Vector<T, N>>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      for (int k = 0; k < N; ++k)
        if (!std::isfinite(double(list[i].c[k]))) {
          // The first bad component of a vertex stops the scan. The whole-vertex overload then
          // reports every bad component of that vertex, each once.
          finite(path + ".[" + std::to_string(i) + "]", list[i]);
          break;
        }
  }

  void geometry(const std::string& path, const StaticGeom& g) {
    // A type above POLY_GEOM is reported, but the corner checks still run. The polygon and loop
    // rules below apply only when the type matches them.
    if (g.type > StaticGeom::POLY_GEOM) bad(path + ".type", std::to_string(g.type) + " is not a shape kind");
    coordinate(path + ".corners", g.corners);
    const size_t n = g.corners.size();
    if (g.type == StaticGeom::POLY_GEOM) {
      // The area is computed only for counts from 3 to 8. A square (0,0),(1,0),(1,1),(0,1) has
      // area 1, while three corners on one line give 0 and fail. Either winding passes, since only
      // zero is rejected.
      if (n < 3 || n > 8)
        bad(path + ".corners", "a polygon needs 3 to 8 corners, not " + std::to_string(n));
      else if (area(g.corners) == 0.0)
        bad(path + ".corners", "a polygon needs a non-zero area");
    } else if (g.type == StaticGeom::LOOP_GEOM && n < 3) {
      bad(path + ".corners", "a loop needs 3 or more corners, not " + std::to_string(n));
    }
  }

  // Names that become file names stay inside their folder.
  void base_name(const std::string& path, const std::string& name) {
    // Any slash, backslash or NUL, or the whole name "..", is rejected. "a..b" passes because only
    // the whole name is compared with "..".
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos || name == "..")
      bad(path, "not a plain file name");
  }

  // A corrupt layer can hold millions of bad numbers; the first few lines
  // say enough.
  void bad(const std::string& path, const std::string& what) {
    // count grows on every call, so it keeps the true total. With 25 bad values the text holds 20
    // lines and the note exactly once.
    if (++count > MaxLines) {
      if (count == MaxLines + 1) lines += "\n(further bad values not listed)";
      return;
    }
    if (!lines.empty()) lines += "\n";
    lines += "Bad value at " + path + ": " + what + ".";
  }

 private:
  static bool in_range(double v) { return std::fabs(v) <= MaxCoordinate; }  // false for NaN
  static double area(const std::vector<Vector2d>& c) {
    // Shoelace sum: each edge from a corner to the next, with the last wrapping to the first, adds
    // its cross product. Half the sum is the signed area, negative for clockwise corners.
    double twice = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
      const Vector2d& a = c[i];
      const Vector2d& b = c[(i + 1) % c.size()];
      twice += a.x * b.y - b.x * a.y;
    }
    return twice * 0.5;
  }
};

// For example, item("zone.gems", 3) gives "zone.gems.[3]".
std::string item(const std::string& list, size_t i) { return list + ".[" + std::to_string(i) + "]"; }

}  // namespace

void write_level(std::ostream& out, const Zone& zone) {
  WriteData w(out);
  w("zone", &zone);
}

std::string read_level(std::istream& in, Zone& zone) {
  ReadData r(in);
  r("zone", &zone);
  // A zone the reader could not fill is not checked; the reader's errors alone are returned.
  if (!r.errors.empty()) return r.errors;
  return check_zone_values(zone);
}

std::string check_zone_values(const Zone& zone) {
  Checker c;
  for (size_t i = 0; i < zone.statics.size(); ++i) c.geometry(item("zone.statics", i), zone.statics[i]);
  for (size_t i = 0; i < zone.dynamics.size(); ++i) {
    const DynamicItem& d = zone.dynamics[i];
    const std::string path = item("zone.dynamics", i);
    for (size_t j = 0; j < d.shape.size(); ++j) c.geometry(item(path + ".shape", j), d.shape[j]);
    c.coordinate(path + ".com", d.com);
    c.mass(path + ".mass", d.mass);
    c.mass(path + ".moment", d.moment);
    c.coordinate(path + ".pos", d.pos);
  }
  for (size_t i = 0; i < zone.constraints.size(); ++i) {
    const Constraint& con = zone.constraints[i];
    const std::string path = item("zone.constraints", i);
    c.coordinate(path + ".point_a", con.point_a);
    c.coordinate(path + ".point_b", con.point_b);
    // Indices past the dynamics stand for the world.
    if (con.a == con.b && con.a < zone.dynamics.size())
      c.bad(path, "joins body " + std::to_string(con.a) + " to itself");
  }
  for (size_t i = 0; i < zone.portals.size(); ++i) {
    const PortalSide& p = zone.portals[i];
    const std::string path = item("zone.portals", i);
    c.coordinate(path + ".pos", p.pos);
    if (p.up_dir >= Directions) c.bad(path + ".up_dir", std::to_string(p.up_dir) + " is not below 8");
  }
  for (size_t i = 0; i < zone.gems.size(); ++i) {
    const Gem& g = zone.gems[i];
    const std::string path = item("zone.gems", i);
    c.coordinate(path + ".pos", g.pos);
    if (g.front_type > Gem::COLLECT) c.bad(path + ".front_type", std::to_string(g.front_type) + " is not a side kind");
    if (g.back_type > Gem::COLLECT) c.bad(path + ".back_type", std::to_string(g.back_type) + " is not a side kind");
    // The simulation sets off a burst only from a gem whose other side is a
    // burst too or solid.
    const auto burst_mate = [](uint8_t t) { return t == Gem::BURST || t == Gem::COLLIDE; };
    // A burst side on either face requires the other face to be BURST or COLLIDE, so a gem with
    // two burst sides passes.
    if ((g.front_type == Gem::BURST && !burst_mate(g.back_type)) ||
        (g.back_type == Gem::BURST && !burst_mate(g.front_type)))
      c.bad(path, "a burst side needs a burst or solid side behind it");
  }
  c.finite("zone.border.min", zone.border.min);
  c.finite("zone.border.max", zone.border.max);
  c.base_name("zone.music", zone.music);
  for (size_t i = 0; i < zone.layers.size(); ++i) {
    const StyleLayer& l = zone.layers[i];
    const std::string path = item("zone.layers", i);
    // The drawing code asserts on these, so a file must not carry them.
    if (l.mode > 4) c.bad(path + ".mode", std::to_string(l.mode) + " is not a layer mode");
    const size_t n = l.verts.size();
    // Zero or one entry passes, as does one per vertex. With 5 vertices, 0, 1 or 5 colours are
    // accepted, but 2 is not.
    if (l.colors.size() > 1 && l.colors.size() != n) c.bad(path + ".colors", "not one per vertex");
    if (l.texcoords.size() > 1 && l.texcoords.size() != n) c.bad(path + ".texcoords", "not one per vertex");
    for (size_t j = 0; j < l.ranges.size(); ++j) {
      const VertRange& r = l.ranges[j];
      // Widening to 64 bits keeps start + length from wrapping. Start 8 with length 3 over 10
      // vertices gives 11 > 10 and fails, and so does any length of 0.
      if (r.length == 0 || uint64_t(r.start) + r.length > l.verts.size())
        c.bad(item(path + ".ranges", j), "not a non-empty piece of the vertices");
    }
    c.finite(path + ".verts", l.verts);
    c.finite(path + ".texcoords", l.texcoords);
    c.base_name(path + ".texture_file", l.texture_file);
    c.base_name(path + ".paper_texture_file", l.paper_texture_file);
  }
  // Empty when every check passed.
  return c.lines;
}

bool save_level(const GamePath& path, const Zone& zone, std::string* reason) {
  GameData::SaveFile file(path);
  // A file that fails to open and a commit that fails both end in the reason below. write_level
  // itself reports nothing.
  if (file.is_open()) {
    write_level(file.stream(), zone);
    if (file.commit()) return true;
  }
  if (reason) *reason = file.reason();
  return false;
}
