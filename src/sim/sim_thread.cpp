// Index of this file:
//   [SECTION] Points and reference counting
//   [SECTION] Handles
//   [SECTION] Reading handles
//   [SECTION] The thread
#include "sim/sim_thread.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "world/zone.h"

using Lock = std::unique_lock<std::recursive_mutex>;

// [SECTION] Points and reference counting

StateTreePt::~StateTreePt() {
  // Precondition: the point is detached from any parent and unreferenced. Deleting it deletes its
  // whole subtree, which it owns through `next`.
  ASSERT(prev == nullptr);
  ASSERT(refs == 0);
  // Children are detached and deleted without recursion: a run's chain can
  // be tens of thousands of points deep.
  std::vector<StateTreePt*> doomed;
  // Each direct child must link back to this point. The children are collected here and deleted by
  // the loop below.
  for (auto& n : next) {
    ASSERT(n.second);
    ASSERT(n.second->prev == this);
    doomed.push_back(n.second);
  }
  next.clear();
  // Worklist loop: each popped point pushes its own children before it is deleted.
  while (!doomed.empty()) {
    StateTreePt* p = doomed.back();
    doomed.pop_back();
    for (auto& n : p->next) {
      ASSERT(n.second);
      ASSERT(n.second->prev == p);
      doomed.push_back(n.second);
    }
    // Emptying `next` means the nested destructor finds no children and does not walk again.
    // Clearing `prev` and `refs` satisfies that destructor's asserts.
    p->next.clear();
    p->prev = nullptr;
    p->refs = 0;
    delete p;
  }
}

namespace {

// Equal only with the same length and identical bytes. Two empty arrays compare equal without
// calling memcmp.
bool same_gem_states(const std::vector<GemState>& a, const std::vector<GemState>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(GemState)) == 0);
}

// A BurstInfo holds a vector of rays, so it cannot be compared as raw bytes. Tick and type are
// compared by value, and the position and each ray array bytewise.
bool same_burst_states(const std::vector<BurstInfo>& a, const std::vector<BurstInfo>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const BurstInfo &x = a[i], &y = b[i];
    if (x.activated_tick != y.activated_tick || x.type != y.type ||
        std::memcmp(&x.at, &y.at, sizeof(x.at)) != 0 || x.rays.size() != y.rays.size() ||
        (!x.rays.empty() &&
         std::memcmp(x.rays.data(), y.rays.data(), x.rays.size() * sizeof(Vector2f)) != 0))
      return false;
  }
  return true;
}

// The array of `from` as an immutable shared one: the parent's when equal.
template <typename T, typename Same>
std::shared_ptr<const std::vector<T>> shared_array(
    std::vector<T>& from, const std::shared_ptr<const std::vector<T>>& parent, Same same) {
  // When the parent's array has the same contents, its pointer is reused. A long run of points
  // with unchanged gems or bursts then holds a single allocation.
  std::shared_ptr<const std::vector<T>> out;
  if (parent && same(*parent, from))
    out = parent;
  else
    out = std::make_shared<const std::vector<T>>(std::move(from));
  // Swapping with an empty vector leaves `from` empty and frees its buffer in both branches,
  // including after the move.
  std::vector<T>().swap(from);
  return out;
}

}  // namespace

// share_arrays empties draw_state's gems and bursts, so the full state copies them back from the
// shared arrays.
DrawState StateTreePt::full_draw_state() const {
  DrawState d = draw_state;
  if (gems) d.gems = *gems;
  if (bursts) d.bursts = *bursts;
  return d;
}

// Only the vehicle fields, tick, status and exit portal are copied. Dynamics, gems, bursts and
// impulses stay default, which keeps the copy cheap.
DrawState StateTreePt::vehicle_state() const {
  DrawState d;
  d.front_wheel = draw_state.front_wheel;
  d.back_wheel = draw_state.back_wheel;
  d.up_down_thrust = draw_state.up_down_thrust;
  d.fore_aft_thrust = draw_state.fore_aft_thrust;
  d.current_tick = draw_state.current_tick;
  d.status = draw_state.status;
  d.exit_portal = draw_state.exit_portal;
  return d;
}

