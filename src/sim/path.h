#pragma once
// A recorded run through one zone: where it started, where it left (or that
// it did not), the gems it collected, and the exact controls that produced
// it as runs of equal controls, so that it replays tick for tick. Beside the
// controls it keeps a thinned trail of the wheels and the run's notable
// events (so it can be shown without simulating), and optionally every
// tenth tick's draw state (gold states) to compare a replay against.
//
// A built path is never changed again; it is shared as a shared pointer to
// a constant Path, and only its validation record moves on (under the
// validation lock).
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/binary_data.h"
#include "core/vector.h"
#include "core/world_state.h"
#include "sim/control.h"
#include "sim/draw_state.h"

struct Zone;
struct PortalSide;
struct Gem;
struct Start;
struct StateTreePt;

// One kept wheel pose of a trail.
struct ApproxFrame {
  uint32_t tick = 0;
  Vector2f front_wheel;
  Vector2f back_wheel;

  ApproxFrame() = default;
  // The wheels' (x, y) of the state; (0, 0) without one.
  ApproxFrame(uint32_t tick, const DrawState* state);

  template <typename OP>
  void distribute(OP& op) {
    op("tick", &tick);
    op("front_wheel", &front_wheel);
    op("back_wheel", &back_wheel);
  }
};

// One notable moment of a run; ordered by tick alone.
struct ApproxEvent {
  enum : uint16_t {
    GEM = 1,          // index: the gem's position in the zone
    FIXED_BURST = 2,  // a burst at a fixed point
    FRONT_CHARGE = 3,  // the front wheel's charge rose
    BACK_CHARGE = 4,
    FRONT_BURST = 10,  // a burst centred on a wheel
    BACK_BURST = 11,
  };
  uint32_t tick = 0xFFFFFFFF;
  uint16_t type = 0;
  uint16_t index = 0;

  bool operator<(const ApproxEvent& o) const { return tick < o.tick; }
  template <typename OP>
  void distribute(OP& op) {
    op("tick", &tick);
    op("type", &type);
    op("index", &index);
  }
};

// Trails and events are read as one block each: their memory images are
// their encodings.
static_assert(sizeof(ApproxFrame) == 20 && sizeof(ApproxEvent) == 8);
template <>
struct RawVectorElement<ApproxFrame> : std::true_type {};
template <>
struct RawVectorElement<ApproxEvent> : std::true_type {};

// The control byte as a field of its own, visited as "packed".
template <typename C>
struct PackedField {
  C* control;
  template <typename OP>
  void distribute(OP& op) {
    op("packed", &control->packed);
  }
};

// One run of equal controls.
struct DeadPathSeg {
  Control control;
  uint32_t ticks = 0;

  template <typename OP>
  void distribute(OP& op) {
    PackedField<Control> c{&control};
    op("control", &c);
    op("ticks", &ticks);
  }
};

// The thinning of a wheel trail: a new pose extends the current straight
// segment while the summed squared deviations of every absorbed pose from
// the segment stay within tolerance^2, else it starts a new one. The sums
// make each decision constant time. POSE is anything FRAME can be built from
// with (tick, const POSE*).
template <typename FRAME, typename POSE = DrawState>
struct ApproxBuilder {
  double A[4] = {0, 0, 0, 0};
  double B[4] = {0, 0, 0, 0};
  double C[4] = {0, 0, 0, 0};
  std::vector<FRAME>& out;
  double tolerance = 0.025;

  explicit ApproxBuilder(std::vector<FRAME>& out, double tolerance = 0.025)
      : out(out), tolerance(tolerance) {}

  void add_pose(unsigned int tick, const POSE& pose);
};

// The validation record of one path. Changed only by the validation thread,
// under its lock; everyone else reads copies.
struct ValidationInfo {
  enum State : uint32_t { PENDING = 0, RUNNING = 1, DONE = 2 };
  State state = PENDING;
  uint32_t tick = 0;  // the last tick the re-simulation reached
  bool valid = false;  // the verdict, once DONE
  std::string message;  // why the path is invalid
  std::vector<ApproxFrame> approx_frames;  // the re-simulated trail so far
  std::vector<DrawState> gold_states;  // re-simulated states at the gold ticks
};

