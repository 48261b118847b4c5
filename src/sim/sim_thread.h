#pragma once
// The simulation of one run, computed ahead of its clients on a thread
// "sim" and kept as a tree of ticks: the root is the start, a point's
// children are the ticks reached by applying one control for one tick, and
// a run is a chain from the root. Clients stand on points through TreePtRef
// handles, queue controls on them and read the states they reach. A point
// is computed once, shared by every handle through it, and freed as soon as
// no handle can reach it: stepping back and forward again costs nothing.
//
// Locks: work_mutex (the work lists) before tree_mutex (points, handles'
// positions and pending controls) wherever both are held.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/control.h"
#include "sim/draw_state.h"
#include "sim/sim.h"
#include "sim/start.h"

class SimThread;

struct StateTreePt;

// A point's children by control: at most one per control, so at most
// ControlCount. Most points have one child, kept inline; more move to one
// array of ControlCount entries. Children keep their insertion order.
class ControlMap {
 public:
  using value_type = std::pair<Control, StateTreePt*>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  ControlMap() = default;
  ~ControlMap() {
    if (items != &one) delete[] items;
  }
  ControlMap(const ControlMap&) = delete;
  ControlMap& operator=(const ControlMap&) = delete;

  iterator begin() { return items; }
  iterator end() { return items + count; }
  const_iterator begin() const { return items; }
  const_iterator end() const { return items + count; }
  bool empty() const { return count == 0; }
  size_t size() const { return count; }

  iterator find(Control c) {
    for (iterator i = begin(); i != end(); ++i)
      if (i->first == c) return i;
    return end();
  }
  const_iterator find(Control c) const { return const_cast<ControlMap*>(this)->find(c); }
  // Adds (c, p) unless c has a child already.
  std::pair<iterator, bool> emplace(Control c, StateTreePt* p) {
    if (iterator i = find(c); i != end()) return {i, false};
    ASSERT(count < ControlCount);
    if (count == 1 && items == &one) {
      items = new value_type[ControlCount];
      items[0] = one;
    }
    items[count] = value_type(c, p);
    return {items + count++, true};
  }
  void erase(iterator i) {
    ASSERT(i >= begin() && i < end());
    for (iterator j = i; j + 1 != end(); ++j) *j = j[1];
    --count;
  }
  void clear() { count = 0; }
  // Heap bytes held besides the object itself.
  size_t heap_bytes() const { return items == &one ? 0 : ControlCount * sizeof(value_type); }

 private:
  value_type one{};
  value_type* items = &one;
  uint8_t count = 0;
};

using ControlRun = std::pair<Control, uint32_t>;  // a control and its tick count (> 0)
using WheelPair = std::pair<WheelState, WheelState>;  // front, back

// One computed tick. Its snapshot is full at ticks 0, 10, 20, ... and
// otherwise relative to the ancestor at tick - tick % 10.
struct StateTreePt {
  StateTreePt* prev = nullptr;  // null only at the root
  SimMem mem;
  std::shared_ptr<const std::vector<GemState>> gems;
  std::shared_ptr<const std::vector<BurstInfo>> bursts;
  ControlMap next;  // each control leads to at most one child
  uint32_t refs = 0;

  StateTreePt() = default;
  ~StateTreePt();
  StateTreePt(const StateTreePt&) = delete;
  StateTreePt& operator=(const StateTreePt&) = delete;

  // The whole draw state (impulses left empty).
  DrawState full_draw_state() const;
  // Only the tick and the vehicle: wheels, thrusts and status; no bodies,
  // gems, bursts or impulses.
  DrawState vehicle_state() const;
  uint32_t tick() const { return draw_state.current_tick; }
  // Takes the gems and bursts out of draw_state, sharing the parent's
  // arrays where they are equal.
  void share_arrays();

  void ref();
  // The last release of a leaf frees it and every ancestor left with no
  // handle and no other child.
  void unref();
  void prune();

 private:
  friend class SimThread;
  friend class TreePtRef;
  // Its impulse map stays empty: the snapshot holds the tick's
  // impulses, and extract_draw_state fills them in. Its gems and bursts
  // are empty too: they change seldom, so they are kept in `gems` and
  // `bursts`, which a point shares with its parent while they are equal.
  // Readers outside the tree take full_draw_state().
  DrawState draw_state;
};