// `prev` must already be set, because the arrays are compared against the parent's. run_turn sets
// prev just before calling this. The root has no parent, so it always gets its own arrays.
void StateTreePt::share_arrays() {
  gems = shared_array(draw_state.gems, prev ? prev->gems : nullptr, same_gem_states);
  bursts = shared_array(draw_state.bursts, prev ? prev->bursts : nullptr, same_burst_states);
}

void StateTreePt::ref() {
  // Guards against the count wrapping.
  ASSERT(refs + 1 > refs);
  ++refs;
}

void StateTreePt::unref() {
  ASSERT(refs > 0);
  --refs;
  // A point is deleted only when no handle or sim thread holds it and no child hangs below it.
  // Points in the middle of a computed chain have no refs but survive through their children.
  if (refs == 0 && next.empty()) prune();
}

void StateTreePt::prune() {
  // Iterative: the parent may become prunable in turn.
  StateTreePt* p = this;
  // After p is removed from its parent's map, the parent may itself be unreferenced and childless.
  // Example: root→a→b with only b held: unref on b deletes b, then a, and stops at root, which the
  // SimThread holds.
  while (p && p->refs == 0 && p->next.empty()) {
    StateTreePt* parent = p->prev;
    if (parent) {
      bool found = false;
      for (auto i = parent->next.begin(); i != parent->next.end(); ++i) {
        if (i->second == p) {
          parent->next.erase(i);
          found = true;
          break;
        }
      }
      ASSERT(found);
      // Clearing prev before delete satisfies the destructor's assert.
      p->prev = nullptr;
    }
    delete p;
    p = parent;
  }
}

// The caller holds tree_mutex. The handle walks down children that are already computed, using one
// tick of the front run per step. Example: pending {(c,3)} with two computed steps moves pt twice
// and leaves {(c,1)}. It stops when pending is empty, the game is no longer playing, or the next
// child is missing.
void unsafe_advance(StateTreePt*& pt, std::deque<ControlRun>& pending) {
  ASSERT(pt);
  while (pt->mem.state.status == STATUS_PLAYING && !pending.empty()) {
    ASSERT(pending.front().second > 0);
    auto child = pt->next.find(pending.front().first);
    if (child == pt->next.end()) return;
    StateTreePt* c = child->second;
    // The handle's hold moves to the child. The old point keeps existing because it still has that
    // child.
    c->ref();
    pt->unref();
    pt = c;
    if (--pending.front().second == 0) pending.pop_front();
  }
}

// [SECTION] Handles

TreePtRef::TreePtRef(SimThread* owner) : owner(owner) {
  // A new handle starts at the root with a reference of its own.
  ASSERT(owner);
  Lock tree(owner->tree_mutex);
  pt = owner->root;
  pt->ref();
}

// The other handle's point and pending runs are copied under the tree lock. The runs are then
// replayed through apply_control after that lock is released, which keeps the work-then-tree lock
// order that apply_control and run_turn use.
TreePtRef::TreePtRef(const TreePtRef& other) : owner(other.owner) {
  ASSERT(owner);
  std::vector<ControlRun> copy;
  {
    Lock tree(owner->tree_mutex);
    ASSERT(other.pt);
    pt = other.pt;
    pt->ref();
    copy.assign(other.pending_control.begin(), other.pending_control.end());
  }
  if (!copy.empty()) apply_control(copy, 1);
}

TreePtRef::~TreePtRef() {
  set(nullptr);
  ASSERT(!pt);
  ASSERT(!head);
  ASSERT(!next);
  ASSERT(!prev);
}

// The handle is dequeued first, under the work lock. The new point is ref'd before the old one is
// unref'd, so set(pt) with its current point cannot prune it. Pending control is discarded.
void TreePtRef::set(StateTreePt* p) {
  ASSERT(owner);
  {
    Lock work(owner->work_mutex);
    if (head) {
      unsafe_dequeue();
      ASSERT(!head);
      ASSERT(!prev);
      ASSERT(!next);
    }
  }
  Lock tree(owner->tree_mutex);
  pending_control.clear();
  if (p) p->ref();
  StateTreePt* old = pt;
  pt = p;
  if (old) old->unref();
}

