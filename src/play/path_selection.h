#pragma once
// The selection model of the path-select overlay: the control tree of the
// current run and the recorded paths of the same zone start, the selected
// path through it and the cursor tick on that path, with the moves the
// overlay's keys and clicks make. No simulation here: the overlay follows
// the selection with its own cursors into the state tree.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/world_state.h"
#include "play/control_tree.h"
#include "sim/sim_thread.h"

// The chart's tick axis: a window of 20 ticks around the cursor drawn at
// 0.02 view units a tick, the ticks before and after it compressed so that
// tick 0 lies 0.05 inside the left edge of the view and, when compressed,
// the last tick 0.05 inside the right edge.
struct TickWindow {
  float lo, hi;  // the window's ticks
  float f;       // view units per tick outside the window
  float x0, x1;  // the window's edges in view units

  // end: the tree's last tick; tick: the cursor; aspect: the view's.
  TickWindow(float end, float tick, float aspect);
  float map(float t) const;
};

class PathSelection {
 public:
  enum TickMode : uint32_t { TICK_FREE = 0, TICK_AT_GEM = 1, TICK_AT_END = 2 };

  std::unique_ptr<ControlTreeSeg> first_root;
  ControlTreeSeg* current_root = nullptr;
  uint32_t tick = 0;
  uint32_t tick_mode = TICK_FREE;

  // Merges the run and those recorded paths that start at start_portal in
  // world state `state` (or its mirror image when mirror_agnostic), selects
  // the run (and beyond its end the first children) and puts the cursor at
  // the selected path's end.
  void build(const PathPtr& run, const std::vector<PathPtr>& recorded, uint32_t start_portal,
             WorldState state, bool mirror_agnostic);

  // Puts the cursor where the tick mode says.
  void apply_tick_mode();

  // Next or previous leaf in display order, wrapping around.
  void path_up();
  void path_down();
  // key.past / key.future: with slow one tick, else the jumps start, gem, end.
  void step_past(bool slow);
  void step_future(bool slow);
  // Selects the fastest path through the portal (preferring one that takes
  // the gem while the cursor has not passed a gem); false when none leaves
  // through it. Tick layers are recomputed either way.
  bool select_fastest_to(uint32_t portal);

  // The selected path's controls as runs, cut to its first `ticks` ticks
  // (all of them when ticks is TreeNone).
  std::vector<ControlRun> runs(uint32_t ticks = TreeNone) const;
  // The portal to light: the start portal at tick 0, the selected path's
  // exit once the cursor is at its end, else TreeNone.
  uint32_t lit_portal(uint32_t start_portal) const;
  // A gem of the selected path is taken strictly before the cursor.
  bool gem_before_cursor() const;
  // The control at the cursor for a step forward; at the end of the path
  // its last segment grows by its last control, so play can run on.
  Control control_for_step();
};
