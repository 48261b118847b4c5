/*
 * Turns the zones' claims into a graph of portal states and searches it for the best round trip
 * from the start. A portal state is 16 times the id of the side the traveller leaves through, plus
 * a world state value. init() numbers sides and gems and builds the sorted paths. solve() then
 * runs a shortest-time search over portal state and gem set pairs, stored in best_ticks_to at the
 * portal state shifted left by the gem count and or-ed with the set.
 */
#include "world/world.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "core/log.h"
#include "world/map_heap.h"

// Sorting by portal_state_from first keeps every path leaving one portal state in a single run,
// which solve()'s first_path relies on.
bool PortalPath::operator<(const PortalPath& o) const {
  return std::tie(portal_state_from, portal_state_to, gems, ticks) <
         std::tie(o.portal_state_from, o.portal_state_to, o.gems, o.ticks);
}

void World::init() {
  gem_ids.clear();
  portal_ids.clear();
  paths.clear();
  best_ticks_to.clear();

  portal_ids.emplace(&start_side, 0u);
  for (const Zone* zone : zones) {
    for (const PortalSide& p : zone->portals) portal_ids.emplace(&p, uint32_t(portal_ids.size()));
    for (const Gem& g : zone->gems)
      if (g.collectable()) gem_ids.emplace(&g, uint32_t(gem_ids.size()));
  }

  uint32_t instant = 0;
  for (const Zone* zone : zones) {
    // n counts the zone's collectable gems and first is the id of the first one; ids were handed
    // out zone by zone, so the zone's gems follow on from first.
    uint32_t n = 0;
    uint32_t first = 0;
    for (const Gem& g : zone->gems) {
      if (!g.collectable()) continue;
      if (n == 0) first = gem_ids.at(&g);
      ++n;
    }
    for (const Claim& claim : zone->claims) {
      if (claim.from >= zone->portals.size() || claim.to >= zone->portals.size()) {
        log_info() << "Invalid from/to portal in claim." << std::endl;
        continue;
      }
      // A mask may name only the zone's own gems: with n = 2, gems 0b101 shifted right by 2 leaves
      // 1 and the claim is dropped; with eight or more gems every bit is allowed.
      if (n < 8 && (uint32_t(claim.gems) >> n) != 0) {
        log_info() << "Invalid gems in claim." << std::endl;
        continue;
      }
      const PortalSide& entry = zone->portals[claim.from];
      auto c = connections.find(&entry);
      if (c == connections.end()) {
        // A world record may leave a portal unconnected; no route enters there.
        log_info() << "Claim through unconnected portal in " << zone->name << "." << std::endl;
        continue;
      }
      const PortalSide* other = c->second.side;
      ASSERT(other);
      auto other_id = portal_ids.find(other);
      ASSERT(other_id != portal_ids.end());
      PortalPath path;
      // The path starts where the traveller leaves the neighbouring zone, at the side joined to
      // the entry portal, with the claim's state carried back through that connection, so paths of
      // neighbouring zones chain on equal portal states.
      path.portal_state_from =
          16 * other_id->second + through_portal(entry, claim.state, *other, c->second.flip).value;
      path.portal_state_to = 16 * portal_ids.at(&zone->portals[claim.to]) + claim.state.value;
      path.ticks = claim.ticks;
      // Ticks above 0x80000000 become 6000 and zero becomes 1000, so every path costs at least one
      // tick.
      if (path.ticks > 0x80000000u) {
        log_warning() << "Claim with too many ticks in " << zone->name << std::endl;
        path.ticks = 6000;
      } else if (path.ticks == 0) {
        path.ticks = 1000;
        ++instant;
      }
      // Moves the zone's mask onto world gem ids: mask 0b10 in a zone whose first gem has id 5
      // becomes bit 6.
      path.gems = first < 32 ? uint32_t(uint64_t(claim.gems) << first) : 0;
      paths.push_back(path);
    }
  }
  std::stable_sort(paths.begin(), paths.end());
  if (instant > 0) log_info() << "NOTE: " << instant << " instant claims extended." << std::endl;
}

