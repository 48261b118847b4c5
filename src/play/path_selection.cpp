/*
 * Builds and navigates a selection over a merged control tree. build merges the run with the
 * matching recorded paths, walks the run down the tree selecting each matching segment, and then
 * places the cursor. The selected path is the chain of current_child links from current_root.
 * path_up and path_down move between leaves, and step_past and step_future move the cursor tick;
 * each of these ends with apply_tick_mode, so the tick obeys tick_mode. Tick layers are recomputed
 * after a selection change, and TickWindow maps ticks to view x for the chart.
 */
#include "play/path_selection.h"

#include "core/log.h"
#include "world/zone.h"

void PathSelection::build(const PathPtr& run, const std::vector<PathPtr>& recorded,
                          uint32_t start_portal, WorldState state, bool mirror_agnostic) {
  // Clearing current_root before first_root is reset keeps it from pointing into the freed tree.
  current_root = nullptr;
  first_root.reset();
  tick = 0;

  WorldState s2 = state;
  // With mirror_agnostic, s2 keeps the gravity direction and flips the mirror flag, so recorded
  // paths from the mirror image also pass the filter; otherwise s2 equals state and the second
  // test adds nothing.
  if (mirror_agnostic) s2 = WorldState(state.gravity_dir(), !state.mirrored());
  SourceList sources;
  // The run is the first source, ahead of every recorded path.
  sources.push_back(std::make_unique<ControlSource>(run));
  for (const PathPtr& p : recorded) {
    // Only recorded paths that began at a portal, and at this same portal, are merged.
    if (!p->from_portal || p->from_portal_idx() != start_portal) continue;
    if (p->world_state != state && p->world_state != s2) continue;
    sources.push_back(std::make_unique<ControlSource>(p));
  }
  first_root = build_tree_node(std::move(sources));
  // When build_tree_node gives nothing, a one-tick root holding a packed control is made, so there
  // is always a root to select.
  if (!first_root) {
    first_root = std::make_unique<ControlTreeSeg>();
    first_root->prefix.push_back(Control::from_packed(4));
  }
  current_root = first_root.get();
  compute_tick_layers(first_root.get());

  // Select the run: follow it down the tree as far as it goes.
  ControlSource src(run);
  // At each level the sibling whose first control equals the run's next control is selected, then
  // run controls are consumed while they match that segment's prefix.
  ControlTreeSeg* at = first_root.get();
  tick = 0;
  for (;;) {
    Control c;
    // control reads without advancing; the matching loop below reads this same control again and
    // advances past it.
    if (!src.control(&c)) break;
    ControlTreeSeg* seg = at;
    while (seg && seg->prefix[0] != c) seg = seg->next_sib.get();
    if (!seg) break;
    select_seg(seg, current_root);
    while (!src.exhausted() && tick < seg->end_tick()) {
      Control rc;
      src.control(&rc);
      // tick - seg->tick indexes this segment's prefix: a segment starting at tick 30 compares
      // prefix[0] when tick is 30 and prefix[4] when tick is 34.
      if (rc != seg->prefix[tick - seg->tick]) break;
      src.advance();
      ++tick;
    }
    if (src.exhausted()) break;
    // Stopping before the segment's end with run controls left means a control differed from the
    // tree.
    if (tick < seg->end_tick()) {
      log_info() << "Diverged from tree." << std::endl;
      break;
    }
    at = seg->first_child.get();
    if (!at) {
      log_info() << "Ran out of tree." << std::endl;
      break;
    }
  }
  if (!src.exhausted()) log_warning() << "Had some path left over when indexing tree." << std::endl;

  // Once the selection is final, the other branches are reset, the layers recomputed and the
  // cursor put at the selected path's end.
  reset_other_branches(first_root.get(), current_root);
  compute_tick_layers(first_root.get());
  tick_mode = TICK_AT_END;
  apply_tick_mode();
  check_tree(nullptr, first_root.get(), current_root);
}

// Puts tick at the gem tick, at the path end, or leaves it free but no later than the end.
void PathSelection::apply_tick_mode() {
  uint32_t end = 0, gem = TreeNone;
  if (current_root) {
    const SelectedPath p = selected_path(current_root);
    end = p.end;
    gem = p.gem_tick;
  }
  // With no gem on the path, AT_GEM falls back to FREE, so the cursor stays where it is unless it
  // is past the end.
  if (tick_mode == TICK_AT_GEM) {
    if (gem != TreeNone) {
      tick = gem;
      return;
    }
    tick_mode = TICK_FREE;
  }
  if (tick_mode == TICK_AT_END) {
    tick = end;
    return;
  }
  // A free cursor past the end, as after a slow step forward from the end, is pulled back and
  // switched to AT_END, so later calls keep it at the end.
  if (tick > end) {
    tick = end;
    tick_mode = TICK_AT_END;
  }
}

