// The play screen's frame: cut scenes and the tutorial offer, the overlay,
// journey replays, time keys cut into ticks, the travel fade between zones,
// recording won runs, gem scenes, the lab's lights and challenge columns.
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "audio/background_music.h"
#include "core/config.h"
#include "core/log.h"
#include "core/startup_options.h"
#include "play/idle_pace.h"
#include "play/play.h"
#include "render/gem_style.h"
#include "sim/path_store.h"
#include "teams/team.h"
#include "util/Basis/Basis.h"
#include "world/world.h"

namespace {

// Seconds of play time per simulation tick; tick_acc holds the seconds still owed, negative when
// owed backwards.
constexpr double TickLength = 0.01;

// A gem counts as collectable if either of its faces is of the collect type.
bool collectable(const Gem* g) { return g->front_type == Gem::COLLECT || g->back_type == Gem::COLLECT; }

}  // namespace

void Play::pace_frame() {
  // Idle pacing is allowed only while the lab sits idle, with no overlay and no queued scene.
  pace_idle_frame(idle_since_ms, this, in_lab() && mode == MODE_DIRECT && !overlay && cutscene_queue.empty());
}

// Runs in a fixed order: save notice, queued scenes, overlay, replay hand-over, time keys and the
// lab's animation; then travel, the lab, or ticking the zone.
void Play::update(float dt) {
  update_save_notice();
  show_queued_scenes();
  // While an overlay is shown, no ticks, travel or lab animation happen.
  if (overlay) {
    run_overlay(dt);
    return;
  }
  hand_over_replay();
  double rate = 1.0;
  int dir = 0;
  read_time_keys(dt, rate, dir);
  animate_lab(dt);
  if (mode == MODE_TRAVEL_OUT) {
    travel_out(dt);
    return;
  }
  if (mode == MODE_TRAVEL_IN) {
    travel_in(dt);
    return;
  }
  // No time passes in the lab.
  if (in_lab()) {
    update_camera_and_sound(dt, 0.0);
    update_portal_fades(dt);
    return;
  }
  read_control();
  const double speed = owe_time(dt, rate, dir);
  // Kept so that announce_gems only looks at frames in which the tick changed.
  const uint32_t start_tick = at->get_tick();
  bool moved = false;
  const bool stepped_back = tick_backward(moved);
  // Noted after the backward ticks, which may take a finished run back into play.
  const bool was_over = at->get_status() != STATUS_PLAYING;
  // Read before ticking, so a run won by queued or replayed controls is not recorded as a new
  // path.
  const bool queued = !control_queue.empty() || !video_queue.empty();
  if (!stepped_back && tick_forward(queued)) moved = true;
  // The futures follow the current point whenever it moved, forwards or backwards.
  if (moved) futures.retarget(at.get());
  record_outcome(was_over, queued);
  announce_gems(start_tick, at->get_tick());
  update_camera_and_sound(dt, speed);
  update_portal_fades(dt);
}

// Builds the text of the tutorial prompt with the current key names filled in.
std::string tutorial_offer_text() {
  return "Would you like to view a tutorial about the basic Ormik controls?\nPress {key:" +
         scancode_name(key_select) + "} to view the tutorial now.\nIf you choose not to, "
         "you can always press {key:" + scancode_name(key_tutorial) +
         "} to view the tutorial later.\nPress any other key to cancel.\n";
}

void Play::show_queued_scenes() {
  // Pops scenes until one of them opens an overlay; scenes that give no overlay are dropped.
  while (!overlay) {
    if (cutscene_queue.empty()) {
      if (Team::current && !Team::current->has_flag("flag-did-basic-tutorial")) {
        // The flag is set when the offer is made, so declining it does not bring it back.
        Team::current->set_flag("flag-did-basic-tutorial");
        overlay = std::make_unique<PromptOverlay>(
            tutorial_offer_text(),
            [this](const SDL_Event& e, bool& done) { tutorial_offer_input(e, done); });
      }
      break;
    }
    const char* tag = cutscene_queue.front();
    cutscene_queue.pop_front();
    if (Team::current) {
      CutScenePtr scene = Team::current->trigger_cutscene(tag, false);
      if (auto o = cutscene_overlay(scene)) set_overlay(o, true);
    }
  }
}

void Play::run_overlay(float dt) {
  bool done = false;
  overlay->update(dt, done);
  if (done) set_overlay(std::unique_ptr<Overlay>(), true);
}

