// Random worlds: a chain of zones grown outward from the start side, each
// entered through a portal that one of its claims (taking all its gems) can
// use in the world state the traveller arrives with; the sides left open are
// then joined in random pairs and every collectable gem gets its own style.
//
// Every choice is ordered by positions (of zones in Zone::all_zones, of
// portals in their zone), never by addresses, so a seed gives the same
// world wherever the zones lie in memory.
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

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

// A random integer in the closed range [min, max]; a range of one value
// takes nothing from the generator.
uint32_t random_between(MT19937& rng, uint32_t min, uint32_t max) {
  return randInt<MT19937, uint32_t>(rng, min, max);
}

template <typename Set>
typename Set::const_iterator random_element(MT19937& rng, const Set& set) {
  auto it = set.begin();
  std::advance(it, random_between(rng, 0, uint32_t(set.size() - 1)));
  return it;
}

struct Candidate {
  uint32_t index;  // position in Zone::all_zones
  const Zone* zone;
  uint32_t gems;  // collectable
};

// A place where a further zone may be attached: leaving `zone` (0 for the
// start side, else its position in Zone::all_zones plus 1) through portal
// `portal` in world state `state`.
using Place = std::tuple<uint32_t, uint32_t, uint16_t>;

// Where a candidate may be entered: its portal index and the flip to use.
using Entry = std::pair<uint32_t, bool>;

// The working data of one generation.
struct Growth {
  Growth(World& w, uint64_t seed, uint32_t wanted) : world(w), rng(uint32_t(seed & 0xFFFFFFFFu)), wanted_gems(wanted) {}

  World& world;
  MT19937 rng;
  uint32_t wanted_gems;
  std::vector<Candidate> candidates;
  std::set<Place> can_reach;
  uint32_t gem_count = 0;
  bool first_step = true;
  bool may_go_gemless = true;
  bool told_small_hub = false;

  const Zone* zone_at(uint32_t z) const { return z == 0 ? nullptr : Zone::all_zones[z - 1]; }
  const PortalSide& side_at(uint32_t z, uint32_t p) const {
    return z == 0 ? world.start_side : Zone::all_zones[z - 1]->portals[p];
  }
};

// The zones that may be placed, in their loaded order; zones whose gems
// some claim never takes are left out.
std::vector<Candidate> candidates_of(const std::vector<Zone*>& all) {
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
  return candidates;
}

void shuffle_candidates(Growth& g) {
  const uint32_t m = uint32_t(g.candidates.size());
  for (uint32_t i = 0; i < m; ++i)
    std::swap(g.candidates[i], g.candidates[random_between(g.rng, i, m - 1)]);
}

// Hubs first in the first step; later gemless zones first now and then, but
// never twice in a row, else zones with gems first.
void sort_candidates(Growth& g) {
  const auto hub_order = [](const Candidate& a, const Candidate& b) {
    const auto rank = [](const Candidate& c) { return (c.gems > 0 ? 2 : 0) + (c.zone->portals.size() >= 3 ? 0 : 1); };
    return rank(a) < rank(b);
  };
  const auto gemless_first = [](const Candidate& a, const Candidate& b) { return (a.gems > 0) < (b.gems > 0); };
  const auto gems_first = [](const Candidate& a, const Candidate& b) { return (a.gems > 0) > (b.gems > 0); };
  if (g.first_step) {
    std::stable_sort(g.candidates.begin(), g.candidates.end(), hub_order);
  } else if (g.may_go_gemless && random_between(g.rng, 0, 1) == 1) {
    std::stable_sort(g.candidates.begin(), g.candidates.end(), gemless_first);
    g.may_go_gemless = false;
  } else {
    std::stable_sort(g.candidates.begin(), g.candidates.end(), gems_first);
    g.may_go_gemless = true;
  }
}

// The first candidate that fits the gem budget and that some claim taking
// all its gems enters from (sr, wr); its entries go to `possible`. Returns
// the number of candidates when none does.
size_t choose_candidate(Growth& g, const PortalSide& sr, WorldState wr, std::set<Entry>& possible) {
  for (size_t i = 0; i < g.candidates.size(); ++i) {
    const Candidate& f = g.candidates[i];
    if (g.first_step && f.zone->portals.size() < 3) {
      // The first zone is the hub the rest grows from; a smaller zone
      // cannot be one, so it is passed over here.
      if (!g.told_small_hub) log_info() << "WTF we are trying to start on a 3-portal zone here." << std::endl;
      g.told_small_hub = true;
      continue;
    }
    if (g.gem_count + f.gems > g.wanted_gems) continue;
    const uint8_t all_mask = all_gems_mask(f.gems);
    for (bool flip : {false, true})
      for (const Claim& c : f.zone->claims)
        if (valid_claim(*f.zone, c) && c.gems == all_mask &&
            through_portal(sr, wr, f.zone->portals[c.from], flip) == c.state)
          possible.emplace(c.from, flip);
    if (!possible.empty()) return i;
  }
  return g.candidates.size();
}