// The runs are appended and the handle advances at once over ticks already in the tree. The handle
// is queued even when that advance used every run: its turn then computes nothing and wakes
// waiters.
void TreePtRef::apply_control(const std::vector<ControlRun>& controls, unsigned int priority) {
  ASSERT(owner);
  Lock work(owner->work_mutex);
  {
    Lock tree(owner->tree_mutex);
    ASSERT(pt);
    for (const ControlRun& c : controls) {
      ASSERT(c.second > 0);
      ASSERT(c.first.packed < ControlCount);
      pending_control.push_back(c);
    }
    unsafe_advance(pt, pending_control);
  }
  if (head) {
    set_priority(priority);
  } else {
    unsafe_enqueue(priority);
    owner->work_cond.notify_all();
  }
}

// The handle moves only if it is queued and sits in a different list. thread_main checks list 0
// before list 1.
void TreePtRef::set_priority(unsigned int priority) {
  ASSERT(owner);
  ASSERT(priority < SimThread::PRIORITY_LEVELS);
  Lock work(owner->work_mutex);
  TreePtRef** new_head = &owner->work_items[priority];
  if (!head || head == new_head) return;
  unsafe_dequeue();
  unsafe_enqueue(priority);
  ASSERT(new_head == head);
  owner->work_cond.notify_all();
}

// work_items[priority] holds the head of a circular doubly linked list, and `head` records which
// list this handle is in.
void TreePtRef::unsafe_enqueue(unsigned int priority) {
  ASSERT(priority < SimThread::PRIORITY_LEVELS);
  ASSERT(!head);
  ASSERT(!prev);
  ASSERT(!next);
  head = &owner->work_items[priority];
  if (!*head) {
    *head = this;
    prev = next = this;
  } else {
    // Before the head: at the tail of the circle.
    next = *head;
    prev = (*head)->prev;
    prev->next = this;
    next->prev = this;
  }
}

void TreePtRef::unsafe_dequeue() {
  ASSERT(head);
  // If this handle was the head, the head passes to the next handle, or to null when it was alone.
  if (*head == this) *head = (next == this) ? nullptr : next;
  prev->next = next;
  next->prev = prev;
  head = nullptr;
  prev = next = nullptr;
}

// Busy means ticks remain to compute while playing. Progress is t/(t+n): at tick 30 with 10
// pending ticks it is 0.75. The t+n check avoids dividing by zero.
bool TreePtRef::computing(float* progress) const {
  ASSERT(owner);
  Lock tree(owner->tree_mutex);
  ASSERT(pt);
  const bool busy = !pending_control.empty() && pt->mem.state.status == STATUS_PLAYING;
  if (busy && progress) {
    const uint32_t t = pt->mem.state.current_tick;
    uint32_t n = 0;
    for (const ControlRun& c : pending_control) n += c.second;
    if (t + n != 0) *progress = float(t) / float(t + n);
  }
  return busy;
}

void TreePtRef::wait() {
  ASSERT(owner);
  Lock tree(owner->tree_mutex);
  ASSERT(pt);
  // run_turn notifies advanced_cond when a handle finishes. The predicate is checked again after
  // every wakeup.
  owner->advanced_cond.wait(tree, [this] {
    return pending_control.empty() || pt->mem.state.status != STATUS_PLAYING;
  });
  ASSERT(!computing());
}

// Steps back one tick. If a pending tick remains, the last one is dropped: pending {(c,1)} becomes
// empty and pt stays put. Otherwise the handle moves to the parent.
void TreePtRef::to_previous() {
  ASSERT(owner);
  Lock tree(owner->tree_mutex);
  ASSERT(pt);
  if (!pending_control.empty()) {
    ASSERT(pending_control.back().second > 0);
    if (--pending_control.back().second == 0) pending_control.pop_back();
    return;
  }
  ASSERT(!pending_control.empty() || pt->mem.state.current_tick > 0);
  ASSERT(pt->prev);
  StateTreePt* old = pt;
  pt = pt->prev;
  pt->ref();
  old->unref();
}

