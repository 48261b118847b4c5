#pragma once
// The best-time computer: from the start of the current zone run, the
// fastest way to finish the whole journey through the world while taking
// every gem still missing. Every known traversal of a zone (the levels'
// claims, the team's recorded paths) becomes an edge between portal states,
// and a shortest-path search over (portal, gems, world state) runs backward
// from the journey's end on a worker thread "paths". Queries read the
// search table as it grows and say whether their answer is final.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/world_state.h"
#include "sim/path.h"

struct World;
struct PortalSide;
struct Gem;

// One traversal of a zone, pointing from its end back to its beginning.
struct PortalEdge {
  uint32_t portalstate_from = 0;  // exit portal id x 16 + the run's world state
  uint32_t portalstate_to = 0;    // the entry's far side id x 16 + the state there
  uint32_t ticks = 0;
  uint32_t gems = 0;  // bit i: world gem id i
};

// The answer of PathsComputer::best_from.
struct FutureInfo {
  const PortalSide* target_portal = nullptr;  // leave the current zone here
  uint32_t par_ticks = 0xFFFFFFFF;  // the best traversal of the current zone
  std::vector<const Gem*> gems;  // to collect in the current zone
  uint32_t rest_ticks = 0xFFFFFFFF;  // the journey after the current zone
  bool settled = false;  // the search is complete and the answer final
};

// The worker and its tables. Words of best_ticks_to are read and written
// as relaxed atomics: queries may see a search in progress.
class PathsComputeThread {
 public:
  static constexpr uint32_t OPEN_BIT = 0x80000000u;
  static constexpr uint32_t PENDING_BIT = 0x40000000u;
  static constexpr uint32_t TICKS_MASK = 0x3fffffffu;
  static constexpr uint32_t UNREACHED = 0xbfffffffu;
  static constexpr uint32_t ORIGIN = 0xc0000000u;
  static constexpr unsigned int ExpandSlice = 100;

  PathsComputeThread(uint32_t gems, uint32_t portals, uint32_t start_state);
  ~PathsComputeThread();
  PathsComputeThread(const PathsComputeThread&) = delete;
  PathsComputeThread& operator=(const PathsComputeThread&) = delete;

  // Appends a batch (starting the worker when none runs); every batch
  // restarts the search over all edges received so far.
  void hand_over(std::vector<PortalEdge> batch);
  // finish: stop once idle; else stop at the next check. Joins.
  void stop_thread(bool finish);
  bool running() const { return worker.joinable(); }

  uint32_t ps_to_portalstate(uint32_t portal, uint32_t world_state) const;
  uint32_t gps_to_state(uint32_t portal, uint32_t gem_bits, uint32_t world_state) const;

  uint32_t word(uint32_t state) const { return best_ticks_to[state].load(std::memory_order_relaxed); }
  bool is_computing() const { return computing.load(std::memory_order_relaxed); }
  // The edge of the best traversal out of `state` (a final word of d ticks):
  // par ticks and the next state, or false.
  bool from_state(uint32_t state, uint32_t* par_ticks, uint32_t* next_state);

  const uint32_t _gems;
  const uint32_t portals;
  const uint32_t start_state;

 private:
  void thread_main();
  void expand_one();

  std::unique_ptr<std::atomic<uint32_t>[]> best_ticks_to;
  size_t table_size = 0;
  std::atomic<bool> computing{false};
  std::list<std::vector<PortalEdge>> pending;
  std::vector<PortalEdge> edges;
  std::vector<uint32_t> first_edge;  // per portal state; the worker's own
  bool quit_flag = false;
  bool finish_flag = false;
  std::mutex mutex;
  std::condition_variable cond;
  std::thread worker;
  // The worker's heap, behind a pointer so this header needs no MapHeap.
  struct Heap;
  std::unique_ptr<Heap> heap;
};

class PathsComputer {
 public:
  // Queues the world's claims at once. A world whose search table would
  // not fit is refused with a warning: its answers stay unknown.
  explicit PathsComputer(const World* world);
  ~PathsComputer();
  PathsComputer(const PathsComputer&) = delete;
  PathsComputer& operator=(const PathsComputer&) = delete;

  void add_claims();
  void add_paths(const std::vector<PathPtr>& paths);
  // From the portal side the current zone run started at, in world state
  // ws, having collected `gems` so far.
  void best_from(const PortalSide* from_side, WorldState ws, const std::vector<const Gem*>& gems,
                 FutureInfo& info);
  bool computing() const;

  const World* world;
  std::unique_ptr<PathsComputeThread> compute;

 private:
  // The far side of a connected portal: its id and the world state there.
  bool cross(const PortalSide* side, WorldState ws, uint32_t* portal, uint32_t* state) const;
};
