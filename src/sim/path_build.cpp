// A path from the chain of tree points of a finished run.
#include <algorithm>

#include "core/config.h"
#include "core/log.h"
#include "sim/path.h"
#include "sim/sim_thread.h"
#include "world/zone.h"

// Delegating to Path() first gives every built path its own fresh ValidationInfo.
Path::Path(const Start& start, const std::vector<StateTreePt*>& pts) : Path() {
  ASSERT(start.zone);
  zone = start.zone;
  ASSERT(start.portal < zone->portals.size());
  from_portal = &zone->portals[start.portal];
  world_state = start.world_state;

  ASSERT(!pts.empty());
  ASSERT(pts[0]->mem.state.current_tick == 0);
  ASSERT(pts.back()->mem.state.current_tick + 1 == pts.size());
  const SavedSimState& last = pts.back()->mem.state;

  // An exit_portal at or beyond the portal count marks a run that never left, so ticks stays -1.
  if (last.exit_portal < zone->portals.size()) {
    to_portal = &zone->portals[last.exit_portal];
    ticks = last.current_tick;
  } else {
    to_portal = nullptr;
    ticks = 0xFFFFFFFF;
  }

  for (const GemInfo& g : last.gems) {
    ASSERT(g.src);
    if (g.src->collectable() && g.activated_tick != 0xFFFFFFFF) {
      ASSERT(g.activated_tick <= last.current_tick);
      gems.push_back(g.src);
    }
  }

  // Each consecutive pair of points is one tick. Its control is the key of the next-edge leading
  // from pts[i] to pts[i+1], and equal neighbours merge, so controls A, A, B give segments {A, 2}
  // and {B, 1}.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    bool found = false;
    Control c;
    for (const auto& n : pts[i]->next) {
      if (n.second == pts[i + 1]) {
        c = n.first;
        found = true;
        break;
      }
    }
    ASSERT(found);
    if (!segs.empty() && segs.back().control == c)
      ++segs.back().ticks;
    else
      segs.push_back(DeadPathSeg{c, 1});
  }

  ApproxBuilder<ApproxFrame> builder(approx_frames, 0.025);
  // Points go in tick order because add_pose requires each pose to come exactly one tick after the
  // last one it kept.
  for (const StateTreePt* p : pts) builder.add_pose(p->tick(), p->vehicle_state());
  if (debug_verbose_path_creation)
    log_info() << "For " << pts.size() << " pts, have " << approx_frames.size() << " approx points."
               << std::endl;

  if (debug_gold_states) {
    if (debug_verbose_path_creation)
      log_warning() << "***NOTE*** Gold Frames are enabled. Your paths will be BLOATED!" << std::endl;
    for (const StateTreePt* p : pts)
      if (p->tick() % 10 == 0) gold_states.push_back(p->full_draw_state());
  }

  // Bursts that were never activated, and burst types other than 0, 1 and the fixed kind, produce
  // no event.
  for (const BurstInfo& b : last.bursts) {
    if (b.activated_tick == 0xFFFFFFFF) continue;
    ApproxEvent e;
    e.tick = b.activated_tick;
    if (b.type == 0)
      e.type = ApproxEvent::FRONT_BURST;
    else if (b.type == 1)
      e.type = ApproxEvent::BACK_BURST;
    else if (b.type == BurstInfo::FIXED_BURST)
      e.type = ApproxEvent::FIXED_BURST;
    else
      continue;
    approx_events.push_back(e);
  }
  for (size_t i = 0; i < last.gems.size(); ++i) {
    const GemInfo& g = last.gems[i];
    if (g.activated_tick == 0xFFFFFFFF || !g.src->collectable()) continue;
    // The stored index is the gem's position in last.gems, and only collectable, activated gems
    // are kept.
    approx_events.push_back(ApproxEvent{g.activated_tick, ApproxEvent::GEM, uint16_t(i)});
  }
  for (size_t i = 1; i < pts.size(); ++i) {
    const SavedSimState& s = pts[i]->mem.state;
    const SavedSimState& before = pts[i - 1]->mem.state;
    // A charge event is recorded at each tick where the charge rose against the tick before; falls
    // are ignored.
    if (s.front_charge > before.front_charge)
      approx_events.push_back(ApproxEvent{s.current_tick, ApproxEvent::FRONT_CHARGE, 0});
    if (s.back_charge > before.back_charge)
      approx_events.push_back(ApproxEvent{s.current_tick, ApproxEvent::BACK_CHARGE, 0});
  }
  // Events of one tick keep the order above.
  std::stable_sort(approx_events.begin(), approx_events.end());
}