// A client's position in the tree, with the controls still to apply there.
class TreePtRef {
 public:
  explicit TreePtRef(SimThread* owner);  // on the root
  // On other's point; other's pending controls are applied again here at
  // priority 1.
  TreePtRef(const TreePtRef& other);
  ~TreePtRef();
  TreePtRef& operator=(const TreePtRef&) = delete;

  // Stands on p (or nowhere), dropping pending controls and leaving the
  // work lists.
  void set(StateTreePt* p);
  // Appends the runs and moves over points computed already; queues the
  // handle at `priority` (0 is served first).
  void apply_control(const std::vector<ControlRun>& controls, unsigned int priority);
  void set_priority(unsigned int priority);
  // Controls pending on a point still playing. progress: tick / (tick + pending).
  bool computing(float* progress = nullptr) const;
  // Sleeps until the handle is not computing.
  void wait();
  // One tick back: off the pending controls when there are some, else to
  // the parent point.
  void to_previous();
  // The control that led here (or the last pending one); 4 at the root.
  Control extract_prev_control() const;

  // These need a handle that is not computing.
  uint32_t get_tick() const;
  uint8_t get_status() const;
  void extract_wheel_pos(Vector3f& front, Vector3f& back) const;
  // Contacts that pushed harder than in the parent tick.
  void extract_delta_impulses(std::vector<Impulse>& out) const;
  // The state at fraction t of the way from the parent's tick to this one.
  void extract_draw_state(DrawState& into, float t) const;

  const Zone& get_zone() const;
  const WorldState& get_world_state() const;
  // Wheels from since_tick to the point reached so far, oldest first; may
  // run while the handle is computing.
  void extract_wheel_history(uint32_t since_tick, std::vector<WheelPair>& out) const;

  // List operations for callers holding work_mutex.
  void unsafe_enqueue(unsigned int priority);
  void unsafe_dequeue();

  StateTreePt* pt = nullptr;
  std::deque<ControlRun> pending_control;
  TreePtRef** head = nullptr;  // the work list it is queued on
  TreePtRef* prev = nullptr;
  TreePtRef* next = nullptr;
  SimThread* owner = nullptr;
};

class SimThread {
 public:
  static constexpr unsigned int PRIORITY_LEVELS = 2;
  static constexpr unsigned int TicksPerTurn = 10;

  // Starts the thread and returns once the root is ready.
  explicit SimThread(const Start& start);
  // Every handle on this thread must be gone.
  ~SimThread();
  SimThread(const SimThread&) = delete;
  SimThread& operator=(const SimThread&) = delete;

  // Ticks the thread has simulated so far.
  uint64_t ticks_simulated() const { return simulated.load(std::memory_order_relaxed); }
  // Bytes held by the tree's points: snapshots, draw states and the points
  // themselves (an estimate of the containers' own overhead included);
  // pages and arrays that points share are counted once.
  size_t tree_bytes();
  // Points in the tree.
  size_t point_count();

  // Diagnostics: called on the thread after each turn (both locks held)
  // with the handle served, its list and the ticks simulated. Set it before
  // the first handle is made.
  std::function<void(const TreePtRef* ref, unsigned int list, unsigned int ticks)> on_turn;

  Start start;
  StateTreePt* root = nullptr;
  std::recursive_mutex tree_mutex;
  std::condition_variable_any advanced_cond;
  TreePtRef* work_items[PRIORITY_LEVELS] = {nullptr, nullptr};
  std::recursive_mutex work_mutex;
  std::condition_variable_any work_cond;
  bool quit_flag = false;

 private:
  void thread_main();
  // One turn on a handle taken from list `list`; called with work_mutex
  // held, returns with it held.
  void run_turn(std::unique_lock<std::recursive_mutex>& work_lock, TreePtRef* ref, unsigned list);

  std::thread thread;
  bool root_ready = false;
  std::atomic<uint64_t> simulated{0};
  Sim* sim = nullptr;  // the thread's own
};

// Moves pt along computed children while controls are pending and the run
// plays; the caller holds tree_mutex and the handle's reference on pt.
void unsafe_advance(StateTreePt*& pt, std::deque<ControlRun>& pending);
