#pragma once
// What one tick of a zone's simulation looks like from outside the engine:
// poses of bodies and gems, bursts, wheels, thrusts, tick and status. A
// plain value: copied, interpolated, stored in paths and compared byte for
// byte, so the field lists below fix the path file's layout.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/binary_data.h"
#include "core/vector.h"

class phBody;
class phContact;

enum : uint8_t { STATUS_PLAYING = 0, STATUS_WON = 1, STATUS_LOST = 2 };

// Pose (x, y, angle) and velocity (x, y, angular) of one rigid body.
struct BodyState {
  Vector3f pos;
  Vector3f vel;

  void get(const phBody* from);

  template <typename OP>
  void distribute(OP& op) {
    op("pos", &pos);
    op("vel", &vel);
  }
};

struct GemState {
  BodyState body;
  Vector3f activated_pos;
  uint32_t activated_tick = 0xFFFFFFFF;  // not activated

  template <typename OP>
  void distribute(OP& op) {
    op("body", &body);
    op("activated_pos", &activated_pos);
    op("activated_tick", &activated_tick);
  }
};

// One burst slot: pushes bodies away along 60 rays for 10 ticks.
struct BurstInfo {
  enum : uint8_t { FIXED_BURST = 2 };
  uint32_t activated_tick = 0xFFFFFFFF;  // free slot
  Vector2f at;
  // While active: 60 entries, (distance to the first hit, 1) or (0, 0).
  std::vector<Vector2f> rays;
  uint8_t type = FIXED_BURST;

  template <typename OP>
  void distribute(OP& op) {
    op("activated_tick", &activated_tick);
    op("at.x", &at.c[0]);
    op("at.y", &at.c[1]);
    op("rays", &rays);
    op("type", &type);
  }
};

struct WheelState {
  BodyState body;
  uint16_t charge = 0;
  bool out = true;  // has left the start portal's area

  template <typename OP>
  void distribute(OP& op) {
    op("body", &body);
    op("charge", &charge);
    op("out", &out);
  }
};

// What one contact did in a tick; kinds: 0 other body, 1 wheel, 2 gem.
struct Impulse {
  Vector2f pos;
  Vector2f normal;
  float normal_impulse = 0.0f;
  float tangent_impulse = 0.0f;
  int32_t a_index = -1;
  int32_t b_index = -1;
  uint8_t a_kind = 0;
  uint8_t b_kind = 0;
};

// Contacts live in simulation memory, so keys survive a save and restore.
using ImpulseMap = std::unordered_map<const phContact*, Impulse>;

struct DrawState {
  std::vector<BodyState> dynamics;  // zone order
  std::vector<GemState> gems;       // zone order
  std::vector<BurstInfo> bursts;    // every slot, free ones included
  ImpulseMap impulses;              // never stored or compared
  WheelState front_wheel;
  WheelState back_wheel;
  float up_down_thrust = 0.0f;
  float fore_aft_thrust = 0.0f;
  uint32_t current_tick = 0;
  uint8_t status = STATUS_PLAYING;
  uint8_t exit_portal = 255;  // 255 until the run is won

  DrawState() : impulses(10) { clear(); }

  void clear() {
    dynamics.clear();
    gems.clear();
    bursts.clear();
    impulses.clear();
    front_wheel = WheelState();
    back_wheel = WheelState();
    up_down_thrust = 0.0f;
    fore_aft_thrust = 0.0f;
    current_tick = 0;
    status = STATUS_PLAYING;
    exit_portal = 255;
  }

  template <typename OP>
  void distribute(OP& op) {
    op("dynamics", &dynamics);
    op("gems", &gems);
    op("bursts", &bursts);
    op("front_wheel", &front_wheel);
    op("back_wheel", &back_wheel);
    op("up_down_thrust", &up_down_thrust);
    op("fore_aft_thrust", &fore_aft_thrust);
    op("current_tick", &current_tick);
    op("status", &status);
    op("exit_portal", &exit_portal);
  }
};

// Body and gem states are read as one block per vector.
static_assert(sizeof(BodyState) == 24 && sizeof(GemState) == 40);
template <>
struct RawVectorElement<BodyState> : std::true_type {};
template <>
struct RawVectorElement<GemState> : std::true_type {};
