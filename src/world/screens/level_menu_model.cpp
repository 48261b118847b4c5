// The level menu's plain maths.
#include "world/screens/level_menu_model.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"

// The half height is the larger side, so the visible height is twice it and the zone fits at any
// turn: a 40 by 30 border gets half height 40, a visible height of 80 against a diagonal of 50.
Vector3f level_menu_frame(const Zone& zone) {
  const Box2d& b = zone.border;
  const float w = static_cast<float>(b.max.x - b.min.x);
  const float h = static_cast<float>(b.max.y - b.min.y);
  return Vector3f(static_cast<float>((b.min.x + b.max.x) * 0.5),
                  static_cast<float>((b.min.y + b.max.y) * 0.5), std::max(h, w));
}

float level_menu_target_angle(WorldState state) {
  const Vector2f g(DirectionVectors[state.gravity_dir()]);
  // Gravity (0, -1) gives atan2(0, 1) = 0, no turn; gravity (1, 0) gives π/2, and turn maps (1, 0)
  // to (0, -1), straight down.
  return std::atan2(g.x, -g.y);
}

void LevelMenuView::ease(float elapsed, const Vector3f& target, WorldState state) {
  // Framerate-independent: after 0.5 s in total, whatever the frame steps, k sums to halving the
  // distance; with elapsed 0.5, k = 0.5.
  const float k = 1.0f - std::pow(0.5f, 2.0f * elapsed);
  for (int i = 0; i < 3; ++i) camera.c[i] += k * (target.c[i] - camera.c[i]);

  // Before easing, angle moves by whole turns into t ± π so it goes the shorter way: with t = 3
  // and angle = -3, angle becomes 3.28, a 0.28 step instead of 6.
  const float t = level_menu_target_angle(state);
  constexpr float two_pi = static_cast<float>(2.0 * M_PI);
  while (double(t) - M_PI > double(angle)) angle += two_pi;
  while (double(angle) > double(t) + M_PI) angle -= two_pi;
  angle += (1.0f - std::pow(0.5f, 4.0f * elapsed)) * (t - angle);

  const float r = state.mirrored() ? -1.0f : 1.0f;
  // Linear and clamped, so flip never overshoots ±1; a full change from 1 to -1 takes 2/15 s and
  // passes through 0, squashing the view flat for a moment.
  if (r > flip) flip = std::min(r, flip + 15.0f * elapsed);
  if (r < flip) flip = std::max(r, flip - 15.0f * elapsed);
}

Vector2f LevelMenuView::turn(const Vector2f& v) const {
  const float c = std::cos(angle), n = std::sin(angle);
  return Vector2f(flip * (c * v.x + n * v.y), -n * v.x + c * v.y);
}

std::vector<uint8_t> level_menu_gem_bits(const Zone& zone) {
  std::vector<uint8_t> bits(zone.gems.size(), 0);
  unsigned number = 0;
  for (size_t i = 0; i < zone.gems.size(); ++i) {
    if (!zone.gems[i].collectable()) continue;
    // The mask is 8 bits, so only the first 8 collectable gems get a bit; for gems [plain,
    // collectable, collectable] the result is [0, 1, 2].
    bits[i] = number < 8 ? static_cast<uint8_t>(1u << number) : 0;
    ++number;
  }
  return bits;
}

uint8_t level_menu_path_mask(const Path& path, const Zone& zone, const std::vector<uint8_t>& bits) {
  uint8_t mask = 0;
  for (const Gem* g : path.gems) {
    // The path holds gem pointers; the range test finds the index, and the emptiness test stops an
    // empty list from matching anything.
    const bool inside =
        !zone.gems.empty() && g >= zone.gems.data() && g < zone.gems.data() + zone.gems.size();
    if (!inside) {
      log_error() << "gem index out of range on path." << std::endl;
      continue;
    }
    const size_t i = static_cast<size_t>(g - zone.gems.data());
    if (i < bits.size()) mask |= bits[i];
  }
  return mask;
}

bool level_menu_path_matches(const Path& path, const Zone& zone, const LevelMenuSelection& sel,
                             const std::vector<uint8_t>& bits) {
  if (path.zone != &zone) return false;
  const auto portal = [&](uint8_t i) {
    // An out-of-range selection gives null, so no path matches it.
    return i < zone.portals.size() ? &zone.portals[i] : nullptr;
  };
  const PortalSide* from = portal(sel.from);
  const PortalSide* to = portal(sel.to);
  if (!from || !to || path.from_portal != from || path.to_portal != to) return false;
  if (path.world_state != sel.state) return false;
  return level_menu_path_mask(path, zone, bits) == sel.gems;
}

PathPtr level_menu_best_path(const std::vector<PathPtr>& paths, const Zone& zone,
                             const LevelMenuSelection& sel) {
  const std::vector<uint8_t> bits = level_menu_gem_bits(zone);
  PathPtr best;
  for (const PathPtr& p : paths) {
    if (!p || p->zone != &zone) continue;
    if (!level_menu_path_matches(*p, zone, sel, bits)) continue;
    // The first matching path is kept until a later one dominates it.
    if (!best || p->dominates(*best, false)) best = p;
  }
  return best;
}

std::vector<PathPass> level_menu_path_passes(const ValidationInfo& info) {
  const Vector3f grey(0.5f, 0.5f, 0.5f);
  switch (info.state) {
    // Pending shows only the recorded trail in grey. Running adds a faint recorded trail under the
    // green resimulated one. Valid shows the resimulated trail in blue, and invalid shows both,
    // yellow recorded and orange resimulated.
    case ValidationInfo::PENDING:
      return {{grey, 0.5f, false}};
    case ValidationInfo::RUNNING:
      return {{grey, 0.1f, false}, {Vector3f(0.3f, 0.8f, 0.5f), 0.5f, true}};
    case ValidationInfo::DONE:
      if (info.valid) return {{Vector3f(0.3f, 0.5f, 0.8f), 0.5f, true}};
      return {{Vector3f(0.7f, 0.7f, 0.3f), 0.3f, false}, {Vector3f(0.8f, 0.5f, 0.3f), 0.5f, true}};
  }
  return {};
}

std::string level_menu_title(const Zone& zone, WorldState state) {
  // Zone lab with gravity 5, mirrored, gives "lab-51" in quotes.
  return "\"" + zone.name + "-" + std::to_string(state.gravity_dir()) + (state.mirrored() ? "1" : "0") + "\"";
}
