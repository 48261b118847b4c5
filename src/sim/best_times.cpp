/*
 * Builds and searches a graph of zone traversals on a background thread. PathsComputer turns the
 * world's claims and recorded paths into PortalEdge batches and hands them to PathsComputeThread.
 * Its worker merges each batch into a sorted edge list, resets its table and runs a Dijkstra-style
 * search from the start state, one slice of expansions at a time. Each table word packs a tick
 * count with open and pending flags, so best_from can read it unlocked while the search grows.
 * best_from picks the cheapest final state over subsets of collected gems, then steps one edge
 * back with from_state to name the exit portal and the gems for the current zone.
 */
#include "sim/best_times.h"

#include <pthread.h>

#include <algorithm>
#include <tuple>

#include "core/log.h"
#include "world/map_heap.h"
#include "world/world.h"

// Wraps a MapHeap keyed by ticks with state indices as values; only expand_one and thread_main use
// it, both on the worker thread.
struct PathsComputeThread::Heap {
  MapHeap<uint32_t, uint32_t> h;
};

// [SECTION] The worker

PathsComputeThread::PathsComputeThread(uint32_t gems, uint32_t portals, uint32_t start_state)
    : _gems(gems), portals(portals), start_state(start_state), heap(std::make_unique<Heap>()) {
  // One word per (portal, gem subset, 4-bit world state): 10 portals and 3 gems give (10 << 3) *
  // 16 = 1280 words. Each word starts as UNREACHED, which is OPEN_BIT plus the largest tick count,
  // without PENDING_BIT.
  table_size = (size_t(portals) << gems) * 16;
  best_ticks_to.reset(new std::atomic<uint32_t>[table_size]);
  for (size_t i = 0; i < table_size; ++i) best_ticks_to[i].store(UNREACHED, std::memory_order_relaxed);
  ASSERT(start_state < table_size);
}

PathsComputeThread::~PathsComputeThread() {
  // Stops at the worker's next check without finishing the search, then joins.
  if (worker.joinable()) stop_thread(false);
}

uint32_t PathsComputeThread::ps_to_portalstate(uint32_t portal, uint32_t world_state) const {
  ASSERT(portal < portals);
  // Packs a portal id and a world state below 16 into the index used by PortalEdge fields and
  // first_edge: portal 3 with state 5 gives 53.
  return portal * 16 + world_state;
}

uint32_t PathsComputeThread::gps_to_state(uint32_t portal, uint32_t gem_bits,
                                          uint32_t world_state) const {
  ASSERT(uint64_t(gem_bits) < (uint64_t(1) << _gems));
  ASSERT(world_state < 16U);
  ASSERT(portal < portals);
  // Gem bits sit between the portal id and the 4-bit world state: with 3 gems, portal 2, gems
  // 0b101 and state 7 give ((2 << 3) | 5) << 4 | 7 = 343.
  const uint32_t state = ((portal << _gems) | gem_bits) << 4 | world_state;
  ASSERT(state < table_size);
  return state;
}

void PathsComputeThread::hand_over(std::vector<PortalEdge> batch) {
  // The flags are reset before the new thread starts, so a flag left by an earlier stop_thread
  // cannot end the new worker at once.
  if (!worker.joinable()) {
    quit_flag = false;
    finish_flag = false;
    computing = true;
    worker = std::thread([this] {
      pthread_setname_np(pthread_self(), "paths");
      thread_main();
    });
  }
  std::lock_guard<std::mutex> lock(mutex);
  pending.push_back(std::move(batch));
  computing = true;
  cond.notify_all();
}

void PathsComputeThread::stop_thread(bool finish) {
  ASSERT(!quit_flag);
  ASSERT(!finish_flag);
  {
    // The flag is set under the mutex so the worker sees it on its next check or wake-up.
    // quit_flag ends the loop even mid-search; finish_flag ends it only once the heap and the
    // queue are both empty.
    std::lock_guard<std::mutex> lock(mutex);
    if (finish)
      finish_flag = true;
    else
      quit_flag = true;
    cond.notify_all();
  }
  worker.join();
}