void Play::hand_over_replay() {
  // Acts only when the replayed run in a zone has been won; its controls are dropped, and in a
  // world the next journey run follows through onward.
  if (mode != MODE_DIRECT || video_queue.empty() || !at || at->get_status() != STATUS_WON) return;
  video_queue.pop_front();
  if (!is_single_level() && Team::current) {
    log_info() << "Doing video travel." << std::endl;
    onward();
    // A short pause before the next replayed run starts.
    video_delay = 0.5;
  } else if (!video_queue.empty()) {
    log_info() << "single level, but with extra video queue" << std::endl;
    video_queue.clear();
  }
}

void Play::read_time_keys(float dt, double& rate, int& dir) {
  time_control.get_time_control(rate, dir);
  // During a replay the direction is set here: paused until video_delay runs out, then forward.
  if (!video_queue.empty()) dir = video_delay <= 0.0 ? 1 : 0;
  time_indicator.update(dt, rate, dir);
}

void Play::animate_lab(float dt) {
  // The phase wraps in [0, 1) and makes one full cycle every 10 seconds.
  screen_phase = std::fmod(screen_phase + 0.1 * dt, 1.0);
  step_lab_lights(dt);
  ease_challenge_columns(dt);
}

// Updates the computer's nine lights every 0.15 seconds; without a paths computer all are off.
void Play::step_lab_lights(float dt) {
  if (!paths_computer) {
    computer_lights.fill(0);
    return;
  }
  lights_timer -= dt;
  if (lights_timer > 0.0) return;
  lights_timer = 0.15;
  if (paths_computer->computing()) {
    // While computing, five random lights move on: 0 to 1, 1 to 2, 2 to 1, anything else to 0,
    // with a one-in-ten chance of being switched off instead.
    for (int k = 0; k < 5; ++k) {
      uint8_t& l = computer_lights[size_t(rand() % 9)];
      if (rand() % 10 == 0)
        l = 0;
      else
        l = l == 0 ? 1 : l == 1 ? 2 : l == 2 ? 1 : 0;
    }
    return;
  }
  // When not computing, the first light in state 1 or 2 goes out, then five random lights move 0
  // to 3, 1 to 2, 2 to 1 and 3 to 0.
  for (uint8_t& l : computer_lights)
    if (l == 1 || l == 2) {
      l = 0;
      break;
    }
  for (int k = 0; k < 5; ++k) {
    uint8_t& l = computer_lights[size_t(rand() % 9)];
    if (rand() % 10 == 0)
      l = 0;
    else
      l = l == 0 ? 3 : l == 1 ? 2 : l == 2 ? 1 : 0;
  }
}

// Eases each challenge column's scroll towards its target: a resting value, or for the open column
// the chosen row plus 2.5, never above the column's size.
void Play::ease_challenge_columns(float dt) {
  const std::vector<Zone*>* tiers[3] = {&Zone::c_zones, &Zone::b_zones, &Zone::a_zones};
  const double rest[3] = {2.5, 2.7, 0.9};
  for (unsigned i = 0; i < 3; ++i) {
    double target = rest[i];
    if (lab_choice == Vector2ui(0u, 1u) && computer_open && challenge_choice[0] == i)
      target = challenge_choice[1] + 2.5;
    target = std::min(target, double(tiers[i]->size()));
    // The gap halves every 1/1.5 seconds, and a further 2 per second is closed without overshoot;
    // with dt = 0.1, s = 0 and target 2.5, s becomes about 0.25 and then 0.45.
    const double f = std::pow(0.5, 1.5 * dt);
    double& s = challenge_scroll[i];
    s = target + (s - target) * f;
    if (s < target)
      s = std::min(s + 2.0 * dt, target);
    else
      s = std::max(s - 2.0 * dt, target);
  }
}

// The fade rises by one per second; while the destination is computing, it is held at 0.5 plus
// half the progress, so it cannot finish early.
void Play::travel_out(float dt) {
  travel_fade += dt;
  float progress = 0.0f;
  if (travel_prev_sim && travel_prev_at->computing(&progress))
    travel_fade = std::min(travel_fade, 0.5 + 0.5 * double(progress));
  if (travel_fade < 1.0) {
    update_portal_fades(dt);
    return;
  }
  travel_fade = 1.0;
  const PortalConnection* conn = nullptr;
  if (!find_travel_connection(conn)) return;
  const auto other_side = [&]() -> const PortalSide* {
    // A connection with no zone leads back to the lab, whose portal 0 is then the far side.
    return conn->zone ? conn->side : &lab_zone()->portals[0];
  };
  if (travel_prev_sim) {
    // The fade waits at full until the prepared simulation has finished computing.
    if (travel_prev_at->computing()) {
      log_info() << "Waiting to travel..." << std::endl;
      return;
    }
    launch(travel_prev_sim, travel_prev_at);
    if (travel_portal) travel_portal = other_side();
    mode = MODE_TRAVEL_IN;
    return;
  }
  ASSERT(travel_portal && conn && conn->side);
  Start dest;
  dest.zone = conn->zone ? conn->zone : lab_zone();
  const PortalSide* side = other_side();
  // The portal index is the side's offset in the destination zone's portal array, so side must
  // belong to that zone.
  dest.portal = uint32_t(side - dest.zone->portals.data());
  // The world state passes through the portal pair and takes the connection's flip into account.
  dest.world_state = through_portal(*travel_portal, at->get_world_state(), *side, conn->flip);
  launch(dest);
  travel_portal = side;
  mode = MODE_TRAVEL_IN;
}

