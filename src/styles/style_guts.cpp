/*
 * Turns a zone's outlines into path-style packets and runs the shared half of each path style's
 * update. gather_packets puts the selected static outlines in one packet and, for each dynamic
 * body, merges its pieces with body_outlines and moves the loops to the body's start placement.
 * PathStyleGuts::updated loads and corrects the path parameters and has the subclass load its own.
 * It then checks the border, regathers the packets and compares them with the previous set.
 */
#include "styles/style_guts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/assert.h"
#include "styles/style_params.h"

namespace {

// 'f' gives 1, 'b' gives 2, and any other letter, '*' included, gives 0; a piece is kept only when
// its collide field equals this code.
uint8_t collide_code(char collide) { return collide == 'f' ? 1 : collide == 'b' ? 2 : 0; }

// The outline of a body's union: edges two pieces share in opposite
// directions cancel, the rest chain into closed loops.
std::vector<std::vector<Vector2d>> body_outlines(const DynamicItem& body, uint8_t code) {
  using PointSet = std::unordered_multiset<Vector2d, HashVector<double, 2>>;
  // Edges run from corner i-1 to corner i. Example: squares (0,0),(1,0),(1,1),(0,1) and
  // (1,0),(2,0),(2,1),(1,1) store (1,0)->(1,1) and then meet (1,1)->(1,0); the two cancel, leaving
  // one loop of six points.
  std::unordered_map<Vector2d, PointSet, HashVector<double, 2>> edges;  // from -> tos
  for (const StaticGeom& piece : body.shape) {
    if (piece.collide != code || piece.corners.empty()) continue;
    const size_t n = piece.corners.size();
    for (size_t i = 0; i < n; ++i) {
      const Vector2d& c = piece.corners[i];
      const Vector2d& p = piece.corners[(i + n - 1) % n];
      // Only an opposite edge cancels, so pieces must share a winding; equal edges in the same
      // direction both stay in the multiset.
      auto back = edges.find(c);
      if (back != edges.end()) {
        auto hit = back->second.find(p);
        if (hit != back->second.end()) {
          back->second.erase(hit);
          if (back->second.empty()) edges.erase(back);
          continue;
        }
      }
      edges[p].insert(c);
    }
  }
  std::vector<std::vector<Vector2d>> loops;
  // Each pass starts from any remaining start point and follows and removes edges until the
  // current point has none left.
  while (!edges.empty()) {
    std::vector<Vector2d> loop{edges.begin()->first};
    for (;;) {
      auto fs = edges.find(loop.back());
      if (fs == edges.end()) break;
      ASSERT(!fs->second.empty());
      auto next = fs->second.begin();
      const Vector2d to = *next;
      fs->second.erase(next);
      if (fs->second.empty()) edges.erase(fs);
      loop.push_back(to);
    }
    ASSERT(loop.back() == loop.front());
    loop.pop_back();
    if (!loop.empty()) loops.push_back(std::move(loop));
  }
  return loops;
}

bool same_packets(const std::vector<PathsPacket>& a, const std::vector<PathsPacket>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].dynamic_idx != b[i].dynamic_idx || !(a[i].transform == b[i].transform)) return false;
    if (a[i].paths.size() != b[i].paths.size()) return false;
    for (size_t j = 0; j < a[i].paths.size(); ++j) {
      const auto& pa = a[i].paths[j];
      const auto& pb = b[i].paths[j];
      if (pa.size() != pb.size()) return false;
      for (size_t k = 0; k < pa.size(); ++k)
        if (!(pa[k].x == pb[k].x) || !(pa[k].y == pb[k].y)) return false;
    }
  }
  return true;
}

}  // namespace

// The statics' packet comes first when any static path was selected; bodies with no outline for
// the code are skipped, so dynamic_idx values can have gaps.
std::vector<PathsPacket> gather_packets(const Zone& zone, bool reverse, char target, char collide) {
  std::vector<PathsPacket> packets;
  const uint8_t code = collide_code(collide);
  if (target == 's' || target == '*') {
    PathsPacket packet;
    for (const StaticGeom& g : zone.statics) {
      if (g.collide != code || (g.type != 1 && g.type != 2)) continue;
      packet.paths.push_back(g.corners);
      if (reverse) std::reverse(packet.paths.back().begin(), packet.paths.back().end());
    }
    if (!packet.paths.empty()) packets.push_back(std::move(packet));
  }
  if (target == 'd' || target == '*') {
    for (size_t i = 0; i < zone.dynamics.size(); ++i) {
      const DynamicItem& body = zone.dynamics[i];
      PathsPacket packet;
      packet.dynamic_idx = uint32_t(i);
      packet.paths = body_outlines(body, code);
      if (packet.paths.empty()) continue;
      const double c = std::cos(body.pos.c[2]);
      const double s = std::sin(body.pos.c[2]);
      const double x0 = body.pos.c[0];
      const double y0 = body.pos.c[1];
      // Each point is turned by the start angle about com and shifted to the start position: angle
      // 0, com (1,1) and position (5,5) take (2,1) to (6,5).
      for (auto& path : packet.paths) {
        if (reverse) std::reverse(path.begin(), path.end());
        for (Vector2d& p : path) {
          const double dx = p.x - body.com.x;
          const double dy = p.y - body.com.y;
          p = Vector2d(c * dx - s * dy + x0, s * dx + c * dy + y0);
        }
      }
      // det is 1 up to rounding; a zero det leaves the identity.
      const double det = c * c + s * s;
      if (det != 0.0) {
        auto& m = packet.transform.m;
        m[0][0] = c / det;
        m[0][1] = s / det;
        m[0][2] = -(x0 * m[0][0] + m[0][1] * y0);
        m[1][0] = -s / det;
        m[1][1] = c / det;
        m[1][2] = -(x0 * m[1][0] + y0 * m[1][1]);
      }
      packets.push_back(std::move(packet));
    }
  }
  return packets;
}

PathStyleGuts::PathStyleGuts() {
  ParamDefaulter defaulter;
  distribute_path_params(defaulter);
}

bool PathStyleGuts::updated(const Zone* zone, const ParamList& in, ParamList& out) {
  ASSERT(zone);
  ParamLoader loader(in);
  distribute_path_params(loader);
  bool result = loader.changed;
  if (target != 's' && target != 'd' && target != '*') {
    target = 's';
    result = true;
  }
  if (collide != '*' && collide != 'f' && collide != 'b') {
    collide = '*';
    result = true;
  }
  ParamSaver saver(out);
  distribute_path_params(saver);
  // This call runs whatever result already holds, so the subclass's pairs are always loaded and
  // saved, after the path pairs.
  if (updated(in, out)) result = true;

  const Box2d& b = zone->border;
  if (!(b.min.x == border.min.x) || !(b.min.y == border.min.y) || !(b.max.x == border.max.x) ||
      !(b.max.y == border.max.y)) {
    border = b;
    result = true;
  }

  // Packets are regathered on each update; the exact comparison runs only when nothing else has
  // already forced a computation.
  std::vector<PathsPacket> old = std::move(packets);
  packets = gather_packets(*zone, reverse, target, collide);
  if (!result && !same_packets(old, packets)) result = true;
  return result;
}

std::shared_ptr<StyleGutsCompute> PathStyleGuts::launch() {
  return launch(PathSelection{collide, border}, packets);
}

// Passes only the collide letter on to the two-argument launch.
std::shared_ptr<StyleGutsCompute> PathStyleGuts::launch(const PathSelection& selection,
                                                        const std::vector<PathsPacket>& packets) {
  return launch(selection.collide, packets);
}