void PathsComputeThread::thread_main() {
  // The mutex is held except while expanding or rebuilding the index, so pending and the flags are
  // only read locked, and a new batch interrupts a search after at most ExpandSlice expansions.
  std::unique_lock<std::mutex> lock(mutex);
  edges.clear();
  first_edge.assign(size_t(portals) * 16, 0);
  best_ticks_to[start_state].store(0, std::memory_order_relaxed);
  while (!quit_flag) {
    // A search is underway and no batch waits: expand a slice unlocked, then relock to look for a
    // quit or a new batch.
    if (!heap->h.empty() && pending.empty()) {
      lock.unlock();
      for (unsigned i = 0; i < ExpandSlice && !heap->h.empty(); ++i) expand_one();
      lock.lock();
      continue;
    }
    if (heap->h.empty() && pending.empty()) {
      // Idle: computing is cleared so queries know their answers are final; the worker then leaves
      // if finishing, else sleeps until hand_over or stop_thread notifies.
      computing = false;
      if (finish_flag) break;
      cond.wait(lock);
      continue;
    }
    // All queued batches are merged and sorted by source portal state, so the edges leaving one
    // portal state are contiguous for expand_one.
    for (auto& batch : pending) edges.insert(edges.end(), batch.begin(), batch.end());
    pending.clear();
    computing = true;
    std::sort(edges.begin(), edges.end(), [](const PortalEdge& a, const PortalEdge& b) {
      return std::tie(a.portalstate_from, a.portalstate_to, a.gems, a.ticks) <
             std::tie(b.portalstate_from, b.portalstate_to, b.gems, b.ticks);
    });
    lock.unlock();
    // Only this thread changes `edges`, so reading it unlocked is safe.
    size_t e = 0;
    // first_edge[ps] becomes the index of the first edge whose portalstate_from is at least ps.
    // Sorted sources 0, 0, 32 give 0 for ps 0 and 2 for ps 1 through 32.
    for (uint32_t ps = 0; ps < first_edge.size(); ++ps) {
      while (e < edges.size() && edges[e].portalstate_from < ps) ++e;
      first_edge[ps] = uint32_t(e);
      ASSERT(e == edges.size() || ps <= edges[e].portalstate_from);
    }
    // Every batch restarts the search from scratch. The heap is emptied and all words return to
    // UNREACHED. The start state is then seeded as ORIGIN, open and pending at 0 ticks, matching
    // its heap key.
    heap->h.clear();
    for (size_t i = 0; i < table_size; ++i) best_ticks_to[i].store(UNREACHED, std::memory_order_relaxed);
    best_ticks_to[start_state].store(ORIGIN, std::memory_order_relaxed);
    heap->h.insert(0, start_state);
    lock.lock();
  }
  // On exit only the heap and the index are dropped; edges and table words stay, so from_state and
  // word still answer after the worker stops.
  lock.unlock();
  heap->h.clear();
  first_edge.clear();
}

void PathsComputeThread::expand_one() {
  uint32_t ticks = 0, s = 0;
  heap->h.extract_min(ticks, s);
  ASSERT(s < table_size);
  const uint32_t val = word(s);
  ASSERT(ticks == (val & TICKS_MASK));
  ASSERT(val & PENDING_BIT);
  ASSERT(val & OPEN_BIT);
  // The cheapest open state is settled: its word keeps only its ticks, without OPEN_BIT and
  // PENDING_BIT, which marks it final for best_from and for the check below.
  best_ticks_to[s].store(ticks, std::memory_order_relaxed);

  // The state is unpacked from the low end: 4 bits of world state, then _gems bits of gems, then
  // the portal id.
  const uint32_t ws = s & 15;
  const uint32_t gem_bits = (s >> 4) & uint32_t((uint64_t(1) << _gems) - 1);
  const uint32_t portal = (s >> 4) >> _gems;
  const uint32_t ps = ps_to_portalstate(portal, ws);
  // Follows each edge leaving this portal state. The edge's gems are ORed into the successor's gem
  // bits, so a state's bits grow with the edges taken from the start.
  for (size_t i = first_edge[ps]; i < edges.size() && edges[i].portalstate_from == ps; ++i) {
    const PortalEdge& p = edges[i];
    const uint32_t next = gps_to_state(p.portalstate_to >> 4, gem_bits | p.gems, p.portalstate_to & 15);
    const uint32_t key = ticks + p.ticks;
    const uint32_t nv = word(next);
    if (!(nv & OPEN_BIT)) continue;  // final already
    // Only a strict improvement is relaxed. An UNREACHED word holds ticks 0x3fffffff, so smaller
    // sums enter the heap. For example, 500 ticks plus an edge of 300 gives key 800, stored as 800
    // | ORIGIN, open and pending.
    if (key >= (nv & TICKS_MASK)) continue;
    if (nv & PENDING_BIT)
      heap->h.decrease_key(key, next);
    else
      heap->h.insert(key, next);
    best_ticks_to[next].store(key | ORIGIN, std::memory_order_relaxed);
  }
}