// Returns true with conn null when there is no portal, so travel_out launches the prepared
// simulation; a false return means the team was sent to the lab.
bool Play::find_travel_connection(const PortalConnection*& conn) {
  conn = nullptr;
  if (!travel_portal) return true;
  const World* world = Team::current ? Team::current->world.get() : nullptr;
  ASSERT(world);
  const PortalSide* key = travel_portal;
  // From the lab, portal 0 stands for the world's start side in the connection table.
  if (in_lab()) {
    ASSERT(travel_portal == &lab_zone()->portals[0]);
    key = &world->start_side;
  }
  auto f = world->connections.find(key);
  if (f == world->connections.end()) {
    // Said once; the team goes back to the lab rather than waiting at a
    // portal that leads nowhere.
    log_error() << "World has no connection for portal." << std::endl;
    Start lab;
    lab.zone = lab_zone();
    prepare_travel_to(lab, nullptr);
    travel_portal = nullptr;
    travel_fade = 1.0;
    return false;
  }
  conn = &f->second;
  return true;
}

// The fade falls at one per second; at zero, direct play starts again.
void Play::travel_in(float dt) {
  travel_fade -= dt;
  if (travel_fade <= 0.0) {
    travel_fade = 0.0;
    travel_portal = nullptr;
    mode = MODE_DIRECT;
  }
  update_portal_fades(dt);
}

void Play::read_control() {
  // Holding both keys of an axis, or neither, gives 0.
  const auto axis = [](SDL_Scancode plus, SDL_Scancode minus) -> int8_t {
    const bool p = is_key_down(plus), m = is_key_down(minus);
    return p == m ? 0 : p ? 1 : -1;
  };
  control.set_fore_aft_thrust(axis(key_fore, key_aft));
  int8_t ud = axis(key_up, key_down);
  // In a mirrored world the up and down thrust are swapped.
  if (at->get_world_state().mirrored()) ud = int8_t(-ud);
  control.set_up_down_thrust(ud);
  // Replayed or queued controls replace the keys; here they are only looked at, and
  // take_queued_control removes them.
  if (!video_queue.empty()) {
    if (video_queue.front().empty())
      log_warning() << "Have no control for video" << std::endl;
    else
      control = video_queue.front().front();
  } else if (!control_queue.empty()) {
    control = control_queue.front();
  }
  futures.prioritize_control(control);
}

// Adds the frame's time owed to tick_acc and returns the speed for camera and sound; for example,
// dir = -1 at rate 2 over 0.016 s takes 0.032 off, which is three backward ticks.
double Play::owe_time(float dt, double rate, int dir) {
  if (!video_queue.empty()) {
    if (video_delay > 0.0) {
      video_delay -= dt;
      return 0.0;
    }
    // A replay only runs forward, at the turbo and slow keys' rate.
    rate = 1.0;
    time_control.get_time_control(rate, dir);
    tick_acc += dt * rate;
    return rate;
  }
  if (!control_queue.empty()) {
    // Pasted controls play at five times normal speed.
    tick_acc += 5.0 * dt;
    return 5.0;
  }
  tick_acc += rate * (dir * dt);
  return dir * rate;
}

bool Play::tick_backward(bool& moved) {
  bool stepped_back = false;
  // For example, tick_acc = -0.035 steps back three times and leaves -0.005; at tick 0 the debt is
  // still used up, so it cannot build.
  while (tick_acc < -TickLength) {
    tick_acc += TickLength;
    stepped_back = true;
    if (at->get_tick() == 0) continue;
    ASSERT(!at->computing());
    at->to_previous();
    ASSERT(!at->computing());
    moved = true;
  }
  return stepped_back;
}

