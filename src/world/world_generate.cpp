// Random worlds: a chain of zones grown outward from the start side, each
// entered through a portal that one of its claims (taking all its gems) can
// use in the world state the traveller arrives with. The first zone is
// entered only where it opens ahead of the arriving vehicle.
//
// Every choice is ordered by positions (of zones in Zone::all_zones, of
// portals in their zone), never by addresses, so a seed gives the same
// world wherever the zones lie in memory.
#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/log.h"
#include "core/random.h"
#include "world/world.h"

namespace {

uint32_t collectable_gems(const Zone& z) {
  uint32_t n = 0;
  for (const Gem& g : z.gems)
    if (g.collectable()) ++n;
  return n;
}

// The claim mask that takes every collectable gem of a zone (low 8 bits).
uint8_t all_gems_mask(uint32_t n) { return uint8_t(((uint64_t(1) << std::min(n, 8u)) - 1) & 0xFF); }

bool valid_claim(const Zone& z, const Claim& c) { return c.from < z.portals.size() && c.to < z.portals.size(); }

// Whether a run entering at portal p opens ahead: the vehicle comes out
// moving along (u.y, -u.x) (u the portal's up direction) and going back
// ends the journey when this is the world's first zone, so at least one
// collectable gem or other portal must lie level with the portal or beyond
// it along that way. A side that faces a wall with everything behind it
// would trap a newcomer there.
bool opens_ahead(const Zone& z, size_t p) {
  const PortalSide& at = z.portals[p];
  const Vector2d u = DirectionVectors[at.up_dir % Directions];
  const Vector2d ahead(u.y, -u.x);
  const auto not_behind = [&](const Vector2d& to) {
    return (to.x - at.pos.x) * ahead.x + (to.y - at.pos.y) * ahead.y >= 0.0;
  };
  for (size_t i = 0; i < z.portals.size(); ++i)
    if (i != p && not_behind(z.portals[i].pos)) return true;
  for (const Gem& g : z.gems)
    if (g.collectable() && not_behind(Vector2d(g.pos.x, g.pos.y))) return true;
  return false;
}

// A place where a further zone may be attached: leaving `zone` (0 for the
// start side, else its position in Zone::all_zones plus 1) through portal
// `portal` in world state `state`.
using Place = std::tuple<uint32_t, uint32_t, uint16_t>;

template <typename Set>
typename Set::const_iterator random_element(MT19937& rng, const Set& set) {
  auto it = set.begin();
  std::advance(it, randInt<MT19937, uint32_t>(rng, 0, uint32_t(set.size() - 1)));
  return it;
}

}  // namespace