bool PathsComputeThread::from_state(uint32_t state, uint32_t* par_ticks, uint32_t* next_state) {
  ASSERT(state < table_size);
  const uint32_t d = word(state) & TICKS_MASK;
  // Dropping the gem bits recovers portal * 16 + world state.
  const uint32_t ps = state >> (4 + _gems) << 4 | (state & 15);
  const uint32_t bits = (state >> 4) & uint32_t((uint64_t(1) << _gems) - 1);
  // The worker changes edges only while it holds this mutex.
  std::lock_guard<std::mutex> lock(mutex);
  for (const PortalEdge& e : edges) {
    // Skipping ticks > d first keeps d - e.ticks below from wrapping.
    if (e.portalstate_to != ps || e.ticks > d) continue;
    // The predecessor either already held all of bits or lacked exactly the edge's gems; other
    // subsets are not tried. With d 800, an edge of 300 and a predecessor word of 500 ticks, 500
    // <= 500 matches.
    uint32_t candidates[2] = {bits, bits & ~e.gems};
    const int count = e.gems ? 2 : 1;
    for (int c = 0; c < count; ++c) {
      const uint32_t from = gps_to_state(e.portalstate_from >> 4, candidates[c], e.portalstate_from & 15);
      ASSERT(from < table_size);
      if ((word(from) & TICKS_MASK) <= d - e.ticks) {
        *par_ticks = e.ticks;
        *next_state = from;
        return true;
      }
    }
  }
  return false;
}

// [SECTION] The computer

PathsComputer::PathsComputer(const World* world) : world(world) {
  ASSERT(world);
  const uint64_t G = world->gem_ids.size();
  const uint64_t P = world->portal_ids.size();
  // The table holds P x 2^G x 16 words and states must fit 32 bits.
  if (G >= 27 || ((P * 16) << G) > World::MaxSearchStates) {
    log_warning() << "World '" << world->name << "' is too large for best times: " << P
                  << " portal sides and " << G << " gems." << std::endl;
    return;
  }
  // World records may leave the start side unconnected: no route starts.
  auto f = world->connections.find(&world->start_side);
  if (f == world->connections.end()) {
    log_warning() << "World '" << world->name << "' has no connection at its start side: no best times."
                  << std::endl;
    return;
  }
  ASSERT(f->second.side != nullptr);
  auto fid = world->portal_ids.find(f->second.side);
  ASSERT(fid != world->portal_ids.end());
  const uint32_t ws =
      through_portal(world->start_side, WorldState(), *f->second.side, f->second.flip).value;
  // The search starts on the far side of the start portal, with no gems and the world state after
  // crossing.
  const uint32_t start_state = ((fid->second << G) | 0) << 4 | ws;
  compute = std::make_unique<PathsComputeThread>(uint32_t(G), uint32_t(P), start_state);
  add_claims();
}

PathsComputer::~PathsComputer() {
  if (compute && compute->running()) compute->stop_thread(false);
}

bool PathsComputer::computing() const { return compute && compute->is_computing(); }

