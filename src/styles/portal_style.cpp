/*
 * Builds the portal glows. updated() loads the parameters and takes a fresh snapshot of each zone
 * portal's position and up direction. It reports a change when the parameters changed or the
 * snapshot differs from the previous one in count, order or any value. launch() copies the
 * parameters and snapshot into a MakePortals job and queues it. compute() then emits six vertices
 * (two triangles) per portal, each coloured ColorIn or ColorOut.
 */
#include "styles/portal_style.h"

#include "core/assert.h"
#include "core/world_state.h"
#include "styles/style_params.h"

PortalStyleGuts::PortalStyleGuts() : portal_params(std::make_unique<PortalParams>()) {
  ParamDefaulter defaulter;
  portal_params->distribute(defaulter);
}

// The saver writes the parameters to out whatever the result, so out is filled even when nothing
// changed.
bool PortalStyleGuts::updated(const Zone* zone, const ParamList& in, ParamList& out) {
  ASSERT(zone);
  ASSERT(portal_params);
  ParamLoader loader(in);
  portal_params->distribute(loader);
  bool result = loader.changed;
  // The old snapshot is moved aside before rebuilding, so the comparison below sees the previous
  // values.
  std::vector<PortalSpot> old = std::move(portals);
  portals.clear();
  for (const PortalSide& side : zone->portals) portals.push_back({side.pos, side.up_dir});
  // Skips the comparison when the parameters already count as changed.
  if (!result) {
    if (old.size() != portals.size()) {
      result = true;
    } else {
      for (size_t i = 0; i < old.size(); ++i) {
        if (!(old[i].pos.x == portals[i].pos.x) || !(old[i].pos.y == portals[i].pos.y) ||
            old[i].up_dir != portals[i].up_dir) {
          result = true;
          break;
        }
      }
    }
  }
  ParamSaver saver(out);
  portal_params->distribute(saver);
  return result;
}

std::shared_ptr<StyleGutsCompute> PortalStyleGuts::launch() {
  // The job holds its own copies of the parameters and portals, so later updated() calls leave a
  // running computation's input alone.
  auto job = std::make_shared<MakePortals>(*portal_params, portals);
  enqueue_compute(job);
  return job;
}

MakePortals::MakePortals(const PortalParams& params, std::vector<PortalSpot> portals)
    : StyleGutsCompute('*'), PortalParams(params), portals(std::move(portals)) {}

std::unique_ptr<StyleLayer> MakePortals::compute() {
  auto layer = std::make_unique<StyleLayer>();
  const Vector4ub cin = pack_color(ColorIn);
  const Vector4ub cout = pack_color(ColorOut);
  // Half extents. The default 2 x 3 size gives hw = 1 along w and hh = 1.5 along u.
  const float hw = float(PortalSize.x) * 0.5f;
  const float hh = float(PortalSize.y) * 0.5f;
  for (const PortalSpot& portal : portals) {
    // Level loading refuses directions outside the table; skip any that got here.
    if (portal.up_dir >= Directions) continue;
    const Vector2f p(portal.pos);
    const Vector2f u(DirectionVectors[portal.up_dir]);
    // w is u turned a quarter turn clockwise. An up direction of (0, 1) gives w = (1, 0), so the
    // 2-unit width runs across the up direction.
    const Vector2f w(u.y, -u.x);
    const Vector2f wh = w * hw;
    const Vector2f uh = u * hh;
    // Two triangles, corners 0-2 and 3-5, share the diagonal from p - wh - uh to p + wh + uh and
    // together cover the rectangle.
    const Vector2f corners[6] = {(p - wh) - uh, (p + wh) - uh, (p + wh) + uh,
                                 (p + wh) + uh, (p - wh) + uh, (p - wh) - uh};
    // Vertices on the -w side take ColorIn and those on the +w side ColorOut, so the colour blends
    // across the width.
    const bool inner[6] = {true, false, false, false, true, true};
    for (int i = 0; i < 6; ++i) {
      layer->verts.push_back(corners[i]);
      layer->colors.push_back(inner[i] ? cin : cout);
    }
  }
  return layer;
}