// Returns the control that leads to the handle's position. That is the last pending run's control
// if one exists, otherwise the key under which pt sits in its parent's map. The root gives a
// default Control.
Control TreePtRef::extract_prev_control() const {
  ASSERT(owner);
  Lock tree(owner->tree_mutex);
  ASSERT(pt);
  if (!pending_control.empty() && pending_control.back().second != 0)
    return pending_control.back().first;
  if (!pt->prev) return Control();
  for (const auto& n : pt->prev->next)
    if (n.second == pt) return n.first;
  bool found = false;
  ASSERT(found && "should always be able to find point in ControlMap");
  return Control();
}

// [SECTION] Reading handles

uint32_t TreePtRef::get_tick() const {
  // These readers take no tree lock. As the assert requires, the handle must have reached its
  // target first, for example through wait().
  ASSERT(!computing());
  return pt->mem.state.current_tick;
}

uint8_t TreePtRef::get_status() const {
  ASSERT(!computing());
  return pt->mem.state.status;
}

// Zone and world state come from the thread's start and are the same for every point.
const Zone& TreePtRef::get_zone() const {
  ASSERT(owner);
  ASSERT(owner->start.zone);
  return *owner->start.zone;
}

const WorldState& TreePtRef::get_world_state() const {
  ASSERT(owner);
  return owner->start.world_state;
}

void TreePtRef::extract_wheel_pos(Vector3f& front, Vector3f& back) const {
  ASSERT(!computing());
  front = pt->draw_state.front_wheel.body.pos;
  back = pt->draw_state.back_wheel.body.pos;
}

// Wheels are collected from pt back to since_tick, newest first, then reversed. Example: pt at
// tick 12 with since_tick 10 gives ticks 10, 11, 12. The walk also stops at the root.
void TreePtRef::extract_wheel_history(uint32_t since_tick, std::vector<WheelPair>& out) const {
  ASSERT(owner);
  out.clear();
  Lock tree(owner->tree_mutex);
  ASSERT(pt);
  for (const StateTreePt* p = pt; p && p->draw_state.current_tick >= since_tick; p = p->prev) {
    out.emplace_back(p->draw_state.front_wheel, p->draw_state.back_wheel);
    if (p->draw_state.current_tick == since_tick) break;
  }
  std::reverse(out.begin(), out.end());
}

// Each contact's impulse minus the parent's impulse for the same contact, clamped at zero.
// Example: own normal 5 and parent 3 give 2. Contacts with nothing new are left out.
void TreePtRef::extract_delta_impulses(std::vector<Impulse>& out) const {
  ASSERT(!computing());
  out.clear();
  const StoredImpulses* parent = pt->prev ? &pt->prev->mem.impulses : nullptr;
  for (size_t i = 0; i < pt->mem.impulses.size(); ++i) {
    const auto [contact, own] = pt->mem.impulses.entry(i);
    Impulse r = own;
    if (parent) {
      if (const std::optional<Impulse> f = parent->find(contact)) {
        r.normal_impulse = std::max(0.0f, own.normal_impulse - f->normal_impulse);
        r.tangent_impulse = std::max(0.0f, own.tangent_impulse - f->tangent_impulse);
      }
    }
    if (r.normal_impulse > 0 || r.tangent_impulse > 0) out.push_back(r);
  }
}

namespace {

// A point's impulses as drawn: its snapshot's, both sums made absolute.
void drawn_impulses(ImpulseMap& into, const StoredImpulses& from) {
  ImpulseMap m;
  from.restore(m);
  absolute_impulses(into, m);
}

// v moves toward the parent's value by s = 1 - t.
inline void blend(float& v, float parent, float s) { v = v + (parent - v) * s; }
// Per component: v=2, parent=4, s=0.25 gives 2.5.
template <int N>
inline void blend(Vector<float, N>& v, const Vector<float, N>& parent, float s) {
  for (int i = 0; i < N; ++i) blend(v[i], parent[i], s);
}
inline void blend(BodyState& b, const BodyState& parent, float s) {
  blend(b.pos, parent.pos, s);
  blend(b.vel, parent.vel, s);
}

}  // namespace

