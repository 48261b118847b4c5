// The play screen's events: to the overlay, the lab or the keys of a zone;
// leaving for the lab, rewinding, travelling back, path select, replays and
// the clipboard.
#include <SDL.h>

#include "audio/background_music.h"
#include "core/config.h"
#include "core/log.h"
#include "core/startup_options.h"
#include "play/path_select.h"
#include "play/path_text.h"
#include "play/play.h"
#include "sim/path_store.h"
#include "teams/team.h"
#include "util/Basis/Basis.h"
#include "world/world.h"

// Each numbered stage returns once it has used the event, so a key bound to two things does only
// the earlier one: an open overlay hides everything, and the global keys win over the lab and the
// zone.
void Play::handle_event(const SDL_Event& event) {
  // 1. The overlay takes everything.
  if (overlay) {
    bool done = false;
    // The overlay reports through done that it has finished; it is then replaced by an empty one.
    overlay->handle_event(event, done);
    if (done) set_overlay(std::unique_ptr<Overlay>(), true);
    return;
  }
  // 2. Nothing during travel.
  if (mode == MODE_TRAVEL_OUT || mode == MODE_TRAVEL_IN) return;

  // 3. Keys anywhere.
  const bool down = event.type == SDL_KEYDOWN;
  // Events other than key-downs get the unknown scancode, so no key binding below can match them.
  const SDL_Scancode k = down ? event.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
  if (down) {
    if (k == key_keys) {
      toggle_key_help();
      return;
    }
    if (k == key_config) {
      if (PlayHooks::make_config_overlay) set_overlay(PlayHooks::make_config_overlay(), false);
      return;
    }
    // In the editor the tutorial key is not taken here and goes on to the later checks.
    if (k == key_tutorial && !startup_options().in_editor) {
      run_tutorial();
      return;
    }
    if (k == key_quit) {
      quit_key();
      return;
    }
  }

  // 4. The lab.
  if (in_lab()) {
    handle_lab_event(event);
    return;
  }
  // 5. Camera.
  if (handle_camera_mouse(event)) return;
  // 6. The keys of a zone.
  if (mode != MODE_DIRECT) return;
  // The time control sees key-ups as well as key-downs, so releasing a time key reaches it before
  // the key-down-only checks below.
  time_control.time_control_handle_event(event);
  if (!down) return;
  // If the run is won but there is neither a single level nor a world to travel on in, the key
  // falls through to the other checks.
  if (k == key_onward && at && at->get_status() == STATUS_WON) {
    onward_keys_done = true;
    if (is_single_level()) {
      Basis::quit(this);
      return;
    }
    if (Team::current && Team::current->world) {
      onward();
      return;
    }
  }
  if (k == key_mode_toggle) {
    // The editor loads no shared paths at start-up; path select needs them.
    if (startup_options().in_editor) PathsDB::start_loading_for(paths_name(nullptr));
    overlay = std::make_unique<PathSelectOverlay>(this);
    return;
  }
  if (k == key_backward && at) {
    // At tick 0 the key only does something when there is a world to travel back through; in a
    // single level it falls through.
    if (at->get_tick() > 0 || (!is_single_level() && Team::current && Team::current->world)) {
      backward_key();
      return;
    }
  }
  // Only key-down events get here, because of the return above, so reading the key fields is
  // valid.
  const SDL_Keymod mod = SDL_Keymod(event.key.keysym.mod);
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  // Copy and paste match the key symbol, not the scancode, so they follow the keyboard layout.
  if (ctrl && event.key.keysym.sym == SDLK_c) {
    copy_path();
    return;
  }
  if (ctrl && event.key.keysym.sym == SDLK_v) {
    paste_path();
    return;
  }
  // With shift held, the replay covers the whole journey and not just the current run.
  if (k == key_video) start_video((mod & KMOD_SHIFT) != 0);
}

// In the lab a first press closes an open computer and a second one leaves the screen.
void Play::quit_key() {
  if (in_lab()) {
    if (computer_open)
      computer_open = false;
    else
      Basis::quit(this);
    return;
  }
  if (!at || !Team::current || is_single_level()) {
    Basis::quit(this);
    return;
  }
  // While the current point is still computing, the key is ignored and nothing is recorded.
  if (at->computing(nullptr)) return;
  Team::current->journey.push_back(PathPtr(extract_path()));
  save_team();
  Start lab;
  lab.zone = lab_zone();
  prepare_travel_to(lab, nullptr);
  travel_portal = nullptr;
  // The cursor returns to the journey computer, which is column 1, row 1 in activate_computer.
  lab_choice = Vector2ui(1u, 1u);
}

// Sets up a fade out towards a new simulation that starts from start; travel_out launches it once
// the fade and its computation are done.
void Play::prepare_travel_to(const Start& start, const std::vector<DeadPathSeg>* replay) {
  mode = MODE_TRAVEL_OUT;
  travel_fade = 0.0;
  // The old reference is dropped before the simulation it was made from is replaced.
  travel_prev_at.reset();
  travel_prev_sim = std::make_unique<SimThread>(start);
  travel_prev_at = std::make_unique<TreePtRef>(travel_prev_sim.get());
  if (replay) {
    std::vector<ControlRun> runs;
    for (const DeadPathSeg& s : *replay)
      if (s.ticks) runs.emplace_back(s.control, s.ticks);
    travel_prev_at->apply_control(runs, 1);
  }
}

