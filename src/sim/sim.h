#pragma once
// One run through one zone: builds a physics world from a compiled zone and
// a start portal and advances it one 0.01 s tick at a time under a Control.
// It applies the vehicle's thrusts, activates the gems a wheel touches,
// pushes bodies away from bursts, counts wheel charge, records contact
// impulses and decides when the run is won or lost. Every byte of the world
// lives in the Sim's own allocator, so save and load restore it exactly.
//
// A Sim becomes its thread's current_sim for its lifetime and must be used
// and destroyed on the thread that built it.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Physics/Dynamics/phWorldCallbacks.h"
#include "core/vector.h"
#include "core/world_state.h"
#include "sim/control.h"
#include "sim/draw_state.h"
#include "sim/sim_memory.h"
#include "sim/start.h"

class phBody;
class phWorld;
struct Gem;
struct Zone;

// Gravity vectors are this many times a direction vector.
constexpr double GravityStrength = 5.0;
// A portal's width across and height along its up direction.
inline constexpr Vector2d PortalSize(2.0, 3.0);
// Ticks after which a run is lost.
constexpr uint32_t TickLimit = 30000;

// One zone gem in the simulation.
struct GemInfo {
  uint32_t index = 0xFFFFFFFF;  // in the zone's gem list
  const Gem* src = nullptr;
  phBody* body = nullptr;  // its user data points back here
  uint32_t activated_tick = 0xFFFFFFFF;  // not activated
  Vector3f activated_pos;                // pose when activated
};

// Gem records or burst slots of a SimState, read like a vector. The
// running Sim's array is its own and stays at one address (gem bodies point
// into it); a snapshot's array is immutable and shared by copies, so points
// of the state tree hold one array for as long as it does not change. A
// copy of a running array is a snapshot's; assigning to a running array
// copies into it in place.
template <typename T>
class StateArray {
 public:
  StateArray() : items(empty_items()) {}
  StateArray(const StateArray& o) : items(o.live ? std::make_shared<std::vector<T>>(*o.items) : o.items) {}
  StateArray& operator=(const StateArray& o) {
    if (this == &o) return *this;
    if (live)
      *items = *o.items;
    else
      items = o.live ? std::make_shared<std::vector<T>>(*o.items) : o.items;
    return *this;
  }

  // Makes this array the running Sim's own.
  void make_live() {
    detach();
    live = true;
  }
  // Whether both arrays are one (shared) array.
  bool shares(const StateArray& o) const { return items == o.items; }

  size_t size() const { return items->size(); }
  bool empty() const { return items->empty(); }
  size_t capacity() const { return items->capacity(); }
  const T* data() const { return items->data(); }
  const T& operator[](size_t i) const { return (*items)[i]; }
  typename std::vector<T>::const_iterator begin() const { return items->cbegin(); }
  typename std::vector<T>::const_iterator end() const { return items->cend(); }

  // Changing a shared snapshot array first makes it this copy's own.
  T& operator[](size_t i) {
    detach();
    return (*items)[i];
  }
  typename std::vector<T>::iterator begin() {
    detach();
    return items->begin();
  }
  typename std::vector<T>::iterator end() {
    detach();
    return items->end();
  }
  void resize(size_t n) {
    detach();
    items->resize(n);
  }

 private:
  void detach() {
    if (!live && items.use_count() > 1) items = std::make_shared<std::vector<T>>(*items);
  }

  // One empty array for every new snapshot, so making one allocates nothing.
  static const std::shared_ptr<std::vector<T>>& empty_items() {
    static const std::shared_ptr<std::vector<T>> none = std::make_shared<std::vector<T>>();
    return none;
  }

  std::shared_ptr<std::vector<T>> items;
  bool live = false;
};

// The part of a Sim that a snapshot copies besides the engine's blocks and
// the impulse map, which a snapshot keeps flat (StoredImpulses).
struct SavedSimState {
  uint32_t exit_portal = 0xFFFFFFFF;  // until won
  float up_down_thrust = 0.0f;
  float fore_aft_thrust = 0.0f;
  uint16_t front_charge = 0;
  uint16_t back_charge = 0;
  bool front_out = false;  // the wheel has left the start portal's area
  bool back_out = false;
  StateArray<GemInfo> gems;     // zone order
  StateArray<BurstInfo> bursts;  // zone gem count + 2 slots
  uint32_t current_tick = 0;
  uint8_t status = STATUS_PLAYING;
};

