/*
 * Small helpers of Path: a trail pose built from a draw state, the path's text key, the domination
 * test between two paths, and portal indices taken from pointer offsets into the zone's portal
 * array.
 */
#include "sim/path.h"

#include <algorithm>

#include "world/zone.h"

ApproxFrame::ApproxFrame(uint32_t tick, const DrawState* state) : tick(tick) {
  if (state) {
    front_wheel = Vector2f(state->front_wheel.body.pos[0], state->front_wheel.body.pos[1]);
    back_wheel = Vector2f(state->back_wheel.body.pos[0], state->back_wheel.body.pos[1]);
  }
}

Path::Path() : validation_info(std::make_shared<ValidationInfo>()) {}

std::string Path::key() const {
  ASSERT(zone);
  ASSERT(from_portal);
  std::string k = zone->name;
  k += "-";
  // Gravity direction and mirror flag are written back to back, so gravity 2 unmirrored gives
  // "20"; the end portal and tick count follow only when the run left.
  k += std::to_string(world_state.gravity_dir());
  k += world_state.mirrored() ? "1" : "0";
  k += "-";
  k += from_portal->name;
  for (const Gem* g : gems) {
    k += "-";
    k += g->name;
  }
  if (to_portal) {
    k += "-";
    k += to_portal->name;
    k += "-";
    k += std::to_string(ticks);
  }
  return k;
}

bool Path::dominates(const Path& other, bool ignore_ticks) const {
  if (zone != other.zone || from_portal != other.from_portal || to_portal != other.to_portal ||
      world_state != other.world_state)
    return false;
  for (const Gem* g : other.gems)
    if (std::find(gems.begin(), gems.end(), g) == gems.end()) return false;
  return ignore_ticks || ticks <= other.ticks;
}

uint32_t Path::to_portal_idx() const {
  ASSERT(zone);
  if (!to_portal) return 0xFFFFFFFF;
  // Pointer difference from the start of zone->portals, which holds only because the portal points
  // into that same array.
  const size_t idx = size_t(to_portal - zone->portals.data());
  ASSERT(idx < zone->portals.size());
  return uint32_t(idx);
}

uint32_t Path::from_portal_idx() const {
  ASSERT(zone);
  ASSERT(from_portal);
  const size_t idx = size_t(from_portal - zone->portals.data());
  ASSERT(idx < zone->portals.size());
  return uint32_t(idx);
}