struct Path {
  const Zone* zone = nullptr;
  const PortalSide* from_portal = nullptr;  // into zone->portals
  WorldState world_state;
  const PortalSide* to_portal = nullptr;  // null: the run did not leave
  uint32_t ticks = 0xFFFFFFFF;  // the tick it left at; -1 without to_portal
  std::vector<const Gem*> gems;  // collectable gems activated, zone order
  std::vector<DeadPathSeg> segs;
  std::vector<ApproxFrame> approx_frames;
  std::vector<ApproxEvent> approx_events;  // sorted by tick
  uint32_t tags = 0;  // carried, never interpreted
  std::vector<DrawState> gold_states;  // ticks 0, 10, 20, ... when enabled
  std::shared_ptr<ValidationInfo> validation_info;

  Path();
  // A finished run: the tree points from the root (tick 0) to the last
  // point, one per tick. The caller holds the tree lock throughout.
  Path(const Start& start, const std::vector<StateTreePt*>& pts);

  // zone-GM-from[-gem...][-to-ticks], G the gravity direction and M the
  // mirror flag: names the path's file and its messages.
  std::string key() const;
  // True when this path makes `other` redundant: same zone, portals and
  // world state, every gem of other's, and (unless ignore_ticks) no more
  // ticks.
  bool dominates(const Path& other, bool ignore_ticks) const;
  // The end portal's index in the zone, -1 without one.
  uint32_t to_portal_idx() const;
  // The start portal's index in the zone.
  uint32_t from_portal_idx() const;

  // Writes the current ("Pth1") record. The stream's state is the caller's
  // to check.
  void save(std::ostream& out) const;
  // Reads one record of either form. error and warnings may be null; with
  // warnings given the load is lenient: it repairs what it can and reports
  // each repair there. Null on failure, reported in *error or else on the
  // warning log.
  static std::shared_ptr<Path> load(std::istream& in, std::string* error, std::string* warnings);

  // Re-simulates the path on this thread. *message gets why it is invalid
  // (empty when valid); *gold_failed whether the verdict came from the gold
  // states. Either may be null.
  bool validate(std::string* message, bool* gold_failed) const;
  // Hands the path to the background validation thread (most recently
  // polled first) and copies its current record into info.
  static void poll_validation(const std::shared_ptr<const Path>& path, ValidationInfo& info);
  // Stops the background validation thread, if it runs; polls afterwards
  // start it again. Called by the program's shutdown.
  static void stop_validation();
};

using PathPtr = std::shared_ptr<const Path>;

// [SECTION] ApproxBuilder

template <typename FRAME, typename POSE>
void ApproxBuilder<FRAME, POSE>::add_pose(unsigned int tick, const POSE& pose) {
  const FRAME cur(tick, &pose);
  if (out.size() < 2) {
    out.push_back(cur);
    return;
  }
  const FRAME base_frame = out[out.size() - 2];
  const FRAME prev = out.back();
  ASSERT(base_frame.tick < cur.tick);
  ASSERT(prev.tick + 1 == cur.tick);

  auto coords = [](const FRAME& f, double c[4]) {
    c[0] = double(f.front_wheel[0]);
    c[1] = double(f.front_wheel[1]);
    c[2] = double(f.back_wheel[0]);
    c[3] = double(f.back_wheel[1]);
  };
  double b[4], p[4], c[4];
  coords(base_frame, b);
  coords(prev, p);
  coords(cur, c);

  // Re-express the absorbed poses' fractions against the new end.
  const double v = double(prev.tick - base_frame.tick) / double(cur.tick - base_frame.tick);
  for (int i = 0; i < 4; ++i) B[i] = v * B[i];
  for (int i = 0; i < 4; ++i) C[i] = (v * v) * C[i];

  double error = 0;
  for (int i = 0; i < 4; ++i) {
    const double d = c[i] - b[i];
    error = error + ((A[i] + B[i] * d) + (C[i] * d) * d);
  }

  const double* base = b;
  if (tolerance * tolerance >= error) {
    out.back() = cur;
  } else {
    out.push_back(cur);
    for (int i = 0; i < 4; ++i) A[i] = B[i] = C[i] = 0;
    base = p;
  }
  for (int i = 0; i < 4; ++i) {
    const double d = c[i] - base[i];
    A[i] += d * d;
    B[i] += -2 * d;
    C[i] += 1;
  }
}