bool PathsComputer::cross(const PortalSide* side, WorldState ws, uint32_t* portal,
                          uint32_t* state) const {
  auto f = world->connections.find(side);
  // An unconnected side gives false; otherwise the far side's id and the state that through_portal
  // gives.
  if (f == world->connections.end()) return false;
  ASSERT(f->second.side != nullptr);
  auto i = world->portal_ids.find(f->second.side);
  ASSERT(i != world->portal_ids.end());
  *portal = i->second;
  *state = through_portal(*side, ws, *f->second.side, f->second.flip).value;
  return true;
}

void PathsComputer::add_claims() {
  ASSERT(world);
  if (!compute) return;
  std::vector<PortalEdge> batch;
  for (const Zone* zone : world->zones) {
    // Collectable gems of one zone must hold consecutive world ids, so a claim's zone-local gem
    // mask moves to world bits by shifting it by first_gem_id.
    uint32_t n = 0;
    uint32_t first_gem_id = -1U;
    for (const Gem& g : zone->gems) {
      if (!g.collectable()) continue;
      auto f = world->gem_ids.find(&g);
      ASSERT(f != world->gem_ids.end());
      if (n == 0) first_gem_id = f->second;
      ASSERT(f->second == first_gem_id + n);  // consecutive within a zone
      ++n;
    }
    for (const Claim& claim : zone->claims) {
      if (claim.from >= zone->portals.size() || claim.to >= zone->portals.size()) {
        log_info() << "Invalid from/to portal in claim." << std::endl;
        continue;
      }
      if (uint64_t(claim.gems) >= (uint64_t(1) << n)) {
        log_info() << "Invalid gems in claim." << std::endl;
        continue;
      }
      PortalEdge e;
      uint32_t portal = 0, state = 0;
      // A world may leave a portal unconnected: no route enters there.
      if (!cross(&zone->portals[claim.from], claim.state, &portal, &state)) {
        log_info() << "Claim through unconnected portal in " << zone->name << "." << std::endl;
        continue;
      }
      // The edge points backward: from the claim's exit portal, keeping the claim's world state,
      // to the far side of its entry portal.
      e.portalstate_to = compute->ps_to_portalstate(portal, state);
      auto to_id = world->portal_ids.find(&zone->portals[claim.to]);
      ASSERT(to_id != world->portal_ids.end());
      e.portalstate_from = compute->ps_to_portalstate(to_id->second, claim.state.value);
      e.ticks = claim.ticks;
      // Edge ticks must stay below PENDING_BIT to fit TICKS_MASK; an out-of-range count becomes
      // 6000 and a zero count becomes 1000.
      if (e.ticks >= 0x40000000u) {
        log_warning() << "Claim with too many ticks in " << zone->name << std::endl;
        e.ticks = 6000;
      } else if (e.ticks == 0) {
        log_warning() << "Extending zero-length claim in " << zone->name << std::endl;
        e.ticks = 1000;
      }
      // Zone gems with world ids 5 to 7 and claim gems 0b011 give 0b011 << 5 = 0x60. A zone with
      // no collectable gems gives 0, which avoids shifting by first_gem_id while it is still -1U.
      e.gems = n ? uint32_t(claim.gems) << first_gem_id : 0;
      batch.push_back(e);
    }
  }
  compute->hand_over(std::move(batch));
}

void PathsComputer::add_paths(const std::vector<PathPtr>& paths) {
  ASSERT(world);
  if (!compute) return;
  std::vector<PortalEdge> batch;
  for (const PathPtr& path : paths) {
    // Paths with no exit portal, or with ticks of -1U, are skipped.
    if (!path->to_portal || path->ticks == -1U) continue;
    uint32_t portal = 0, state = 0;
    if (!cross(path->from_portal, path->world_state, &portal, &state)) continue;
    if (path->ticks >= 0x40000000u) {
      log_warning() << "Skipping path owing to too many ticks." << std::endl;
      continue;
    }
    // A path through a zone of another world has no place here.
    auto to_id = world->portal_ids.find(path->to_portal);
    if (to_id == world->portal_ids.end()) continue;
    PortalEdge e;
    e.portalstate_to = compute->ps_to_portalstate(portal, state);
    e.portalstate_from = compute->ps_to_portalstate(to_id->second, path->world_state.value);
    e.ticks = path->ticks;
    bool known = true;
    // A path touching any gem outside this world is dropped whole, rather than kept without that
    // gem.
    for (const Gem* g : path->gems) {
      auto f = world->gem_ids.find(g);
      if (f == world->gem_ids.end()) {
        known = false;
        break;
      }
      e.gems |= uint32_t(1) << f->second;
    }
    if (known) batch.push_back(e);
  }
  compute->hand_over(std::move(batch));
}

