/*
 * Merges recorded paths into a tree of shared control runs, then lays it out and lets a caller
 * select one path through it. ControlSource walks one path tick by tick, skipping zero-length
 * segments and stepping through the path's approximate events. build_tree_node sorts sources into
 * buckets by their current control. build_segment advances each bucket in lockstep until the
 * controls differ or every path ends, and then recurses on what is left. After building,
 * compute_tick_layers gives each segment its start tick and display row, and check_tree asserts
 * the links. The selection functions only move current_child pointers or the caller's current
 * root.
 */
#include "play/control_tree.h"

#include <algorithm>
#include <array>

#include "core/assert.h"
#include "core/log.h"

ControlTreeSeg::~ControlTreeSeg() = default;

ControlTreeSeg* ControlTreeSeg::last_child() const {
  ControlTreeSeg* c = first_child.get();
  while (c && c->next_sib) c = c->next_sib.get();
  return c;
}

ControlTreeSeg* ControlTreeSeg::last_sibling() {
  ControlTreeSeg* c = this;
  while (c->next_sib) c = c->next_sib.get();
  return c;
}

// [SECTION] ControlSource

ControlSource::ControlSource(PathPtr p) : path(std::move(p)) {
  // seg must point at a segment with ticks before control() reads it; an empty path leaves seg at
  // the end, so the source starts exhausted.
  next_nonempty_seg();
  const auto& events = path->approx_events;
  // Non-gem events at tick 0 are passed here, just as pass_events does after each advance, so a
  // gem at tick 0 reaches events[event] where gem_here looks.
  while (event < events.size() && events[event].tick == 0 && events[event].type != ApproxEvent::GEM)
    ++event;
}

void ControlSource::next_nonempty_seg() {
  while (seg < path->segs.size() && path->segs[seg].ticks == 0) ++seg;
  if (seg < path->segs.size()) {
    ASSERT(path->segs[seg].ticks > 0 && "seg->ticks > 0");
    // The current tick is the segment's first, so remaining counts the ticks after it: with ticks
    // 3, remaining is 2, and the third advance moves on to the next segment.
    remaining = path->segs[seg].ticks - 1;
  }
}

bool ControlSource::control(Control* out) const {
  if (exhausted()) return false;
  *out = path->segs[seg].control;
  return true;
}

bool ControlSource::gem_here() const {
  const auto& events = path->approx_events;
  return event < events.size() && events[event].tick == tick &&
         events[event].type == ApproxEvent::GEM;
}

void ControlSource::pass_events() {
  const auto& events = path->approx_events;
  // A gem at the current tick stops the scan, so gem_here sees it even when other events share its
  // tick.
  while (event < events.size() &&
         (events[event].tick < tick ||
          (events[event].tick == tick && events[event].type != ApproxEvent::GEM)))
    ++event;
}

void ControlSource::advance() {
  ASSERT(!exhausted() && "seg != path->segs.end()");
  if (remaining == 0) {
    ++seg;
    next_nonempty_seg();
  } else {
    --remaining;
  }
  ++tick;
  pass_events();
}

// [SECTION] Building

namespace {

uint32_t end_tick_of(const SourceList& bucket) {
  uint32_t t = 0;
  for (auto& s : bucket) t = std::max(t, s->tick);
  return t;
}

std::unique_ptr<ControlTreeSeg> build_segment(SourceList bucket) {
  auto seg = std::make_unique<ControlTreeSeg>();
  for (;;) {
    // Per tick: have is whether any source still has a control, diverged is whether their controls
    // differ, and g is whether the gem is taken at this tick.
    bool have = false, diverged = false, g = false;
    Control c;
    for (auto& s : bucket) {
      Control sc;
      if (!s->control(&sc)) continue;
      if (!have) {
        have = true;
        c = sc;
        g = s->gem_here();
      } else if (sc != c) {
        diverged = true;
        break;
      } else if (s->gem_here() != g) {
        log_warning() << "Weird: only some report gem." << std::endl;
        // When the sources disagree about the gem, the tick counts as a gem tick.
        g = true;
      }
    }
    if (diverged) break;
    if (!have) {
      // Every path of the bucket has ended; only those ending here, not
      // the ones that stopped where others went on, name the exit.
      const uint32_t here = end_tick_of(bucket);
      for (auto& s : bucket) {
        if (!s->path->to_portal || s->tick != here) continue;
        const uint32_t idx = s->path->to_portal_idx();
        if (seg->exit_portal == TreeNone)
          seg->exit_portal = idx;
        else if (seg->exit_portal != idx)
          log_warning() << "Weird: some exit through different portals." << std::endl;
      }
      break;
    }
    // A later gem tick in the same segment overwrites the offset.
    if (g) seg->gem_offset = uint32_t(seg->prefix.size());
    seg->prefix.push_back(c);
    for (auto& s : bucket)
      if (!s->exhausted()) s->advance();
  }
  // Every source in a bucket shares its first control, so the first pass always adds a tick.
  ASSERT(!seg->prefix.empty() && "!seg->prefix.empty()");
  // The sources all stand at one tick here; build_tree_node drops the exhausted ones and returns
  // null when none are left, which leaves a leaf.
  seg->first_child = build_tree_node(std::move(bucket));
  seg->current_child = seg->first_child.get();
  for (ControlTreeSeg* ch = seg->first_child.get(); ch; ch = ch->next_sib.get()) ch->parent = seg.get();
  return seg;
}

}  // namespace