// t runs from 0 (the parent) to 1 (this point). Between them, every value starts at this point's
// and moves toward the parent's by s=1-t. Example: t=0.75, own x 10, parent x 6 gives
// 10+(6-10)*0.25=9.
void TreePtRef::extract_draw_state(DrawState& into, float t) const {
  ASSERT(!computing());
  const StateTreePt* parent = pt->prev;
  // Points keep their impulses in the snapshot only.
  if (t >= 1 || !parent) {
    into = pt->full_draw_state();
    drawn_impulses(into.impulses, pt->mem.impulses);
    return;
  }
  if (t <= 0) {
    into = parent->full_draw_state();
    drawn_impulses(into.impulses, parent->mem.impulses);
    return;
  }
  into = pt->full_draw_state();
  drawn_impulses(into.impulses, pt->mem.impulses);
  const DrawState& to = parent->draw_state;
  // The parent's gems and bursts come from the shared arrays, because share_arrays emptied those
  // in its draw_state.
  const std::vector<GemState>& to_gems = *parent->gems;
  const std::vector<BurstInfo>& to_bursts = *parent->bursts;
  const StoredImpulses& to_impulses = parent->mem.impulses;
  const float s = 1 - t;

  // Impulses are not interpolated. Each contact's drawn value loses the parent's absolute value
  // for that contact, clamped at zero.
  for (auto& [contact, imp] : into.impulses) {
    const std::optional<Impulse> f = to_impulses.find(contact);
    if (!f) continue;
    imp.normal_impulse = std::max(0.0f, imp.normal_impulse - std::fabs(f->normal_impulse));
    imp.tangent_impulse = std::max(0.0f, imp.tangent_impulse - std::fabs(f->tangent_impulse));
  }
  ASSERT(into.dynamics.size() == to.dynamics.size());
  for (size_t i = 0; i < into.dynamics.size(); ++i) blend(into.dynamics[i], to.dynamics[i], s);
  ASSERT(into.gems.size() == to_gems.size());
  for (size_t i = 0; i < into.gems.size(); ++i) blend(into.gems[i].body, to_gems[i].body, s);
  ASSERT(into.bursts.size() == to_bursts.size());
  for (size_t i = 0; i < into.bursts.size(); ++i) {
    BurstInfo& b = into.bursts[i];
    const BurstInfo& pb = to_bursts[i];
    // A free slot's tick + 1 wraps to 0 and takes no part.
    if (!(uint32_t(b.activated_tick + 1) < into.current_tick)) continue;
    blend(b.at, pb.at, s);
    // Index 1 of a ray scales with t or s. With t=0.25, a new ray of 8 is drawn at 2. Where both
    // states have rays, rays are paired up to the shorter count.
    if (pb.rays.empty()) {
      for (Vector2f& r : b.rays) r[1] *= t;  // fading in
    } else if (b.rays.empty()) {
      b.rays = pb.rays;
      for (Vector2f& r : b.rays) r[1] *= s;  // fading out
    } else {
      const size_t n = std::min(b.rays.size(), pb.rays.size());
      for (size_t r = 0; r < n; ++r) {
        Vector2f& ray = b.rays[r];
        const Vector2f& pr = pb.rays[r];
        if (pr[1] == 0) {
          ray[1] *= t;
        } else if (ray[1] != 0) {
          blend(ray[0], pr[0], s);
          blend(ray[1], pr[1], s);
        } else {
          ray = Vector2f(pr[0], pr[1] * s);
        }
      }
    }
  }
  blend(into.front_wheel.body, to.front_wheel.body, s);
  blend(into.back_wheel.body, to.back_wheel.body, s);
  blend(into.up_down_thrust, to.up_down_thrust, s);
  blend(into.fore_aft_thrust, to.fore_aft_thrust, s);
}

// [SECTION] The thread