// Climbs from the selected leaf to the first segment with a next sibling and selects that sibling.
// With none up to the root, every root is reset to its first branches and the first root is
// selected, which wraps around.
void PathSelection::path_up() {
  ASSERT(current_root && "current_root");
  ControlTreeSeg* seg = selected_path(current_root).segs.back();
  ASSERT(!seg->first_child && "!seg->first_child");
  // Every segment climbed lies on the selected path, so it must be its parent's current child.
  while (seg->parent && !seg->next_sib) {
    ASSERT(seg == seg->parent->current_child && "seg == seg->parent->current_child");
    seg = seg->parent;
  }
  if (seg->next_sib) {
    select_seg(seg->next_sib.get(), current_root);
  } else {
    ASSERT(seg == current_root && "seg == current_root");
    for (ControlTreeSeg* r = first_root.get(); r; r = r->next_sib.get()) reset_to_first(r);
    current_root = first_root.get();
  }
  compute_tick_layers(first_root.get());
  apply_tick_mode();
}

// Mirrors path_up using previous siblings; wrapping resets every root to its last branches and
// selects the last root.
void PathSelection::path_down() {
  ASSERT(current_root && "current_root");
  ControlTreeSeg* seg = selected_path(current_root).segs.back();
  ASSERT(!seg->first_child && "!seg->first_child");
  while (seg->parent && !seg->prev_sib) {
    ASSERT(seg == seg->parent->current_child && "seg == seg->parent->current_child");
    seg = seg->parent;
  }
  if (seg->prev_sib) {
    select_seg(seg->prev_sib, current_root);
  } else {
    ASSERT(seg == current_root && "seg == current_root");
    for (ControlTreeSeg* r = first_root.get(); r; r = r->next_sib.get()) reset_to_last(r);
    current_root = first_root->last_sibling();
  }
  compute_tick_layers(first_root.get());
  apply_tick_mode();
}

// Slow steps one tick back, stopping at 0. Fast jumps to the path's gem if it lies before the
// cursor, else to tick 0; with the gem at 40, tick 100 goes to 40 and tick 40 goes to 0.
void PathSelection::step_past(bool slow) {
  if (slow) {
    if (tick > 0) {
      --tick;
      tick_mode = TICK_FREE;
    }
  } else {
    const uint32_t gem = current_root ? selected_path(current_root).gem_tick : TreeNone;
    if (gem != TreeNone && gem < tick) {
      tick = gem;
      tick_mode = TICK_AT_GEM;
    } else {
      tick = 0;
      tick_mode = TICK_FREE;
    }
  }
  apply_tick_mode();
}

// Slow steps one tick on, and apply_tick_mode clamps it to the end. Fast jumps to a gem ahead of
// the cursor, else to the end; with no root the tick becomes 0 in AT_END mode.
void PathSelection::step_future(bool slow) {
  if (slow) {
    ++tick;
    tick_mode = TICK_FREE;
  } else if (!current_root) {
    tick = 0;
    tick_mode = TICK_AT_END;
  } else {
    const SelectedPath p = selected_path(current_root);
    if (p.gem_tick != TreeNone && p.gem_tick > tick) {
      tick = p.gem_tick;
      tick_mode = TICK_AT_GEM;
    } else {
      tick = p.end;
      tick_mode = TICK_AT_END;
    }
  }
  apply_tick_mode();
}

// The gem-taking search runs only while no gem lies before the cursor. If it finds nothing, or was
// skipped, the search without the gem requirement runs, and each segment it returns is selected in
// order.
bool PathSelection::select_fastest_to(uint32_t portal) {
  std::deque<ControlTreeSeg*> path;
  uint32_t found = TreeNone;
  const bool gems_empty = !gem_before_cursor();
  if (first_root && gems_empty) found = fastest_to_portal(first_root.get(), portal, true, path);
  if (first_root && found == TreeNone) {
    path.clear();
    found = fastest_to_portal(first_root.get(), portal, false, path);
  }
  if (found != TreeNone) {
    ASSERT(!path.empty() && "!path.empty()");
    for (ControlTreeSeg* s : path) select_seg(s, current_root);
    reset_other_branches(first_root.get(), current_root);
    tick_mode = TICK_AT_END;
    apply_tick_mode();
  }
  compute_tick_layers(first_root.get());
  return found != TreeNone;
}