std::unique_ptr<ControlTreeSeg> build_tree_node(SourceList sources) {
  std::array<SourceList, ControlCount> buckets;
  bool any = false;
  for (auto& s : sources) {
    Control c;
    if (!s->control(&c)) {
      s.reset();
      continue;
    }
    ASSERT(c.packed < ControlCount);
    buckets[c.packed].push_back(std::move(s));
    any = true;
  }
  sources.clear();
  if (!any) return nullptr;
  std::unique_ptr<ControlTreeSeg> head;
  // Walking from the highest control value down and prepending each segment yields siblings in
  // ascending packed order, with prev_sib linked.
  for (int v = int(ControlCount) - 1; v >= 0; --v) {
    if (buckets[size_t(v)].empty()) continue;
    auto seg = build_segment(std::move(buckets[size_t(v)]));
    if (head) head->prev_sib = seg.get();
    seg->next_sib = std::move(head);
    head = std::move(seg);
  }
  return head;
}

// [SECTION] Invariants, ticks and layers

void check_tree(const ControlTreeSeg* parent, const ControlTreeSeg* first,
                const ControlTreeSeg* current) {
  if (!first) {
    ASSERT(!current && "!current");
    return;
  }
  ASSERT(!first->prev_sib && "!first->prev_sib");
  bool have_current = false;
  for (const ControlTreeSeg* seg = first; seg; seg = seg->next_sib.get()) {
    if (seg->next_sib) ASSERT(seg->next_sib->prev_sib == seg && "seg->next_sib->prev_sib == seg");
    ASSERT(seg->parent == parent && "seg->parent == parent");
    if (seg == current) {
      ASSERT(!have_current && "!have_current");
      have_current = true;
    }
    check_tree(seg, seg->first_child.get(), seg->current_child);
  }
  // A non-empty list must contain its current member exactly once.
  ASSERT(have_current && "have_current");
}

void compute_tick_layer(ControlTreeSeg* seg, uint32_t tick, uint32_t& layer) {
  ASSERT(seg && "this");
  for (; seg; seg = seg->next_sib.get()) {
    seg->tick = tick;
    if (seg->first_child) {
      // Children start where the parent's prefix ends. Leaves take rows in depth-first order, and
      // an inner segment shares its selected child's row.
      compute_tick_layer(seg->first_child.get(), seg->end_tick(), layer);
      ASSERT(seg->current_child && "current_child");
      seg->layer = seg->current_child->layer;
    } else {
      ASSERT(!seg->current_child && "!current_child");
      seg->layer = layer++;
    }
  }
}

// [SECTION] Selection

void reset_to_first(ControlTreeSeg* seg) {
  seg->current_child = seg->first_child.get();
  for (ControlTreeSeg* c = seg->first_child.get(); c; c = c->next_sib.get()) reset_to_first(c);
}

void reset_to_last(ControlTreeSeg* seg) {
  seg->current_child = seg->last_child();
  ASSERT((!seg->first_child || seg->current_child) && "!first_child || current_child");
  for (ControlTreeSeg* c = seg->first_child.get(); c; c = c->next_sib.get()) reset_to_last(c);
}

namespace {

// Siblings before the selected one select their last leaves and those after select their first;
// the selected one keeps its choice and recurses.
void reset_list(ControlTreeSeg* first, ControlTreeSeg* current) {
  bool before = true;
  for (ControlTreeSeg* s = first; s; s = s->next_sib.get()) {
    if (s == current) {
      before = false;
      reset_list(s->first_child.get(), s->current_child);
    } else if (before) {
      reset_to_last(s);
    } else {
      reset_to_first(s);
    }
  }
}

}  // namespace

void reset_other_branches(ControlTreeSeg* first_root, ControlTreeSeg* current_root) {
  reset_list(first_root, current_root);
}

uint32_t fastest_to_portal(ControlTreeSeg* seg, uint32_t portal, bool need_gem,
                           std::deque<ControlTreeSeg*>& path) {
  uint32_t result = TreeNone;
  // Later siblings are searched first, so result starts as their best end tick.
  if (seg->next_sib) result = fastest_to_portal(seg->next_sib.get(), portal, need_gem, path);
  bool child_need_gem = need_gem;
  // A segment that takes the gem satisfies need_gem for its own exit and for everything below it.
  if (!need_gem || seg->gem_offset != TreeNone) {
    // The strict comparison lets an earlier-found path win a tie.
    if (seg->exit_portal == portal && seg->end_tick() < result) {
      path.assign(1, seg);
      result = seg->end_tick();
    }
    child_need_gem = false;
  }
  // One call covers the first child and all its later siblings.
  if (seg->first_child) {
    std::deque<ControlTreeSeg*> sub;
    const uint32_t v = fastest_to_portal(seg->first_child.get(), portal, child_need_gem, sub);
    if (v < result) {
      path = std::move(sub);
      path.push_front(seg);
      result = v;
    }
  }
  return result;
}

void select_seg(ControlTreeSeg* seg, ControlTreeSeg*& current_root) {
  if (seg->parent)
    seg->parent->current_child = seg;
  else
    current_root = seg;
}

SelectedPath selected_path(ControlTreeSeg* current_root) {
  SelectedPath p;
  for (ControlTreeSeg* s = current_root; s; s = s->current_child) {
    p.segs.push_back(s);
    // Each segment with a gem overwrites gem_tick, so the deepest one on the path wins.
    if (s->gem_offset != TreeNone) p.gem_tick = s->tick + s->gem_offset;
    if (s->exit_portal != TreeNone) p.exit_portal = s->exit_portal;
    p.end = s->end_tick();
  }
  return p;
}
