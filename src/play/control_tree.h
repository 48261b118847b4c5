#pragma once
// The control tree of the path-select overlay: the current run and the
// recorded paths of one zone start merged into one tree of control
// sequences. Paths that press the same controls for their first ticks share
// a segment; a segment branches where their controls first differ. Each
// segment's selected child (current_child) picks one path through the tree,
// and layers give each leaf path a display row of its own, the selected
// chain sharing its leaf's row.
//
// Ownership: a segment owns its next sibling and its first child; the
// first root is owned by the tree's holder, so dropping it drops the tree.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/control.h"
#include "sim/path.h"

// "None" for a uint32 index or tick of the tree.
constexpr uint32_t TreeNone = 0xFFFFFFFF;

struct ControlTreeSeg {
  ControlTreeSeg* parent = nullptr;
  ControlTreeSeg* prev_sib = nullptr;
  std::unique_ptr<ControlTreeSeg> next_sib;
  ControlTreeSeg* current_child = nullptr;  // null exactly when there are no children
  std::unique_ptr<ControlTreeSeg> first_child;
  std::vector<Control> prefix;  // one control per tick, never empty once built
  uint32_t tick = 0;            // where the segment begins
  uint32_t layer = 0;           // display row
  uint32_t gem_offset = TreeNone;   // index in prefix where the counted gem is taken
  uint32_t exit_portal = TreeNone;  // portal the paths ending here leave through

  ControlTreeSeg() = default;
  ~ControlTreeSeg();
  ControlTreeSeg(const ControlTreeSeg&) = delete;
  ControlTreeSeg& operator=(const ControlTreeSeg&) = delete;

  uint32_t end_tick() const { return tick + uint32_t(prefix.size()); }
  ControlTreeSeg* last_child() const;
  ControlTreeSeg* last_sibling();
};

// A cursor over one recorded path, handing out its controls tick by tick
// and telling when its counted gem is collected.
class ControlSource {
 public:
  explicit ControlSource(PathPtr path);

  bool exhausted() const { return seg == path->segs.size(); }
  // False when exhausted; else the current control.
  bool control(Control* out) const;
  // The counted gem is collected at the current tick.
  bool gem_here() const;
  void advance();

  PathPtr path;
  size_t seg = 0;
  size_t event = 0;
  uint32_t remaining = 0;
  uint32_t tick = 0;

 private:
  void next_nonempty_seg();
  void pass_events();
};

using SourceList = std::vector<std::unique_ptr<ControlSource>>;

// Merges sources standing at the same tick into a sibling list (ascending
// first control); null when none had a tick left. Consumes the sources.
std::unique_ptr<ControlTreeSeg> build_tree_node(SourceList sources);

// Asserts the links of a sibling list and everything below it.
void check_tree(const ControlTreeSeg* parent, const ControlTreeSeg* first,
                const ControlTreeSeg* current);

// Sets tick and layer of seg, its later siblings and everything below them.
void compute_tick_layer(ControlTreeSeg* seg, uint32_t tick, uint32_t& layer);
inline void compute_tick_layers(ControlTreeSeg* first_root) {
  uint32_t layer = 0;
  if (first_root) compute_tick_layer(first_root, 0, layer);
}

// Every selection from seg down becomes the first (last) child.
void reset_to_first(ControlTreeSeg* seg);
void reset_to_last(ControlTreeSeg* seg);
// Paths above the selected one select their last leaf, those below their
// first, so the neighbours in display order are one step away.
void reset_other_branches(ControlTreeSeg* first_root, ControlTreeSeg* current_root);

// The fastest path (seg and its later siblings and below) that leaves
// through portal, collecting the counted gem first when need_gem; its end
// tick (TreeNone without one) and its segments root first in path.
uint32_t fastest_to_portal(ControlTreeSeg* seg, uint32_t portal, bool need_gem,
                           std::deque<ControlTreeSeg*>& path);

// Makes seg the selected member of its list: its parent's current child,
// or the current root.
void select_seg(ControlTreeSeg* seg, ControlTreeSeg*& current_root);

// The selected path from a root: its segments, end tick, gem tick and exit.
struct SelectedPath {
  std::vector<ControlTreeSeg*> segs;
  uint32_t end = 0;
  uint32_t gem_tick = TreeNone;
  uint32_t exit_portal = TreeNone;
};
SelectedPath selected_path(ControlTreeSeg* current_root);