void PathsComputer::best_from(const PortalSide* from_side, WorldState ws,
                              const std::vector<const Gem*>& gems, FutureInfo& info) {
  ASSERT(world);
  ASSERT(from_side);
  // Without a computer, settled means no answer will ever come. Otherwise it only says the worker
  // was idle at this moment.
  info = FutureInfo();
  if (!compute) {
    info.settled = true;  // refused: nothing will ever be known
    return;
  }
  info.settled = !compute->is_computing();
  uint32_t portal = 0, w = 0;
  // A world may leave a portal unconnected: no route is known from there.
  if (!cross(from_side, ws, &portal, &w)) return;
  const uint32_t G = compute->_gems;
  // With 5 gems, all = 0b11111, and have = 0b00101 leaves missing = 0b11010.
  const uint32_t all = uint32_t((uint64_t(1) << G) - 1);
  uint32_t have = 0;
  for (const Gem* g : gems) {
    auto f = world->gem_ids.find(g);
    ASSERT(f != world->gem_ids.end());
    have |= uint32_t(1) << f->second;
  }
  const uint32_t missing = all & ~have;

  // Gems collected already may be collected again on the best route: try
  // every subset of them, fewest first, in a fixed order.
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < G; ++i)
    if (have & (uint32_t(1) << i)) items.push_back(uint32_t(1) << i);
  bool found = false;
  uint32_t best_state = 0, best_ticks = 0;
  const size_t k = items.size();
  // Each subset size n starts from n trailing ones, the smallest permutation, so next_permutation
  // visits every arrangement before the size grows; k collected gems give 2^k lookups. With k 2
  // the order is: none, items[1], items[0], both.
  for (size_t n = 0; n <= k; ++n) {
    std::vector<int> flags(k, 0);
    for (size_t i = k - n; i < k; ++i) flags[i] = 1;
    do {
      uint32_t bits = missing;
      for (size_t i = 0; i < k; ++i)
        if (flags[i]) bits |= items[i];
      ASSERT(uint64_t(bits) < (uint64_t(1) << G));
      const uint32_t s = compute->gps_to_state(portal, bits, w);
      const uint32_t word = compute->word(s);
      // Only final words count. They carry no flag bits, so the word is the tick count itself; on
      // a tie the first subset found is kept.
      if (!(word & (PathsComputeThread::OPEN_BIT | PathsComputeThread::PENDING_BIT)) &&
          (!found || word < best_ticks)) {
        found = true;
        best_state = s;
        best_ticks = word;
      }
    } while (std::next_permutation(flags.begin(), flags.end()));
  }
  if (!found) return;

  uint32_t par = 0, next = 0;
  if (!compute->from_state(best_state, &par, &next)) return;
  // The word is re-read because a new batch may have reset the table since the scan. The answer
  // counts as settled only when the worker is idle and the word is still final.
  if (!(!compute->is_computing() && !(compute->word(best_state) & PathsComputeThread::OPEN_BIT)))
    info.settled = false;
  ASSERT(par <= best_ticks);
  info.par_ticks = par;
  info.rest_ticks = best_ticks - par;

  // The next state's portal id is decoded, then mapped back to a side by scanning portal_ids.
  const uint32_t next_portal = (next >> 4) >> G;
  for (const auto& [side, id] : world->portal_ids)
    if (id == next_portal) info.target_portal = side;
  if (!info.target_portal) log_warning() << "Didn't find target portal somehow." << std::endl;

  // Missing gems that the next state's bits lack are the ones the current zone's traversal
  // collects.
  const uint32_t next_bits = (next >> 4) & all;
  for (const auto& [gem, id] : world->gem_ids) {
    const uint32_t bit = uint32_t(1) << id;
    if ((missing & bit) && !(next_bits & bit)) info.gems.push_back(gem);
  }
}
