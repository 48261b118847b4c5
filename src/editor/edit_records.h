#pragma once
// The editor's records of a level's joints, portal sides, gems and claims,
// each listing its fields once, in the order of the level text.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/vector.h"
#include "core/world_state.h"

// A joint between two polygons, or a polygon and the world (tag 4294967295).
struct E_Constraint {
  uint32_t tag_a = 0xFFFFFFFF;
  Vector2d point_a;
  uint32_t tag_b = 0xFFFFFFFF;
  Vector2d point_b;
  std::string type = "pin";  // "pin", "rope" or "rod"

  template <typename OP>
  void distribute(OP& op) {
    op("tag_a", &tag_a);
    op("point_a", &point_a);
    op("tag_b", &tag_b);
    op("point_b", &point_b);
    op("type", &type);
  }
};

// One side of a portal.
struct E_PortalSide {
  Vector2d at;
  uint32_t up_dir = 4;  // index into DirectionVectors; 4 is up
  std::string name;

  template <typename OP>
  void distribute(OP& op) {
    op("at", &at);
    op("up_dir", &up_dir);
    op("name", &name);
  }
};

// A gem, burst or charge point.
struct E_Gem {
  Vector3d pos;      // x, y, angle in radians
  std::string name;  // "burst", "charge" or a collectable gem's name
  bool front_collide = false;
  bool back_collide = false;

  template <typename OP>
  void distribute(OP& op) {
    op("name", &name);
    op("front_collide", &front_collide);
    op("back_collide", &back_collide);
    op("pos", &pos);
  }
};

// A known traversal of the level, by portal and gem names.
struct E_Claim {
  WorldState state;
  std::string from;
  std::string to;
  std::set<std::string> gems;
  uint32_t ticks = 0xFFFFFFFF;

  // The text form holds the gem names as a vector in sorted order.
  struct Text {
    WorldState state;
    std::string from;
    std::string to;
    std::vector<std::string> gems;
    uint32_t ticks = 0xFFFFFFFF;

    template <typename OP>
    void distribute(OP& op) {
      op("state", &state);
      op("from", &from);
      op("to", &to);
      op("gems", &gems);
      op("ticks", &ticks);
    }
  };
  Text text() const { return Text{state, from, to, {gems.begin(), gems.end()}, ticks}; }
  static E_Claim from_text(const Text& t) {
    return E_Claim{t.state, t.from, t.to, {t.gems.begin(), t.gems.end()}, t.ticks};
  }
};

// State, from, to, number of gems, gem names in order, ticks; strings as
// unsigned bytes. Claims equal under it are one in a claim set.
bool operator<(const E_Claim& a, const E_Claim& b);