// Run-length encodes the controls along the current_child chain, then trims single ticks off the
// last run until the total fits. For controls A,A,B with ticks 2, [(A,2),(B,1)] becomes [(A,2)].
std::vector<ControlRun> PathSelection::runs(uint32_t ticks) const {
  std::vector<ControlRun> to_apply;
  uint64_t total = 0;
  for (ControlTreeSeg* s = current_root; s; s = s->current_child) {
    for (Control c : s->prefix) {
      if (!to_apply.empty() && to_apply.back().first == c)
        ++to_apply.back().second;
      else
        to_apply.emplace_back(c, 1);
      ++total;
    }
  }
  if (ticks == TreeNone) return to_apply;
  while (total > ticks) {
    ASSERT(!to_apply.empty() && "!to_apply.empty()");
    ASSERT(to_apply.back().second && "to_apply.back().second");
    if (--to_apply.back().second == 0) to_apply.pop_back();
    --total;
  }
  return to_apply;
}

// The start portal lights at tick 0. The last segment's exit portal lights once the cursor reaches
// or passes the path's end, and nothing lights in between.
uint32_t PathSelection::lit_portal(uint32_t start_portal) const {
  if (tick == 0) return start_portal;
  if (!current_root) return TreeNone;
  const SelectedPath p = selected_path(current_root);
  if (p.end <= tick) return p.segs.back()->exit_portal;
  return TreeNone;
}

// gem_offset is counted from the segment's start tick, so offset 5 in a segment from tick 30 is
// tick 35, which counts only once the cursor is past 35.
bool PathSelection::gem_before_cursor() const {
  for (ControlTreeSeg* s = current_root; s; s = s->current_child)
    if (s->gem_offset != TreeNone && s->tick + s->gem_offset < tick) return true;
  return false;
}

// A segment's end tick belongs to its child when there is one. At a leaf's end, the last control
// is repeated once, growing the leaf by one tick, and that repeat is returned.
Control PathSelection::control_for_step() {
  ControlTreeSeg* seg = current_root;
  ASSERT(seg && "current_seg");
  while (tick >= seg->end_tick() && seg->current_child) seg = seg->current_child;
  ASSERT(tick <= seg->end_tick() && "tick <= current_seg->tick + current_seg->prefix.size()");
  if (tick == seg->end_tick()) {
    ASSERT(!seg->current_child && "!current_seg->current_child");
    seg->prefix.push_back(seg->prefix.back());
    ASSERT(seg->end_tick() == tick + 1 &&
           "current_seg->prefix.size() + current_seg->tick == tick + 1");
  }
  ASSERT(tick - seg->tick < seg->prefix.size() && "tick - current_seg->tick < current_seg->prefix.size()");
  return seg->prefix[tick - seg->tick];
}

// The 20-tick window is pushed back to end at E+0.5 and forward to start at -0.5. Outside ticks
// get 0.02 units each unless E-20 of them overflow the space left (2a minus margins and window).
// For E=1000, T=500 and a=1.5: the window is 490..510, w=0.4, avail=2.5, f=2.5/980 and x0=-0.2, so
// tick 0 maps to -1.45 and tick 1000 to 1.45.
TickWindow::TickWindow(float E, float T, float a) {
  hi = T + 10.0f;
  if (hi > E + 0.5f) {
    hi = E + 0.5f;
    lo = hi - 20.0f;
  } else {
    lo = T - 10.0f;
  }
  // Near the start the window becomes -0.5..19.5, even where the end clamp above had set hi lower.
  if (lo < -0.5f) {
    lo = -0.5f;
    hi = 19.5f;
  }
  const float w = (hi - lo) * 0.02f;
  const float avail = 2.0f * a - 0.1f - w;
  f = (E - 20.0f) * 0.02f > avail ? avail / (E - 20.0f) : 0.02f;
  x0 = 0.05f - a + f * lo;
  x1 = x0 + w;
}

// The mapping is piecewise linear: ticks before the window scale by f from x0, ticks inside by
// 0.02 from x0, and ticks after by f from x1.
float TickWindow::map(float t) const {
  if (t < lo) return x0 + (t - lo) * f;
  if (t < hi) return x0 + (t - lo) * 0.02f;
  return x1 + (t - hi) * f;
}