// Runs one tick for any positive debt, taking 0.01 off before each tick; with 0.025, three ticks
// run and -0.005 is carried to the next frame.
bool Play::tick_forward(bool queued) {
  if (tick_acc <= 0.0) return false;
  bool moved = false;
  tick_acc -= TickLength;
  for (;;) {
    // Once the run is over, the debt and the pasted controls are dropped; replay controls left
    // over for this run are discarded with a warning.
    if (at->get_status() != STATUS_PLAYING) {
      tick_acc = 0.0;
      control_queue.clear();
      if (!video_queue.empty() && !video_queue.front().empty()) {
        log_warning() << "Had extra video control." << std::endl;
        video_queue.front().clear();
      }
      break;
    }
    // Queued play that runs out of controls stops, and what is owed is dropped.
    if (queued && !take_queued_control()) {
      tick_acc = 0.0;
      break;
    }
    tick_with_sound(control);
    moved = true;
    if (tick_acc > 0.0)
      tick_acc -= TickLength;
    else
      break;
  }
  return moved;
}

// Takes the next control, from the replay first and from the pasted queue after that; an empty
// replay deque ends the whole replay.
bool Play::take_queued_control() {
  if (!video_queue.empty()) {
    if (video_queue.front().empty()) {
      log_warning() << "Ran out of video control." << std::endl;
      video_queue.clear();
      return false;
    }
    control = video_queue.front().front();
    video_queue.front().pop_front();
    return true;
  }
  if (control_queue.empty()) return false;
  control = control_queue.front();
  control_queue.pop_front();
  return true;
}

void Play::record_outcome(bool was_over, bool queued) {
  // Only a run that was still playing at the start of the frame and has ended now is looked at, so
  // each outcome is handled once.
  if (was_over) return;
  const uint8_t status = at->get_status();
  if (status == STATUS_WON && !queued) {
    PathPtr path(extract_path());
    // A run won by hand is stored in the team's paths and given to a running paths computer.
    PathsDB::add_new_path(paths_name(Team::current), path);
    if (paths_computer) paths_computer->add_paths({path});
  } else if (status == STATUS_LOST) {
    cutscene_queue.push_back("lost");
  }
}

// Queues a scene for each collectable gem that is activated by end_tick and not yet announced;
// gems already collected earlier on the journey give the shadow scene.
void Play::announce_gems(uint32_t start_tick, uint32_t end_tick) {
  if (start_tick == end_tick || is_single_level() || !Team::current || !Team::current->world) return;
  const World& world = *Team::current->world;
  const std::unordered_set<const Gem*> journey(journey_gems.begin(), journey_gems.end());
  DrawState state;
  at->extract_draw_state(state, 1.0f);
  const Zone& zone = at->get_zone();
  // The drawn gems and the zone's gems are matched by index, up to the shorter list.
  for (size_t i = 0; i < state.gems.size() && i < zone.gems.size(); ++i) {
    const Gem* g = &zone.gems[i];
    if (!collectable(g) || state.gems[i].activated_tick > end_tick) continue;
    if (!announced_gems.insert(g).second) continue;
    if (journey.count(g)) {
      cutscene_queue.push_back("shadow");
    } else {
      auto f = world.gem_styles.find(g);
      if (f == world.gem_styles.end() || !f->second)
        log_warning() << "Got gem without style." << std::endl;
      else
        cutscene_queue.push_back(f->second->id);
    }
  }
}

// Runs one tick and waits for it, then queues sounds for thrusters switched on, collisions and
// bursts at that tick.
void Play::tick_with_sound(Control c) {
  result_pending = true;
  ASSERT(at && at->get_status() == STATUS_PLAYING);
  const Control prev = at->extract_prev_control();
  at->apply_control({ControlRun(c, 1)}, 0);
  at->wait();
  ASSERT(!at->computing());
  const uint32_t tick = at->get_tick();
  // A thruster makes a sound only when it changes to a non-zero value.
  if (c.get_up_down_thrust() != prev.get_up_down_thrust() && c.get_up_down_thrust() != 0)
    play_sound.add_omk_on_front(tick);
  if (c.get_fore_aft_thrust() != prev.get_fore_aft_thrust() && c.get_fore_aft_thrust() != 0)
    play_sound.add_omk_on_back(tick);

  std::vector<Impulse> impulses;
  at->extract_delta_impulses(impulses);
  for (const Impulse& imp : impulses) {
    const float s = imp.normal_impulse;
    // Kind 2 is handled as a gem and kind 1 as a wheel, where index 0 picks one of the two wheels;
    // an impulse involving a gem makes only the gem sound.
    const bool a_gem = imp.a_kind == 2, b_gem = imp.b_kind == 2;
    if (a_gem) play_sound.add_gem_impulse(tick, uint32_t(imp.a_index), s);
    if (b_gem) play_sound.add_gem_impulse(tick, uint32_t(imp.b_index), s);
    if (a_gem || b_gem) continue;
    const bool a_wheel = imp.a_kind == 1, b_wheel = imp.b_kind == 1;
    if (a_wheel) play_sound.add_wheel_hit(tick, imp.a_index == 0, s);
    if (b_wheel) play_sound.add_wheel_hit(tick, imp.b_index == 0, s);
    if (!a_wheel && !b_wheel) play_sound.add_platform_impact(tick, imp.pos, s);
  }

  DrawState state;
  at->extract_draw_state(state, 1.0f);
  for (const BurstInfo& b : state.bursts)
    if (b.activated_tick != 0xFFFFFFFF && b.activated_tick + 1 == tick) play_sound.add_burst(tick, b.at);
}

