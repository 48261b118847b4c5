// The state tree and its thread: reuse of computed points, pruning,
// snapshots, priorities and turns, progress, interpolated draw states, and
// paths built from a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/config.h"
#include "sim/paths_fixture.h"
#include "sim/sim_fixture.h"
#include "sim/sim_thread.h"

namespace sim_sim_thread_test {

namespace {

// Members are initialised in declaration order, so zones exists before floor and box are added to
// it; each test gets a fresh copy of both zones.
class SimThreadTest : public ::testing::Test {
 protected:
  ZonesFixture zones;
  Zone* floor = zones.add(make_floor_zone());
  Zone* box = zones.add(make_box_zone());
};

// Sums normal_impulse over a delta list from extract_delta_impulses; an empty list gives 0.
float normal_sum(const std::vector<Impulse>& impulses) {
  float sum = 0.0f;
  for (const Impulse& i : impulses) sum += i.normal_impulse;
  return sum;
}
// The same sum over a draw state's contact-keyed map, so the two kinds of impulse can be compared
// directly.
float normal_sum(const ImpulseMap& impulses) {
  float sum = 0.0f;
  for (const auto& [contact, i] : impulses) sum += i.normal_impulse;
  return sum;
}

// Follows prev links from p back to the point whose state is at the given tick, for example three
// steps from tick 23 to tick 20; it returns nullptr when p is null or no ancestor has that tick.
StateTreePt* ancestor_at(StateTreePt* p, uint32_t tick) {
  while (p && p->mem.state.current_tick != tick) p = p->prev;
  return p;
}

}  // namespace

// ticks_simulated counts only newly computed ticks, so moving along existing children adds
// nothing; point_count drops once no handle reaches a point.
TEST_F(SimThreadTest, StepsForwardReusesChildrenAndPrunes) {
  SimThread t(start_of(box));
  TreePtRef a(&t);
  EXPECT_EQ(a.extract_prev_control().packed, 4);  // at the root
  EXPECT_EQ(a.get_tick(), 0u);
  const Control c = thrust(0, 1);
  // The list holds (control, tick count) pairs and the second argument picks the priority list;
  // wait blocks until the handle has finished computing.
  a.apply_control({{c, 1}}, 0);
  a.wait();
  EXPECT_EQ(a.get_tick(), 1u);
  EXPECT_EQ(a.extract_prev_control(), c);
  EXPECT_EQ(t.ticks_simulated(), 1u);

  a.apply_control({{c, 19}}, 0);
  a.wait();
  EXPECT_EQ(a.get_tick(), 20u);
  EXPECT_EQ(t.ticks_simulated(), 20u);
  {
    TreePtRef keep(a);  // holds tick 20
    for (int i = 0; i < 5; ++i) a.to_previous();
    EXPECT_EQ(a.get_tick(), 15u);
    // 21 points are the root plus ticks 1 to 20, which keep still holds even though a stands at
    // tick 15.
    EXPECT_EQ(t.point_count(), 21u);
    // The same control again: moved along at once, nothing simulated.
    a.apply_control({{c, 5}}, 0);
    // The five children already carry this control, so the handle moves at once and no work is
    // queued.
    EXPECT_FALSE(a.computing());
    a.wait();
    EXPECT_EQ(a.get_tick(), 20u);
    EXPECT_EQ(t.ticks_simulated(), 20u);
    for (int i = 0; i < 5; ++i) a.to_previous();
  }
  // Nothing keeps ticks 16 to 20 now.
  EXPECT_EQ(t.point_count(), 16u);
  // Another control branches off and is simulated.
  a.apply_control({{thrust(1, 0), 3}}, 0);
  a.wait();
  // Branching from tick 15 with three new ticks reaches tick 18 and raises the simulated count
  // from 20 to 23.
  EXPECT_EQ(a.get_tick(), 18u);
  EXPECT_EQ(t.ticks_simulated(), 23u);
  a.set(nullptr);
  // With a cleared, only the root is left.
  EXPECT_EQ(t.point_count(), 1u);
}

// While ticks are still pending, to_previous removes one from the last pending entry instead of
// moving the point.
TEST_F(SimThreadTest, ToPreviousTakesPendingTicksFirst) {
  SimThread t(start_of(box));
  TreePtRef a(&t);
  {
    // The thread cannot take a turn while the work lock is held here.
    std::lock_guard<std::recursive_mutex> hold(t.work_mutex);
    // Under the lock the thread cannot start these five ticks, so the pending list can be
    // inspected before any of them runs.
    a.apply_control({{thrust(0, 0), 5}}, 0);
    a.to_previous();
    ASSERT_EQ(a.pending_control.size(), 1u);
    EXPECT_EQ(a.pending_control.back().second, 4u);
    EXPECT_EQ(a.pt, t.root);
  }
  a.wait();
  // The four ticks left after to_previous are simulated once the lock is released.
  EXPECT_EQ(a.get_tick(), 4u);
}

TEST_F(SimThreadTest, ProgressCountsPendingTicks) {
  SimThread t(start_of(box));
  TreePtRef a(&t);
  a.apply_control({{thrust(0, 0), 50}}, 0);
  a.wait();
  // computing writes the progress only while computing, so the -1 sentinel shows it was left
  // untouched.
  float p = -1;
  EXPECT_FALSE(a.computing(&p));
  EXPECT_EQ(p, -1);
  {
    std::lock_guard<std::recursive_mutex> hold(t.work_mutex);
    a.apply_control({{thrust(0, 0), 60}, {thrust(0, 1), 40}}, 1);
    EXPECT_TRUE(a.computing(&p));
    // One third matches the 50 ticks already reached over 50 plus 60 plus 40 pending.
    EXPECT_FLOAT_EQ(p, 1.0f / 3.0f);
  }
  a.wait();
  // 50 + 60 + 40 = 150.
  EXPECT_EQ(a.get_tick(), 150u);
}

// Every point at a multiple of ten keeps a full snapshot (rel null); any other points rel at the
// snapshot of its nearest earlier multiple of ten, for example tick 35 at tick 30.
TEST_F(SimThreadTest, FullSnapshotsEveryTenthTickRelativeBetween) {
  SimThread t(start_of(box));
  TreePtRef a(&t);
  a.apply_control({{thrust(0, 1), 35}}, 0);
  a.wait();
  // Held while walking prev links so the thread cannot change the tree underneath.
  std::lock_guard<std::recursive_mutex> lock(t.tree_mutex);
  for (StateTreePt* p = a.pt; p; p = p->prev) {
    const uint32_t tick = p->mem.state.current_tick;
    EXPECT_EQ(p->tick(), tick);
    if (tick % 10 == 0) {
      EXPECT_EQ(p->mem.rel, nullptr) << tick;
    } else {
      EXPECT_EQ(p->mem.rel, &ancestor_at(p, tick - tick % 10)->mem) << tick;
    }
  }
}

TEST_F(SimThreadTest, PriorityZeroFirstAtMostTenTicksPerTurn) {
  SimThread t(start_of(box));
  struct Turn {
    const TreePtRef* ref;
    unsigned list, ticks;
  };
  // Read only after work_mutex is taken below, so the reads do not race with the thread's writes.
  std::vector<Turn> turns;  // written on the thread under work_mutex
  t.on_turn = [&](const TreePtRef* r, unsigned l, unsigned n) { turns.push_back({r, l, n}); };
  TreePtRef low(&t), high(&t), other(&t);
  {
    std::lock_guard<std::recursive_mutex> hold(t.work_mutex);
    low.apply_control({{thrust(0, 1), 100}}, 1);
    other.apply_control({{thrust(0, -1), 100}}, 1);
    high.apply_control({{thrust(1, 0), 100}}, 0);
  }
  low.wait();
  other.wait();
  high.wait();
  std::lock_guard<std::recursive_mutex> hold(t.work_mutex);
  unsigned high_done = 0, high_ticks = 0;
  for (size_t i = 0; i < turns.size(); ++i) {
    EXPECT_LE(turns[i].ticks, SimThread::TicksPerTurn);
    if (turns[i].ref == &high) {
      EXPECT_EQ(turns[i].list, 0u);
      high_ticks += turns[i].ticks;
      // Records the 1-based turn at which high reaches all its 100 ticks; a value of 10 means the
      // first ten turns were all high's.
      if (high_ticks == 100 && !high_done) high_done = unsigned(i) + 1;
    }
  }
  // The whole high-priority run came first.
  ASSERT_EQ(high_done, 10u);
  // Then the two of list 1 took turns.
  ASSERT_GE(turns.size(), 30u);
  // Checks the 19 adjacent pairs among the 20 turns after high finished: low and other must
  // alternate.
  for (size_t i = high_done; i + 1 < high_done + 20; ++i)
    EXPECT_NE(turns[i].ref, turns[i + 1].ref) << i;
  // Three handles of 100 ticks each from the root, none shared.
  EXPECT_EQ(t.ticks_simulated(), 300u);
}

TEST_F(SimThreadTest, MovingBetweenListsAndFinishedHandles) {
  SimThread t(start_of(floor));
  TreePtRef a(&t);
  a.apply_control({{thrust(0, 1), 2000}}, 1);
  // Moves the handle from list 1 to list 0 while it may be computing; the repeated call moves it
  // to the list it is already on.
  a.set_priority(0);
  a.set_priority(0);
  a.wait();
  // Won before the controls ran out: not computing, pending left.
  EXPECT_EQ(a.get_status(), STATUS_WON);
  EXPECT_FALSE(a.pending_control.empty());
  const uint32_t won = a.get_tick();
  a.apply_control({{thrust(0, 1), 5}}, 0);
  a.wait();
  // Once the status is STATUS_WON, further controls leave the tick unchanged.
  EXPECT_EQ(a.get_tick(), won);
}

TEST_F(SimThreadTest, DrawStatesBlendBetweenTicks) {
  SimThread t(start_of(floor));
  TreePtRef a(&t);
  a.apply_control({{thrust(0, 1), 30}}, 0);
  a.wait();
  DrawState now, before, mid;
  // The fraction weights the current tick: 1 gives tick 30, 0 the parent at tick 29.
  a.extract_draw_state(now, 1.0f);
  a.extract_draw_state(before, 0.0f);
  a.extract_draw_state(mid, 0.25f);
  EXPECT_EQ(now.current_tick, 30u);
  EXPECT_EQ(before.current_tick, 29u);
  EXPECT_EQ(mid.current_tick, 30u);
  for (int i = 0; i < 3; ++i) {
    const float n = now.front_wheel.body.pos[i], b = before.front_wheel.body.pos[i];
    // Exact equality, so the blend must be computed as now + (before - now) * (1 - fraction); at
    // 0.25 that is 0.25 of now and 0.75 of before.
    EXPECT_EQ(mid.front_wheel.body.pos[i], n + (b - n) * 0.75f);
  }
  EXPECT_EQ(mid.fore_aft_thrust, now.fore_aft_thrust + (before.fore_aft_thrust - now.fore_aft_thrust) * 0.75f);
  // Charge is taken from the current tick, not blended.
  EXPECT_EQ(mid.front_wheel.charge, now.front_wheel.charge);
  Vector3f f, b;
  a.extract_wheel_pos(f, b);
  EXPECT_EQ(f, now.front_wheel.body.pos);
  std::vector<WheelPair> h;
  // History from tick 25 through the current tick 30 gives six pairs, the last being the current
  // wheels.
  a.extract_wheel_history(25, h);
  ASSERT_EQ(h.size(), 6u);
  EXPECT_EQ(h.back().first.body.pos, now.front_wheel.body.pos);
  // A start after the current tick gives an empty history.
  a.extract_wheel_history(31, h);
  EXPECT_TRUE(h.empty());
}

// Impulses as values, in a fixed order: contact keys differ between Sims.
std::vector<std::vector<float>> impulse_values(const ImpulseMap& m) {
  // Each impulse becomes one row of its values; sorting the rows makes the comparison independent
  // of contact keys.
  std::vector<std::vector<float>> out;
  for (const auto& [c, i] : m)
    out.push_back({i.pos[0], i.pos[1], i.normal[0], i.normal[1], i.normal_impulse, i.tangent_impulse,
                   float(i.a_index), float(i.b_index), float(i.a_kind), float(i.b_kind)});
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SimThreadTest, DrawnImpulsesMatchTheSimulationsAndBlendAgainstTheParent) {
  // The same run on a plain Sim gives the expected impulses of ticks 29 and 30.
  Sim sim(start_of(floor));
  DrawState at29, at30;
  // After the step with i == 28 the plain Sim has run 29 ticks, so at29 is the state after tick
  // 29.
  for (int i = 0; i < 30; ++i) {
    sim.tick(thrust(0, 1));
    if (i == 28) sim.get_draw_state(at29);
  }
  sim.get_draw_state(at30);
  ASSERT_FALSE(at30.impulses.empty());
  // The expected mid-blend impulses: each contact of tick 30 less its tick 29 impulse, clamped at
  // 0; contacts new in tick 30 keep their whole impulse.
  ImpulseMap delta = at30.impulses;
  for (auto& [c, i] : delta) {
    auto f = at29.impulses.find(c);
    if (f == at29.impulses.end()) continue;
    i.normal_impulse = std::max(0.0f, i.normal_impulse - f->second.normal_impulse);
    i.tangent_impulse = std::max(0.0f, i.tangent_impulse - f->second.tangent_impulse);
  }

  SimThread t(start_of(floor));
  TreePtRef a(&t);
  a.apply_control({{thrust(0, 1), 30}}, 0);
  a.wait();
  DrawState now, before, mid;
  a.extract_draw_state(now, 1.0f);
  a.extract_draw_state(before, 0.0f);
  a.extract_draw_state(mid, 0.5f);
  EXPECT_EQ(impulse_values(now.impulses), impulse_values(at30.impulses));
  EXPECT_EQ(impulse_values(before.impulses), impulse_values(at29.impulses));
  // At fraction 0.5 the drawn impulses are this delta, not an interpolation of the two ticks.
  EXPECT_EQ(impulse_values(mid.impulses), impulse_values(delta));
  // Points keep impulses in their snapshots only.
  EXPECT_TRUE(a.pt->full_draw_state().impulses.empty());
}

// The sounds of a tick come from its impulses less its parent's: a contact
// new in the tick gives its whole impulse, a resting one about nothing.
TEST_F(SimThreadTest, DeltaImpulsesAreWholeForANewHitAndAboutNothingAtRest) {
  SimThread t(start_of(box));
  TreePtRef a(&t);
  std::vector<Impulse> delta;
  uint32_t landed = 0;
  // One tick at a time, for up to 200 ticks, until the first tick with any delta impulse.
  for (uint32_t tick = 1; tick <= 200 && !landed; ++tick) {
    a.apply_control({{thrust(0, 0), 1}}, 0);
    a.wait();
    a.extract_delta_impulses(delta);
    if (!delta.empty()) landed = tick;
  }
  ASSERT_NE(landed, 0u) << "the vehicle never touched the floor";
  DrawState now, before;
  a.extract_draw_state(now, 1.0f);
  a.extract_draw_state(before, 0.0f);
  // An empty parent means every contact of the landing tick is new, so the delta must equal its
  // whole impulse.
  ASSERT_TRUE(before.impulses.empty());
  ASSERT_GT(normal_sum(now.impulses), 0.0f);
  EXPECT_FLOAT_EQ(normal_sum(delta), normal_sum(now.impulses));

  // Up thrust, five ticks on and five off, lightens a wheel and lets it
  // down again: a contact pressed harder than in the tick before gives the
  // difference, one pressed less gives nothing.
  float grown = 0.0f;
  for (int step = 0; step < 40; ++step) {
    // Up thrust on the first five of every ten steps.
    a.apply_control({{thrust(step % 10 < 5 ? 1 : 0, 0), 1}}, 0);
    a.wait();
    a.extract_delta_impulses(delta);
    a.extract_draw_state(now, 1.0f);
    a.extract_draw_state(before, 0.0f);
    float expected = 0.0f;
    for (const auto& [contact, i] : now.impulses) {
      const auto f = before.impulses.find(contact);
      const float was = f == before.impulses.end() ? 0.0f : f->second.normal_impulse;
      expected += std::max(0.0f, i.normal_impulse - was);
      // Only contacts already present in the parent count here, so the check below proves the
      // pressed-harder case happened, not just new contacts.
      if (f != before.impulses.end()) grown += std::max(0.0f, i.normal_impulse - was);
    }
    // The tolerance grows with the size of the expected sum.
    EXPECT_NEAR(normal_sum(delta), expected, 1e-5f * (1.0f + expected)) << "tick " << landed + 1 + step;
  }
  ASSERT_GT(grown, 0.0f) << "no contact was pressed harder";

  // 300 ticks without thrust let the vehicle settle.
  a.apply_control({{thrust(0, 0), 300}}, 0);
  a.wait();
  a.extract_delta_impulses(delta);
  a.extract_draw_state(now, 1.0f);
  ASSERT_GT(normal_sum(now.impulses), 0.0f) << "the vehicle no longer rests on the floor";
  EXPECT_LT(normal_sum(delta), 0.05f * normal_sum(now.impulses));
}

TEST_F(SimThreadTest, RunBecomesAPath) {
  // The global flag is saved and restored at the end, because other code reads it.
  const bool gold = debug_gold_states;
  debug_gold_states = true;
  auto p = record_run(start_of(floor, 0, 1), {{thrust(0, 1), 3000}});
  ASSERT_TRUE(p->to_portal) << "the run should leave through 'out'";
  EXPECT_EQ(p->to_portal, &floor->portals[1]);
  ASSERT_EQ(p->segs.size(), 1u);
  EXPECT_EQ(p->segs[0].ticks, p->ticks);
  EXPECT_EQ(p->segs[0].control, thrust(0, 1));
  ASSERT_EQ(p->gems.size(), 1u);
  EXPECT_EQ(p->gems[0], &floor->gems[0]);
  EXPECT_EQ(p->key(), "floor-01-in-g-out-" + std::to_string(p->ticks));
  // One gold state at tick 0 and then one every tenth tick.
  EXPECT_EQ(p->gold_states.size(), p->ticks / 10 + 1);
  EXPECT_EQ(p->gold_states[1].current_tick, 10u);
  ASSERT_GE(p->approx_frames.size(), 2u);
  EXPECT_EQ(p->approx_frames.front().tick, 0u);
  EXPECT_EQ(p->approx_frames.back().tick, p->ticks);
  // Approximate frames are thinned to fewer than one per four ticks.
  EXPECT_LT(p->approx_frames.size(), p->ticks / 4);
  bool gem_event = false;
  for (size_t i = 0; i < p->approx_events.size(); ++i) {
    if (i) {
      // Events come in non-decreasing tick order.
      EXPECT_LE(p->approx_events[i - 1].tick, p->approx_events[i].tick);
    }
    if (p->approx_events[i].type == ApproxEvent::GEM) {
      gem_event = true;
      EXPECT_EQ(p->approx_events[i].index, 0);
    }
  }
  EXPECT_TRUE(gem_event);

  // Controls that change make segments; a run cut off has no end.
  auto q = record_run(start_of(box), {{thrust(0, 1), 5}, {thrust(0, 1), 3}, {thrust(1, 0), 2}});
  EXPECT_EQ(q->to_portal, nullptr);
  EXPECT_EQ(q->ticks, 0xFFFFFFFFu);
  EXPECT_EQ(q->key(), "box-00-in");
  ASSERT_EQ(q->segs.size(), 2u);
  // The first two entries share a control, so they merge into one segment of 5 + 3 = 8 ticks.
  EXPECT_EQ(q->segs[0].ticks, 8u);
  EXPECT_EQ(q->segs[1].ticks, 2u);
  // Ten ticks give gold states at ticks 0 and 10.
  EXPECT_EQ(q->gold_states.size(), 2u);

  // Two points: one segment of one tick, frames of ticks 0 and 1.
  auto two = record_run(start_of(box), {{thrust(1, 1), 1}});
  ASSERT_EQ(two->segs.size(), 1u);
  EXPECT_EQ(two->segs[0].ticks, 1u);
  ASSERT_EQ(two->approx_frames.size(), 2u);
  EXPECT_EQ(two->approx_frames[1].tick, 1u);

  // A run of the root alone.
  SimThread t(start_of(box));
  {
    std::lock_guard<std::recursive_mutex> lock(t.tree_mutex);
    // A path built from the root alone has one frame and one gold state and no segment.
    Path r(start_of(box), {t.root});
    EXPECT_TRUE(r.segs.empty());
    EXPECT_EQ(r.approx_frames.size(), 1u);
    EXPECT_EQ(r.gold_states.size(), 1u);
    EXPECT_TRUE(r.approx_events.empty());
  }
  debug_gold_states = false;
  auto s = record_run(start_of(box), {{thrust(0, 1), 25}});
  // With the flag off, no gold states are kept.
  EXPECT_TRUE(s->gold_states.empty());
  debug_gold_states = gold;
}

TEST_F(SimThreadTest, HandlesMustGoBeforeTheirThread) {
  // The threadsafe style re-runs the test binary for each death statement instead of forking from
  // a process that already runs threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Deleting the thread while a handle still holds the root must abort.
  EXPECT_DEATH(
      {
        auto* t = new SimThread(start_of(box));
        new TreePtRef(t);  // never destroyed
        delete t;
      },
      "Assertion failed: root->refs == 1");
  // to_previous at the root, with nothing pending, must abort.
  EXPECT_DEATH(
      {
        SimThread t(start_of(box));
        TreePtRef a(&t);
        a.to_previous();
      },
      "Assertion failed: .*current_tick > 0");
}

TEST_F(SimThreadTest, ChargeAndBurstBecomeEvents) {
  auto z = make_floor_zone("events");
  z->gems = {make_gem("charge", Gem::CHARGE, Gem::CHARGE, 1, 0),
             make_gem("burst", Gem::BURST, Gem::BURST, 2.5, 0)};
  // One portal only, so the run is not ended by leaving.
  z->portals.resize(1);  // nowhere to leave: the run goes on
  Zone* events = zones.add(std::move(z));
  const bool gold = debug_gold_states;
  debug_gold_states = true;
  auto p = record_run(start_of(events), {{thrust(0, 1), 150}});
  debug_gold_states = gold;
  // The burst may throw the vehicle out of the border before tick 150.
  ASSERT_GE(p->gold_states.size(), 6u);
  const DrawState& last = p->gold_states.back();
  const uint32_t charged = last.gems[0].activated_tick;
  const uint32_t burst = last.gems[1].activated_tick;
  ASSERT_NE(charged, 0xFFFFFFFFu);
  ASSERT_NE(burst, 0xFFFFFFFFu);
  bool charge_event = false, burst_event = false;
  for (const ApproxEvent& e : p->approx_events) {
    EXPECT_EQ(e.index, 0);
    EXPECT_NE(e.type, ApproxEvent::GEM);  // neither gem is collectable
    if (e.type == ApproxEvent::FRONT_CHARGE || e.type == ApproxEvent::BACK_CHARGE) {
      EXPECT_EQ(e.tick, charged + 1);  // the tick whose state shows the charge
      charge_event = true;
    }
    if (e.type == ApproxEvent::FIXED_BURST) {
      EXPECT_EQ(e.tick, burst);
      burst_event = true;
    }
  }
  EXPECT_TRUE(charge_event);
  EXPECT_TRUE(burst_event);
  // Neither gem is collectable, so the path lists no gems.
  EXPECT_TRUE(p->gems.empty());
}

// Points share their gem and burst arrays with the parent while these are
// unchanged, and still give each tick's whole state.
TEST_F(SimThreadTest, PointsShareUnchangedGemsAndBurstsAndDrawWholeStates) {
  auto z = make_floor_zone("shared");
  z->gems = {make_gem("charge", Gem::CHARGE, Gem::CHARGE, 1, 0),
             make_gem("burst", Gem::BURST, Gem::BURST, 2.5, 0)};
  z->portals.resize(1);
  Zone* events = zones.add(std::move(z));
  constexpr uint32_t Ticks = 120;
  Sim sim(start_of(events));
  std::vector<std::string> straight;
  // The plain run stops early if the status leaves STATUS_PLAYING, so straight may be shorter than
  // Ticks; the chain must stop at the same tick.
  for (uint32_t i = 0; i < Ticks && sim.state.status == STATUS_PLAYING; ++i) {
    sim.tick(thrust(0, 1));
    DrawState ds;
    sim.get_draw_state(ds);
    straight.push_back(sim_fixture::draw_state_bytes(ds));
  }

  SimThread t(start_of(events));
  TreePtRef a(&t);
  a.apply_control({{thrust(0, 1), Ticks}}, 0);
  a.wait();
  std::vector<StateTreePt*> chain;
  // Points from newest back to tick 1; the root, with no prev, is left out.
  for (StateTreePt* p = a.pt; p->prev; p = p->prev) chain.push_back(p);
  ASSERT_EQ(chain.size(), straight.size());
  size_t shared = 0, changed = 0;
  TreePtRef at(&t);
  for (StateTreePt* p : chain) {
    const uint32_t tick = p->mem.state.current_tick;
    // A second handle is set on each point to draw it, which leaves a in place.
    at.set(p);
    DrawState ds;
    at.extract_draw_state(ds, 1.0f);
    ASSERT_EQ(sim_fixture::draw_state_bytes(ds), straight[tick - 1]) << "tick " << tick;
    ASSERT_TRUE(p->gems && p->bursts);
    // Pointer equality with the parent's array counts as shared.
    if (p->bursts == p->prev->bursts) ++shared;
    else ++changed;
  }
  // The burst fills a slot for a few ticks; most ticks keep the same slots.
  EXPECT_GT(changed, 0u);
  EXPECT_GT(shared, changed);
}

}  // namespace sim_sim_thread_test
