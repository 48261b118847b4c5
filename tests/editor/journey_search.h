#pragma once
// Journeys through a world on recorded paths: from the lab (leaving the
// world's start side) from zone to zone by the world's connections, each
// zone crossed by a recorded path that starts at the side the traveller
// arrives by, in the world state the connection gives, until a path leaves
// by the side joined to the start. For each ending the journey with the
// fewest ticks is kept.
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "sim/path.h"
#include "world/world.h"

struct Journey {
  std::vector<std::shared_ptr<Path>> paths;
  uint32_t ticks = 0;
  WorldState arrival;  // the world state back at the start side
};

// Recorded paths by (zone, from portal, world state), exit portal set.
class PathIndex {
 public:
  void add(const std::shared_ptr<Path>& p) {
    if (!p->to_portal) return;
    by_start_[{p->zone, p->from_portal, p->world_state.value}].push_back(p);
  }
  const std::vector<std::shared_ptr<Path>>& from(const Zone* z, const PortalSide* s, WorldState w) const {
    static const std::vector<std::shared_ptr<Path>> none;
    auto it = by_start_.find({z, s, w.value});
    return it == by_start_.end() ? none : it->second;
  }

 private:
  std::map<std::tuple<const Zone*, const PortalSide*, uint16_t>, std::vector<std::shared_ptr<Path>>> by_start_;
};

inline uint32_t world_gem_bits(const World& w, const Path& p) {
  uint32_t bits = 0;
  for (const Gem* g : p.gems) {
    auto id = w.gem_ids.find(g);
    if (id != w.gem_ids.end()) bits |= 1u << id->second;
  }
  return bits;
}

// The quickest journey for every ending tag that the paths allow.
inline std::map<std::string, Journey> find_journeys(const World& w, const PathIndex& index) {
  struct Node {
    const Zone* zone;
    const PortalSide* side;  // arrived by
    uint16_t state;
    uint32_t gems;
    auto key() const { return std::tie(zone, side, state, gems); }
    bool operator<(const Node& o) const { return key() < o.key(); }
  };
  struct Seen {
    uint32_t ticks;
    bool has_parent;
    Node parent;
    std::shared_ptr<Path> path;  // from the parent to here
  };
  std::map<Node, Seen> seen;
  using Entry = std::tuple<uint32_t, uint64_t, Node>;
  auto later = [](const Entry& a, const Entry& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) > std::tie(std::get<0>(b), std::get<1>(b));
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
  uint64_t order = 0;
  std::map<std::string, Journey> ends;

  auto walk_back = [&](Node n, std::vector<std::shared_ptr<Path>>& out) {
    for (;;) {
      const Seen& s = seen.at(n);
      if (!s.has_parent) break;
      out.insert(out.begin(), s.path);
      n = s.parent;
    }
  };

  auto start = w.connections.find(&w.start_side);
  if (start == w.connections.end() || !start->second.zone) return ends;
  const Node first{start->second.zone, start->second.side,
                   through_portal(w.start_side, WorldState(), *start->second.side, start->second.flip).value, 0};
  seen[first] = Seen{0, false, first, nullptr};
  open.emplace(0, order++, first);
  while (!open.empty()) {
    const auto [ticks, ord, n] = open.top();
    open.pop();
    if (seen.at(n).ticks != ticks) continue;
    for (const auto& p : index.from(n.zone, n.side, WorldState(n.state / 2u, n.state % 2u != 0))) {
      auto c = w.connections.find(p->to_portal);
      if (c == w.connections.end()) continue;
      const uint32_t gems = n.gems | world_gem_bits(w, *p);
      const uint32_t t = ticks + p->ticks;
      const WorldState arrive = through_portal(*p->to_portal, p->world_state, *c->second.side, c->second.flip);
      if (!c->second.zone) {
        const std::string tag = journey_end_tag(arrive, std::popcount(gems), w.gem_ids.size());
        auto e = ends.find(tag);
        if (e != ends.end() && e->second.ticks <= t) continue;
        Journey j;
        walk_back(n, j.paths);
        j.paths.push_back(p);
        j.ticks = t;
        j.arrival = arrive;
        ends[tag] = j;
        continue;
      }
      const Node next{c->second.zone, c->second.side, arrive.value, gems};
      auto s = seen.find(next);
      if (s != seen.end() && s->second.ticks <= t) continue;
      seen[next] = Seen{t, true, n, p};
      open.emplace(t, order++, next);
    }
  }
  return ends;
}