void Play::onward() {
  ASSERT(!is_single_level() && Team::current && Team::current->world);
  ASSERT(at && !at->computing() && at->get_status() == STATUS_WON);
  const World& world = *Team::current->world;
  const Zone& zone = at->get_zone();
  DrawState state;
  at->extract_draw_state(state, 1.0f);
  ASSERT(state.exit_portal < zone.portals.size());
  const PortalSide* exit = &zone.portals[state.exit_portal];
  auto f = world.connections.find(exit);
  if (f == world.connections.end()) {
    log_error() << "World has no connection for portal." << std::endl;
    return;
  }
  // The won run is added to the journey and saved before travelling.
  Team::current->journey.push_back(PathPtr(extract_path()));
  save_team();
  // An exit that leads to a zone starts a fade with no prepared simulation, so travel_out builds
  // the destination through the exit portal.
  if (f->second.zone) {
    mode = MODE_TRAVEL_OUT;
    travel_fade = 0.0;
    travel_portal = exit;
    travel_prev_at.reset();
    travel_prev_sim.reset();
    return;
  }
  // Back at the world's start side: the journey is complete.
  ASSERT(f->second.side == &world.start_side);
  update_journey_info();
  const WorldState ws = through_portal(*exit, at->get_world_state(), world.start_side, f->second.flip);
  // The ending scene depends on the world state after the start side and on how many of the
  // world's gems the journey collected.
  const char* tag = journey_end_tag(ws, journey_gems.size(), world.gem_ids.size());
  CutScenePtr scene = Team::current->trigger_cutscene(tag, true);
  if (auto o = cutscene_overlay(scene)) set_overlay(o, true);
  // The saved team keeps the finished journey; play goes on without it.
  Team::current->journey.pop_back();
  update_journey_info();
}

void Play::update_journey_info() {
  journey_gems.clear();
  journey_ticks = 0;
  if (!Team::current) return;
  // Gems are counted once, in the order first collected, across all journey runs.
  std::unordered_set<const Gem*> seen(10);
  for (const PathPtr& p : Team::current->journey) {
    for (const Gem* g : p->gems)
      if (seen.insert(g).second) journey_gems.push_back(g);
    // A path whose ticks hold the all-ones value, which must have no target portal, has its length
    // summed from its segments instead.
    if (p->ticks == 0xFFFFFFFF) {
      ASSERT(!p->to_portal);
      for (const DeadPathSeg& s : p->segs) journey_ticks += s.ticks;
    } else {
      journey_ticks += p->ticks;
    }
  }
}

// Any key-down closes the offer; only select or the tutorial key runs the tutorial.
void Play::tutorial_offer_input(const SDL_Event& event, bool& done) {
  if (event.type != SDL_KEYDOWN) return;
  done = true;
  // From the level editor no tutorial is offered.
  if (startup_options().in_editor) return;
  const SDL_Scancode k = event.key.keysym.scancode;
  if (k == key_select || k == key_tutorial) run_tutorial();
}

void Play::run_tutorial() {
  // The hook may be unset or may return nothing; in both cases nothing happens.
  if (!PlayHooks::make_tutorial) return;
  std::unique_ptr<Basis::Screen> tutorial = PlayHooks::make_tutorial();
  if (!tutorial) return;
  // Play sounds fade out and the music stops while the tutorial runs modally; both come back after
  // it.
  play_sound.fade(0.0f, 0.3f);
  BackgroundMusic::fade_to("");
  Basis::run(tutorial.get(), nullptr);
  play_sound.fade(1.0f, 1.0f);
  if (at) BackgroundMusic::fade_to(at->get_zone().music);
}