void World::generate(uint64_t seed, uint32_t wanted_gems) {
  const std::vector<const GemStyle*> styles = style_list ? style_list() : std::vector<const GemStyle*>{};
  ASSERT(wanted_gems >= 1 && wanted_gems <= styles.size());

  zones.clear();
  connections.clear();
  gem_styles.clear();
  name = "world-" + std::to_string(seed);
  MT19937 rng(uint32_t(seed & 0xFFFFFFFFu));
  start_side = PortalSide();
  start_side.name = "start";

  // Places name zones by position; these turn them back.
  const std::vector<Zone*>& all = Zone::all_zones;
  const auto zone_at = [&](uint32_t z) -> const Zone* { return z == 0 ? nullptr : all[z - 1]; };
  const auto side_at = [&](uint32_t z, uint32_t p) -> const PortalSide* {
    return z == 0 ? &start_side : &all[z - 1]->portals[p];
  };

  struct Candidate {
    uint32_t index;  // position in Zone::all_zones
    const Zone* zone;
    uint32_t gems;
  };
  std::vector<Candidate> candidates;
  for (uint32_t i = 0; i < all.size(); ++i) {
    const Zone& z = *all[i];
    if (z.name.rfind("x-", 0) == 0 || z.name == "clover") continue;
    const uint32_t n = collectable_gems(z);
    if (n > 1)
      log_warning() << "Zone " << z.name << " has more than one gem; this might break the trimming process."
                    << std::endl;
    uint8_t untaken = all_gems_mask(n);
    for (const Claim& c : z.claims) untaken &= uint8_t(~c.gems);
    if (untaken != 0) {
      log_warning() << "Zone " << z.name << " doesn't have claims for all gems; skipping." << std::endl;
      continue;
    }
    candidates.push_back(Candidate{i, &z, n});
  }

  std::set<Place> can_reach{Place(0, 0, 0)};
  uint32_t gem_count = 0;
  bool first_step = true;
  bool may_go_gemless = true;
  bool told_small_hub = false;

  const auto hub_order = [](const Candidate& a, const Candidate& b) {
    const auto rank = [](const Candidate& c) { return (c.gems > 0 ? 2 : 0) + (c.zone->portals.size() >= 3 ? 0 : 1); };
    return rank(a) < rank(b);
  };
  const auto gemless_first = [](const Candidate& a, const Candidate& b) { return (a.gems > 0) < (b.gems > 0); };
  const auto gems_first = [](const Candidate& a, const Candidate& b) { return (a.gems > 0) > (b.gems > 0); };

  while (!can_reach.empty() && gem_count < wanted_gems) {
    const auto r = random_element(rng, can_reach);
    const auto [zr_index, sr_index, wr_value] = *r;
    const Zone* zr = zone_at(zr_index);
    const PortalSide& sr = *side_at(zr_index, sr_index);
    const WorldState wr = WorldState::from_value(wr_value);

    const uint32_t m = uint32_t(candidates.size());
    for (uint32_t i = 0; i < m; ++i) std::swap(candidates[i], candidates[randInt<MT19937, uint32_t>(rng, i, m - 1)]);
    if (first_step) {
      std::stable_sort(candidates.begin(), candidates.end(), hub_order);
    } else if (may_go_gemless && randInt<MT19937, uint32_t>(rng, 0, 1) == 1) {
      std::stable_sort(candidates.begin(), candidates.end(), gemless_first);
      may_go_gemless = false;
    } else {
      std::stable_sort(candidates.begin(), candidates.end(), gems_first);
      may_go_gemless = true;
    }
    if (candidates.empty()) break;

    size_t chosen = candidates.size();
    std::set<std::pair<uint32_t, bool>> possible_portals;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const Candidate& f = candidates[i];
      if (first_step && f.zone->portals.size() < 3) {
        // The first zone is the hub the rest grows from; a smaller zone
        // cannot be one, so it is passed over here.
        if (!told_small_hub) log_info() << "WTF we are trying to start on a 3-portal zone here." << std::endl;
        told_small_hub = true;
        continue;
      }
      if (gem_count + f.gems > wanted_gems) continue;
      const uint8_t all_mask = all_gems_mask(f.gems);
      for (bool flip : {false, true})
        for (const Claim& c : f.zone->claims)
          if (valid_claim(*f.zone, c) && c.gems == all_mask &&
              through_portal(sr, wr, f.zone->portals[c.from], flip) == c.state)
            possible_portals.emplace(c.from, flip);
      // The first zone must be enterable somewhere that opens ahead.
      if (first_step && std::none_of(possible_portals.begin(), possible_portals.end(),
                                     [&](const auto& e) { return opens_ahead(*f.zone, e.first); }))
        possible_portals.clear();
      if (!possible_portals.empty()) {
        chosen = i;
        break;
      }
    }
    if (chosen == candidates.size()) break;

    const Candidate f = candidates[chosen];
    candidates.erase(candidates.begin() + ptrdiff_t(chosen));
    // Every place at this side goes: the side is about to be connected.
    for (auto it = can_reach.begin(); it != can_reach.end();) {
      if (std::get<0>(*it) == zr_index && std::get<1>(*it) == sr_index)
        it = can_reach.erase(it);
      else
        ++it;
    }

    auto [p, flip] = *random_element(rng, possible_portals);
    if (first_step && !opens_ahead(*f.zone, p)) {
      // Drawn again among the sides that open ahead only when the first
      // draw met one that does not, so every other draw stays as it was.
      std::set<std::pair<uint32_t, bool>> ahead;
      for (const auto& e : possible_portals)
        if (opens_ahead(*f.zone, e.first)) ahead.insert(e);
      std::tie(p, flip) = *random_element(rng, ahead);
    }
    const PortalSide& h = f.zone->portals[p];
    zones.push_back(f.zone);
    connections.emplace(&sr, PortalConnection{f.zone, &h, flip});
    connections.emplace(&h, PortalConnection{zr, &sr, flip});

    const WorldState arrive = through_portal(sr, wr, h, flip);
    for (const Claim& c : f.zone->claims)
      if (valid_claim(*f.zone, c) && c.from == p && c.to != p && c.state == arrive)
        can_reach.emplace(f.index + 1, c.to, c.state.value);

    first_step = false;
    gem_count += f.gems;
  }

  if (zones.empty()) {
    // No zone set can make a world here; leave one without zones rather
    // than a start side that leads nowhere and half-made connections.
    log_error() << "World generation placed no zone." << std::endl;
    init();
    return;
  }

  // Join the sides still open, in random pairs.
  std::vector<std::pair<const Zone*, const PortalSide*>> open;
  for (const Zone* z : zones)
    for (const PortalSide& s : z->portals)
      if (!connections.count(&s)) open.emplace_back(z, &s);
  const uint32_t l = uint32_t(open.size());
  for (uint32_t i = 0; i < l; ++i) std::swap(open[i], open[i + randInt<MT19937, uint32_t>(rng, 0, l - 1 - i)]);
  if (open.size() % 2 == 1) {
    const bool flip = randInt<MT19937, uint32_t>(rng, 0, 1) == 1;
    connections.emplace(open.back().second, PortalConnection{open.back().first, open.back().second, flip});
    open.pop_back();
  }
  for (size_t i = 0; i + 1 < open.size(); i += 2) {
    const bool flip = randInt<MT19937, uint32_t>(rng, 0, 1) == 1;
    connections.emplace(open[i].second, PortalConnection{open[i + 1].first, open[i + 1].second, flip});
    connections.emplace(open[i + 1].second, PortalConnection{open[i].first, open[i].second, flip});
  }

  std::sort(zones.begin(), zones.end(), [](const Zone* a, const Zone* b) { return a->name < b->name; });

  // Every connection has its matching reverse, and every side is connected.
  for (const auto& [side, other] : connections) {
    auto back = connections.find(other.side);
    ASSERT(back != connections.end() && back->second.side == side && back->second.flip == other.flip);
  }
  for (const Zone* z : zones)
    for (const PortalSide& s : z->portals) {
      auto c = connections.find(&s);
      ASSERT(c != connections.end() && connections.at(c->second.side).zone == z);
    }
  auto start = connections.find(&start_side);
  ASSERT(start != connections.end() && connections.at(start->second.side).zone == nullptr);

  // Each collectable gem its own style.
  std::vector<const Gem*> gems;
  for (const Zone* z : zones)
    for (const Gem& g : z->gems)
      if (g.collectable()) gems.push_back(&g);
  const uint32_t g = uint32_t(gems.size());
  for (uint32_t i = 0; i < g; ++i) std::swap(gems[i], gems[i + randInt<MT19937, uint32_t>(rng, 0, g - 1 - i)]);
  for (size_t i = 0; i < gems.size(); ++i) {
    ASSERT(i < wanted_gems && i < styles.size());
    gem_styles.emplace(gems[i], styles[i]);
  }

  init();
}