// One step of the chain: a zone attached at a random place. False when the
// chain stops here.
bool grow_step(Growth& g) {
  const auto r = random_element(g.rng, g.can_reach);
  const auto [zr_index, sr_index, wr_value] = *r;
  const Zone* zr = g.zone_at(zr_index);
  const PortalSide& sr = g.side_at(zr_index, sr_index);
  const WorldState wr = WorldState::from_value(wr_value);

  shuffle_candidates(g);
  sort_candidates(g);
  if (g.candidates.empty()) return false;

  std::set<Entry> possible_portals;
  const size_t chosen = choose_candidate(g, sr, wr, possible_portals);
  if (chosen == g.candidates.size()) return false;

  const Candidate f = g.candidates[chosen];
  g.candidates.erase(g.candidates.begin() + ptrdiff_t(chosen));
  // Every place at this side goes: the side is about to be connected.
  for (auto it = g.can_reach.begin(); it != g.can_reach.end();) {
    if (std::get<0>(*it) == zr_index && std::get<1>(*it) == sr_index)
      it = g.can_reach.erase(it);
    else
      ++it;
  }

  const auto [p, flip] = *random_element(g.rng, possible_portals);
  const PortalSide& h = f.zone->portals[p];
  g.world.zones.push_back(f.zone);
  g.world.connections.emplace(&sr, PortalConnection{f.zone, &h, flip});
  g.world.connections.emplace(&h, PortalConnection{zr, &sr, flip});

  const WorldState arrive = through_portal(sr, wr, h, flip);
  for (const Claim& c : f.zone->claims)
    if (valid_claim(*f.zone, c) && c.from == p && c.to != p && c.state == arrive)
      g.can_reach.emplace(f.index + 1, c.to, c.state.value);

  g.first_step = false;
  g.gem_count += f.gems;
  return true;
}

// Zones attached from the start side outward until the gem budget is met
// or nothing more can be attached.
void grow_chain(Growth& g) {
  g.can_reach.emplace(0, 0, 0);
  while (!g.can_reach.empty() && g.gem_count < g.wanted_gems)
    if (!grow_step(g)) break;
}

// The sides still open, joined in random pairs; an odd one out joins itself.
void join_open_sides(World& w, MT19937& rng) {
  std::vector<std::pair<const Zone*, const PortalSide*>> open;
  for (const Zone* z : w.zones)
    for (const PortalSide& s : z->portals)
      if (!w.connections.count(&s)) open.emplace_back(z, &s);
  const uint32_t l = uint32_t(open.size());
  for (uint32_t i = 0; i < l; ++i) std::swap(open[i], open[i + random_between(rng, 0, l - 1 - i)]);
  if (open.size() % 2 == 1) {
    const bool flip = random_between(rng, 0, 1) == 1;
    w.connections.emplace(open.back().second, PortalConnection{open.back().first, open.back().second, flip});
    open.pop_back();
  }
  for (size_t i = 0; i + 1 < open.size(); i += 2) {
    const bool flip = random_between(rng, 0, 1) == 1;
    w.connections.emplace(open[i].second, PortalConnection{open[i + 1].first, open[i + 1].second, flip});
    w.connections.emplace(open[i + 1].second, PortalConnection{open[i].first, open[i].second, flip});
  }
}

// Every connection has its matching reverse, every side is connected, and
// the start side leads into a zone.
void check_connections(const World& w) {
  for (const auto& [side, other] : w.connections) {
    auto back = w.connections.find(other.side);
    ASSERT(back != w.connections.end() && back->second.side == side && back->second.flip == other.flip);
  }
  for (const Zone* z : w.zones)
    for (const PortalSide& s : z->portals) {
      auto c = w.connections.find(&s);
      ASSERT(c != w.connections.end() && w.connections.at(c->second.side).zone == z);
    }
  auto start = w.connections.find(&w.start_side);
  ASSERT(start != w.connections.end() && w.connections.at(start->second.side).zone == nullptr);
}

// Each collectable gem its own style, at random among the first ones.
void give_gem_styles(World& w, MT19937& rng, const std::vector<const GemStyle*>& styles, uint32_t wanted_gems) {
  std::vector<const Gem*> gems;
  for (const Zone* z : w.zones)
    for (const Gem& g : z->gems)
      if (g.collectable()) gems.push_back(&g);
  const uint32_t n = uint32_t(gems.size());
  for (uint32_t i = 0; i < n; ++i) std::swap(gems[i], gems[i + random_between(rng, 0, n - 1 - i)]);
  for (size_t i = 0; i < gems.size(); ++i) {
    ASSERT(i < wanted_gems && i < styles.size());
    w.gem_styles.emplace(gems[i], styles[i]);
  }
}

}  // namespace

void World::generate(uint64_t seed, uint32_t wanted_gems) {
  const std::vector<const GemStyle*> styles = style_list ? style_list() : std::vector<const GemStyle*>{};
  ASSERT(wanted_gems >= 1 && wanted_gems <= styles.size());

  zones.clear();
  connections.clear();
  gem_styles.clear();
  name = "world-" + std::to_string(seed);
  start_side = PortalSide();
  start_side.name = "start";
  Growth g(*this, seed, wanted_gems);

  g.candidates = candidates_of(Zone::all_zones);
  grow_chain(g);
  if (zones.empty()) {
    // No zone set can make a world here; leave one without zones rather
    // than a start side that leads nowhere.
    log_error() << "World generation placed no zone." << std::endl;
    init();
    return;
  }
  join_open_sides(*this, g.rng);
  std::sort(zones.begin(), zones.end(), [](const Zone* a, const Zone* b) { return a->name < b->name; });
  check_connections(*this);
  give_gem_styles(*this, g.rng, styles, wanted_gems);
  init();
}