void World::solve(uint32_t* gems_out, uint32_t* ticks_out) {
  const uint64_t portals = portal_ids.size();
  const uint64_t gem_count = gem_ids.size();
  if (gems_out) *gems_out = 0;
  if (ticks_out) *ticks_out = 0xFFFFFFFFu;
  // The table has portals x 16 x 2^gems entries: 10 sides and 4 gems give 160 << 4 = 2560.
  if (gem_count >= 32 || (portals * 16) << gem_count > MaxSearchStates) {
    log_warning() << "World '" << name << "' is too large to solve: " << portals
                  << " portal sides and " << gem_count << " gems." << std::endl;
    return;
  }
  // No route leaves a start side without a connection.
  if (!connections.count(&start_side)) {
    log_warning() << "World '" << name << "' has no connection at its start side." << std::endl;
    return;
  }
  const uint32_t G = uint32_t(gem_count);
  const uint32_t gem_mask = (uint32_t(1) << G) - 1;

  // first_path[q] is the index of q's first path in the sorted list, or paths.size() when q has
  // none.
  std::vector<uint32_t> first_path(portals * 16, uint32_t(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) {
    uint32_t& f = first_path.at(paths[i].portal_state_from);
    if (f == paths.size()) f = uint32_t(i);
  }

  // Each entry starts open, not pending, with all tick bits set as the unreached time; once taken
  // from the heap it holds only its ticks, OPEN_BIT cleared.
  best_ticks_to.assign((portals * 16) << G, OPEN_BIT | TICKS_MASK);
  const uint32_t start = (portal_ids.at(&start_side) * 16) << G;
  best_ticks_to[start] = OPEN_BIT | PENDING_BIT;
  MapHeap<uint32_t, uint32_t> heap;
  heap.insert(0, start);

  while (!heap.empty()) {
    uint32_t t = 0, s = 0;
    heap.extract_min(t, s);
    ASSERT(s < best_ticks_to.size());
    const uint32_t val = best_ticks_to[s];
    ASSERT((val & OPEN_BIT) && (val & PENDING_BIT) && (val & TICKS_MASK) == t);
    best_ticks_to[s] = t;
    const uint32_t g = s & gem_mask;
    const uint32_t q = s >> G;
    for (size_t i = first_path[q]; i < paths.size() && paths[i].portal_state_from == q; ++i) {
      const PortalPath& p = paths[i];
      const uint32_t d = (p.portal_state_to << G) | p.gems | g;
      ASSERT(d < best_ticks_to.size());
      const uint32_t u = t + p.ticks;
      uint32_t& word = best_ticks_to[d];
      // Entries come off the heap in rising ticks, so a closed entry already holds no more than u
      // and is never reopened.
      if (u >= (word & TICKS_MASK)) continue;
      ASSERT(word & OPEN_BIT);
      if (word & PENDING_BIT)
        heap.decrease_key(u, d);
      else
        heap.insert(u, d);
      word = u | OPEN_BIT | PENDING_BIT;
    }
  }

  auto c = connections.find(&start_side);
  ASSERT(c != connections.end());
  const PortalSide* x = c->second.side;
  ASSERT(x);
  auto e = portal_ids.find(x);
  ASSERT(e != portal_ids.end());
  // The journey ends leaving through the side joined to the start, in the state that matches the
  // start's initial one.
  const uint32_t w = through_portal(start_side, WorldState(), *x, c->second.flip).value;
  const uint32_t portal_state = e->second * 16 + w;

  uint32_t best_gems = 0;
  uint32_t best_ticks = 0xFFFFFFFFu;
  // Most gems wins and ticks break ties: sets 0b011 in 500 ticks and 0b100 in 200 ticks give 2
  // gems and 500 ticks.
  for (uint32_t set = 0; set <= gem_mask; ++set) {
    const uint32_t word = best_ticks_to[(portal_state << G) | set];
    if (word & OPEN_BIT) continue;
    const uint32_t j = uint32_t(std::popcount(set));
    if (j > best_gems || (j == best_gems && word < best_ticks)) {
      best_gems = j;
      best_ticks = word;
    }
  }
  if (gems_out) *gems_out = best_gems;
  if (ticks_out) *ticks_out = best_ticks;
}

// The checks run in this order, so a mirrored arrival gives end-badmirror even with every gem
// taken.
const char* journey_end_tag(WorldState arrival, size_t journey_gems, size_t world_gems) {
  if (arrival.mirrored()) return "end-badmirror";
  if (arrival.gravity_dir() != 0) return "end-badgravity";
  if (journey_gems == 0) return "end-none";
  if (journey_gems == world_gems) return "end-full";
  return "end-some";
}