struct SimState : SavedSimState {
  ImpulseMap impulses;  // the contacts of the current tick

  SimState() : impulses(10) {}
};

// A snapshot's impulse map kept flat: its entries in the map's iteration
// order and its bucket count, from which the map is rebuilt with the same
// buckets and the same order.
// Entries are packed: the contact, then the impulse's fields without
// padding.
struct StoredImpulses {
  static constexpr size_t EntryBytes =
      sizeof(const phContact*) + 6 * sizeof(float) + 2 * sizeof(int32_t) + 2;

  void store(const ImpulseMap& from);
  void restore(ImpulseMap& into) const;
  std::optional<Impulse> find(const phContact* contact) const;
  size_t size() const { return count; }
  std::pair<const phContact*, Impulse> entry(size_t i) const;
  size_t heap_bytes() const { return size_t(count) * EntryBytes; }

 private:
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t count = 0;
  uint32_t buckets = 0;
};

// A snapshot: the engine's blocks (full, or relative to a full snapshot of
// the same Sim that must outlive it) and the SimState, its impulse map held
// flat in `impulses`.
struct SimMem : SimBlocks {
  SavedSimState state;
  StoredImpulses impulses;
};

// Turns touching into gem activation and charge, keeps activated gems from
// pushing the wheels, and records the impulses of each step.
class SimContactListener : public phContactListener {
 public:
  ~SimContactListener() override = default;
  void BeginContact(phContact* contact) override;
  void EndContact(phContact* contact) override;
  void PreSolve(phContact* contact, const phManifold* old_manifold) override;
  void PostSolve(phContact* contact, const phContactImpulse* impulse) override;

  bool mirrored = false;
  phBody* front_wheel = nullptr;
  phBody* back_wheel = nullptr;
  // Set afresh before every step.
  uint32_t front_charge = 0;  // gained in the current step
  uint32_t back_charge = 0;
  uint32_t current_tick = 0;
  ImpulseMap* impulses = nullptr;
};

// Keeps the closest fixture along a burst ray.
class BurstRayCastCallback : public phRayCastCallback {
 public:
  ~BurstRayCastCallback() override = default;
  float32 ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal,
                        float32 fraction) override;

  phBody* hit = nullptr;
  phVec2 point;
};

namespace sim_detail {
// Checks, before the allocator takes the thread, that it has no Sim yet.
struct NoCurrentSim {
  NoCurrentSim();
};
}  // namespace sim_detail

class Sim : private sim_detail::NoCurrentSim, public SimAllocator {
 public:
  explicit Sim(const Start& start);
  ~Sim() override;

  // Advances one tick; nothing once the run is won or lost.
  void tick(const Control& control);
  // Without `impulses` the state's impulse map is left empty (and holds
  // no memory); the state tree reads impulses from its snapshots instead.
  void get_draw_state(DrawState& into, bool impulses = true) const;

  // `rel`, when given, is a full snapshot of this Sim.
  void save(SimMem& into, const SimMem* rel) const;
  // `from` must have been saved by this same Sim.
  void load(const SimMem& from);

  SimState state;

  const Zone* zone = nullptr;
  WorldState world_state;
  uint32_t start_portal = 0xFFFFFFFF;
  phWorld* world = nullptr;
  phBody* front_wheel = nullptr;  // null without a vehicle
  phBody* back_wheel = nullptr;
  std::vector<phBody*> dynamics;  // zone order

 private:
  void build();
  void apply_thrust(const Control& control);
  void run_bursts();
  void start_bursts();
  void update_portal_flags();
  void apply_end_rules();

  SimContactListener listener;
  // The gem records and burst slots of the last save, which later saves
  // share while they are unchanged.
  mutable StateArray<GemInfo> saved_gems;
  mutable StateArray<BurstInfo> saved_bursts;
};

// A draw state's impulses: the simulation's with both sums made absolute.
void absolute_impulses(ImpulseMap& into, const ImpulseMap& from);

// The 60 unit directions of burst rays, made once per process.
const std::vector<phVec2>& burst_directions();