void Play::backward_key() {
  if (at->get_tick() == 0) {
    // Back out of the zone: to the lab, or into the previous zone's run.
    const World& world = *Team::current->world;
    auto& journey = Team::current->journey;
    if (journey.empty()) {
      // With an empty journey this zone was entered from the lab through the world's start side,
      // so that connection must exist.
      auto f = world.connections.find(&world.start_side);
      ASSERT(f != world.connections.end() && "f != world->connections.end()");
      Start lab;
      lab.zone = lab_zone();
      prepare_travel_to(lab, nullptr);
      // The fade is drawn at the portal that the start side connects to.
      travel_portal = f->second.side;
      return;
    }
    // Not saved here: the saved journey keeps this run until the zone is
    // left again with the longer one.
    const PathPtr last = journey.back();
    journey.pop_back();
    Start last_start;
    last_start.zone = last->zone;
    last_start.portal = last->from_portal_idx();
    ASSERT(last_start.portal < last_start.zone->portals.size() &&
           "last_start.portal < last_start.zone->portals.size()");
    last_start.world_state = last->world_state;
    // The portal this run entered by, where the fade into the previous zone is shown.
    const PortalSide* arrival = &sim_thread->start.zone->portals[sim_thread->start.portal];
    prepare_travel_to(last_start, &last->segs);
    travel_portal = arrival;
    return;
  }
  // The rewind itself waits for a second press of the same key, which rewind_input checks.
  overlay = std::make_unique<PromptOverlay>(
      "Tap {key:" + scancode_name(key_backward) + "} again to rewind to portal.\n Any other key cancels.",
      [this](const SDL_Event& e, bool& done) { rewind_input(e, done); });
}

void Play::rewind_input(const SDL_Event& event, bool& done) {
  if (event.type != SDL_KEYDOWN) return;
  done = true;
  if (event.key.keysym.scancode != key_backward) return;
  // Any key-down closes the prompt; only the backward key replaces the current point with a new
  // one on sim_thread, and the futures follow it.
  at = std::make_unique<TreePtRef>(sim_thread.get());
  futures.retarget(at.get());
}

void Play::copy_path() {
  // Setting the clipboard can fail; the failure is only logged.
  const std::string text = controls_to_text(extract_path()->segs);
  if (SDL_SetClipboardText(text.c_str()) != 0)
    log_error() << "Error setting clipboard: " << SDL_GetError() << std::endl;
}

void Play::paste_path() {
  char* raw = SDL_GetClipboardText();
  if (!raw) {
    log_error() << "Error getting clipboard: " << SDL_GetError() << std::endl;
    return;
  }
  // The clipboard string is copied before it is freed with SDL_free.
  const std::string text(raw);
  SDL_free(raw);
  std::deque<Control> controls;
  // Unreadable or empty text leaves the run as it was.
  if (!text_to_controls(text, controls) || controls.empty()) return;
  // The current path's start is launched again, and the pasted controls are then played from the
  // queue.
  launch(*extract_path());
  control_queue = std::move(controls);
}

void Play::start_video(bool whole_journey) {
  // A second press while a replay is running cancels it.
  if (!video_queue.empty()) {
    video_queue.clear();
    return;
  }
  video_delay = 2.0;
  control_queue.clear();
  video_queue.clear();
  const auto controls_of = [](const Path& p) {
    std::deque<Control> out;
    // Each segment becomes ticks copies of its control, so a segment of 3 ticks gives three equal
    // entries.
    for (const DeadPathSeg& s : p.segs) out.insert(out.end(), s.ticks, s.control);
    return out;
  };
  const std::unique_ptr<Path> run = extract_path();
  if (whole_journey && !is_single_level() && Team::current) {
    auto& journey = Team::current->journey;
    // One control deque per journey path and one for the current run; hand_over_replay moves on to
    // the next one after each win.
    for (const PathPtr& p : journey) video_queue.push_back(controls_of(*p));
    video_queue.push_back(controls_of(*run));
    if (!journey.empty()) {
      const PathPtr first = journey.front();
      launch(*first);
    } else {
      launch(*run);
    }
    control_queue.clear();
    // The longest journey seen is kept, so starting a replay again during a replay does not
    // shorten what save_team protects.
    if (journey.size() > replayed_journey.size()) replayed_journey = journey;
    journey.clear();
    update_journey_info();
    return;
  }
  video_queue.push_back(controls_of(*run));
  launch(*run);
  control_queue.clear();
}

void Play::save_team() {
  Team* team = Team::current;
  // While the live journey is shorter than the one being replayed, saving would cut the stored
  // journey, so only saves that failed earlier are tried again.
  if (team && team->journey.size() < replayed_journey.size()) {
    log_info() << "Not saving the team while its journey is being replayed." << std::endl;
    retry_failed_saves(team);
    return;
  }
  replayed_journey.clear();
  if (team)
    team->save_point();
  else
    retry_failed_saves();
}

void Play::restore_journey_and_retry_saves() {
  // Left part way through a whole-journey replay: the team keeps the journey
  // it had, so no later save cuts it short.
  Team* team = Team::current;
  if (team && team->journey.size() < replayed_journey.size()) team->journey = replayed_journey;
  replayed_journey.clear();
  retry_failed_saves();
}