SimThread::SimThread(const Start& start) : start(start) {
  // The root's ref is the thread object's own hold, which the destructor expects as its only one.
  // The constructor waits until thread_main has saved the root, so handles made afterwards find it
  // filled.
  root = new StateTreePt();
  root->ref();
  Lock tree(tree_mutex);
  thread = std::thread([this] {
    pthread_setname_np(pthread_self(), "sim");
    thread_main();
  });
  advanced_cond.wait(tree, [this] { return root_ready; });
}

// Every handle must be gone before this runs. The quit flag is set under the work lock, so the
// thread sees it once it wakes.
SimThread::~SimThread() {
  for (unsigned p = 0; p < PRIORITY_LEVELS; ++p) ASSERT(work_items[p] == nullptr);
  {
    Lock work(work_mutex);
    quit_flag = true;
    work_cond.notify_all();
  }
  thread.join();
  ASSERT(root->refs == 1);
  ASSERT(root->next.empty());
  root->unref();
}

// The tree can be very deep, so it is walked with an explicit stack rather than by recursion.
size_t SimThread::point_count() {
  Lock tree(tree_mutex);
  size_t n = 0;
  std::vector<const StateTreePt*> todo{root};
  while (!todo.empty()) {
    const StateTreePt* p = todo.back();
    todo.pop_back();
    ++n;
    for (const auto& c : p->next) todo.push_back(c.second);
  }
  return n;
}

size_t SimThread::tree_bytes() {
  Lock tree(tree_mutex);
  size_t bytes = 0;
  std::unordered_set<const SharedPage*> pages;
  std::unordered_set<const void*> arrays;
  std::vector<const StateTreePt*> todo{root};
  while (!todo.empty()) {
    const StateTreePt* p = todo.back();
    todo.pop_back();
    // An estimate: shared pages and arrays are counted once, through the sets of addresses.
    bytes += sizeof(StateTreePt) + p->mem.own_bytes();
    // Full snapshots share pages: each is counted once.
    for (const StoredBlock* b = p->mem.first_block; b; b = b->next())
      for (size_t k = 0; b->pages() && k < b->page_count(); ++k)
        if (pages.insert(b->pages()[k]).second) bytes += sizeof(SharedPage) + b->pages()[k]->size;
    // Points share unchanged gem and burst arrays: each is counted once.
    if (arrays.insert(p->mem.state.gems.data()).second)
      bytes += p->mem.state.gems.capacity() * sizeof(GemInfo);
    if (arrays.insert(p->mem.state.bursts.data()).second) {
      bytes += p->mem.state.bursts.capacity() * sizeof(BurstInfo);
      for (const BurstInfo& b : p->mem.state.bursts) bytes += b.rays.capacity() * sizeof(Vector2f);
    }
    bytes += p->mem.impulses.heap_bytes();
    const DrawState& d = p->draw_state;
    bytes += d.dynamics.capacity() * sizeof(BodyState) + d.gems.capacity() * sizeof(GemState) +
             d.bursts.capacity() * sizeof(BurstInfo);
    for (const BurstInfo& b : d.bursts) bytes += b.rays.capacity() * sizeof(Vector2f);
    if (p->gems && arrays.insert(p->gems.get()).second)
      bytes += p->gems->capacity() * sizeof(GemState);
    if (p->bursts && arrays.insert(p->bursts.get()).second) {
      bytes += p->bursts->capacity() * sizeof(BurstInfo);
      for (const BurstInfo& b : *p->bursts) bytes += b.rays.capacity() * sizeof(Vector2f);
    }
    bytes += d.impulses.bucket_count() * sizeof(void*) +
             d.impulses.size() * (sizeof(Impulse) + 2 * sizeof(void*) + sizeof(void*));
    bytes += p->next.heap_bytes();
    for (const auto& c : p->next) todo.push_back(c.second);
  }
  return bytes;
}

// The root gets a full snapshot, with no relative base. The loop then serves the head of list 0
// when it has one, else the head of list 1, and sleeps while both are empty.
void SimThread::thread_main() {
  Sim own(start);
  sim = &own;
  {
    Lock tree(tree_mutex);
    own.save(root->mem, nullptr);
    own.get_draw_state(root->draw_state, false);
    root->share_arrays();
    root_ready = true;
    advanced_cond.notify_all();
  }
  Lock work(work_mutex);
  while (true) {
    if (quit_flag) break;
    unsigned list = 0;
    TreePtRef* ref = work_items[0];
    if (!ref) {
      list = 1;
      ref = work_items[1];
    }
    if (!ref) {
      // Waiting releases work_mutex. apply_control, set_priority and the destructor notify
      // work_cond.
      work_cond.wait(work);
      continue;
    }
    run_turn(work, ref, list);
  }
  work.unlock();
  sim = nullptr;
}

// Entered with the work lock held. The lock is released while ticks are computed so handles can be
// queued meanwhile. At most TicksPerTurn ticks are computed.
void SimThread::run_turn(Lock& work, TreePtRef* ref, unsigned list) {
  StateTreePt* cur = nullptr;
  std::deque<ControlRun> copy;
  unsigned int ticks = 0;
  {
    Lock tree(tree_mutex);
    unsafe_advance(ref->pt, ref->pending_control);
    cur = ref->pt;
    cur->ref();  // the thread's own hold while it computes
    copy = ref->pending_control;
  }
  work.unlock();

  // Snapshots and states of points never change, so reading them unlocked
  // is safe; their children change under the tree lock (this thread adds,
  // the main thread prunes), so they are only touched under it.
  if (cur->mem.state.status == STATUS_PLAYING && !copy.empty()) {
    // base is the nearest ancestor with a full snapshot. Relative snapshots in this turn are saved
    // against it.
    const StateTreePt* base = cur;
    while (base->mem.rel != nullptr) {
      ASSERT(base->prev);
      base = base->prev;
    }
    ASSERT(base->mem.rel == nullptr);
    sim->load(cur->mem);
    for (unsigned n = 0; n < TicksPerTurn && !copy.empty() && sim->state.status == STATUS_PLAYING;
         ++n) {
      ASSERT(copy.front().second > 0);
      const Control c = copy.front().first;
      if (--copy.front().second == 0) copy.pop_front();
      sim->tick(c);
      simulated.fetch_add(1, std::memory_order_relaxed);
      ++ticks;
      StateTreePt* p = new StateTreePt();
      // Ticks that are multiples of ten save in full. Example: tick 30 is full, and ticks 31 to 39
      // are saved relative to it.
      const bool full = sim->state.current_tick % 10 == 0;
      sim->save(p->mem, full ? nullptr : &base->mem);
      sim->get_draw_state(p->draw_state, false);
      // The parent's arrays never change once it is in the tree.
      p->prev = cur;
      p->share_arrays();
      {
        Lock tree(tree_mutex);
        // The thread's hold moves to the new tip. cur now has a child, so the unref cannot prune
        // it.
        const bool added = cur->next.emplace(c, p).second;
        ASSERT(added);  // a point has one child for each control
        p->ref();
        cur->unref();
        cur = p;
      }
      // Later ticks of this turn are saved relative to the new full point.
      if (full) base = p;
    }
  }

  // The same work-then-tree lock order as apply_control. The handle may have been dequeued or
  // moved while unlocked, so it is advanced and requeued only if it still heads this list.
  work.lock();
  Lock tree(tree_mutex);
  const bool still_head = work_items[list] == ref;
  if (on_turn) on_turn(ref, list, ticks);
  if (still_head) unsafe_advance(ref->pt, ref->pending_control);
  // If the handle moved elsewhere during the turn, the chain computed here has no holder and prune
  // climbs up through it.
  cur->unref();  // points no handle reached are pruned here
  if (still_head) {
    ref->unsafe_dequeue();
    // Finished handles wake waiters. Others go back to the tail of the list.
    if (ref->pending_control.empty() || ref->pt->mem.state.status != STATUS_PLAYING)
      advanced_cond.notify_all();
    else
      ref->unsafe_enqueue(list);  // handles of one list take turns
  }
}
