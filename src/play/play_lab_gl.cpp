// The lab hub: choosing and activating its computers, the memory board, the
// challenge files and the lab's three prompts.
#include <cmath>
#include <limits>

#include "audio/background_music.h"
#include "core/config.h"
#include "core/log.h"
#include "play/lab.h"
#include "play/path_text.h"
#include "play/play.h"
#include "sim/path_store.h"
#include "sprites/loadable_sprite.h"
#include "story/script.h"
#include "teams/team.h"
#include "util/Basis/Basis.h"

namespace {

SpriteRef loaded(const std::string& name) {
  auto& m = loaded_sprites();
  auto f = m.find(name);
  return f == m.end() ? SpriteRef() : f->second;
}

const std::vector<Zone*>& column(unsigned c) {
  // Column 0 lists c_zones, 1 b_zones and 2 a_zones.
  const std::vector<Zone*>* tiers[3] = {&Zone::c_zones, &Zone::b_zones, &Zone::a_zones};
  ASSERT(c < 3);
  return *tiers[c];
}

}  // namespace

// Only key-downs count; an open challenge-files or memory-board computer takes the keys, and
// otherwise select activates the chosen computer and any other key moves the choice.
void Play::handle_lab_event(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN) return;
  const SDL_Scancode k = event.key.keysym.scancode;
  if (computer_open && lab_choice == Vector2ui(0u, 1u))
    challenge_files_key(k);
  else if (computer_open && lab_choice == Vector2ui(0u, 0u))
    memory_board_key(k);
  else if (k == key_select)
    activate_computer(event);
  else
    move_lab_choice(k);
}

void Play::challenge_files_key(SDL_Scancode k) {
  // c and r refer into challenge_choice, so the changes below move the choice itself.
  unsigned& c = challenge_choice[0];
  unsigned& r = challenge_choice[1];
  const auto n = [](unsigned col) { return unsigned(column(col).size()); };
  // Empty columns are passed over; with none beyond, the choice stays.
  if (k == key_menu_left) {
    // For example, with column sizes {3, 0, 4} and c = 2, to steps over the empty column 1 and
    // stops at 0, so c becomes 0.
    unsigned to = c;
    while (to > 0 && n(--to) == 0) {
    }
    if (to != c && n(to) > 0) c = to;
    // A row past the end of the new column is clamped to its last row, or to 0 when the column is
    // empty.
    if (r >= n(c)) r = n(c) ? n(c) - 1 : 0;
  } else if (k == key_menu_right) {
    unsigned to = c;
    // Steps right over empty columns, stopping at column 2 at the latest.
    while (to < 2 && n(++to) == 0) {
    }
    if (to != c && n(to) > 0) c = to;
    if (r >= n(c)) r = n(c) >= 2 ? n(c) - 2 : 0;
  } else if (k == key_menu_up) {
    if (r > 0) --r;
  } else if (k == key_menu_down) {
    if (r + 1 < n(c)) ++r;
  } else if (k == key_select) {
    // An empty column has nothing to play.
    if (r < n(c)) play_challenge();
  }
}

void Play::play_challenge() {
  const unsigned c = challenge_choice[0];
  ASSERT(c < 3 && "challenge_choice.x < 3");
  // The challenge is run as a separate Play, modally, through Basis::run; this screen goes on only
  // after it has finished.
  Play challenge;
  Start s;
  s.zone = column(c)[challenge_choice[1]];
  challenge.launch(s);
  Basis::run(&challenge, nullptr);
  update_file_labels();
  // Setting this flag removes the prompt that start_journey shows otherwise.
  if (Team::current) Team::current->set_flag("flag-did-challenge");
  // The zone's music comes back after the challenge's own.
  if (at) BackgroundMusic::fade_to(at->get_zone().music);
}

void Play::memory_board_key(SDL_Scancode k) {
  if (k == key_select) {
    // Select plays the memory's cut scene for the team; without a team nothing happens.
    if (Team* team = Team::current)
      set_overlay(cutscene_overlay(team->trigger_cutscene(memory_choice, true)), true);
    return;
  }
  if (k == key_menu_left) choose_memory(Vector2d(-1.0, 0.0));
  else if (k == key_menu_right) choose_memory(Vector2d(1.0, 0.0));
  else if (k == key_menu_down) choose_memory(Vector2d(0.0, -1.0));
  else if (k == key_menu_up) choose_memory(Vector2d(0.0, 1.0));
}

// Moves memory_choice to the nearest memory sprite that lies within 60 degrees of direction d,
// where a dot product above 0.5 means an angle below 60 degrees; with none found the choice stays.
void Play::choose_memory(const Vector2d& d) {
  const Team* team = Team::current;
  Vector2d here(0.0, 0.0);
  std::string best = memory_choice;
  SpriteRef current = loaded("lab-memory-" + memory_choice);
  if (!current.ref) {
    log_warning() << "Couldn't find current choice somehow" << std::endl;
    // When the current sprite is missing, the search runs from the origin and falls back to the
    // intro memory.
    best = "intro";
  } else {
    here = current.ref->get_box("box").pos;
  }
  double best_d2 = std::numeric_limits<double>::infinity();
  for (const std::string& tag : memory_tags()) {
    if (tag == memory_choice) continue;
    SpriteRef s = loaded("lab-memory-" + tag);
    if (!s.ref) {
      log_warning() << "Missing lab-memory-" << tag << std::endl;
      continue;
    }
    // Only memories whose cut scene the team has seen can be chosen, unless debug_all_memories is
    // set.
    if (!debug_all_memories && !(team && team->cutscenes.count(tag))) continue;
    const Vector2d v = s.ref->get_box("box").pos - here;
    const double len = length(v);
    // A sprite at the same spot gets the unit vector (1, 0), which avoids dividing by zero.
    const Vector2d u = len == 0.0 ? Vector2d(1.0, 0.0) : v / len;
    // For example, with d = (1, 0) and v = (3, 4): len is 5, u is (0.6, 0.8) and the dot product
    // is 0.6, so the tag is taken if 25 beats the best squared distance.
    if (dot(u, d) > 0.5 && dot(v, v) < best_d2) {
      best_d2 = dot(v, v);
      best = tag;
    }
  }
  memory_choice = best;
}

void Play::move_lab_choice(SDL_Scancode k) {
  const Team* team = Team::current;
  unsigned& x = lab_choice[0];
  unsigned& y = lab_choice[1];
  if (k == key_menu_left) {
    if (x > 0) --x;
  } else if (k == key_menu_right) {
    // Column 2, the recall computer, can only be reached while the journey has paths.
    const unsigned max_x = team && !team->journey.empty() ? 2 : 1;
    if (x < max_x) ++x;
  } else if (k == key_menu_up) {
    y = 1;
    // Moving up or down from column 2 lands on column 1.
    if (x == 2) x = 1;
  } else if (k == key_menu_down) {
    y = 0;
    if (x == 2) x = 1;
  }
}

void Play::activate_computer(const SDL_Event& event) {
  const unsigned x = lab_choice[0], y = lab_choice[1];
  // In column 0 both rows open a computer: row 0 is the memory board, row 1 the challenge files.
  if (x == 0) open_computer();
  else if (x == 1 && y == 0) toggle_paths_computer(event);
  else if (x == 1 && y == 1) start_journey(event);
  else if (x == 2) ask_recall();
}

void Play::open_computer() {
  computer_open = true;
  // The files open on a column that has some.
  unsigned& c = challenge_choice[0];
  // When the files open on an empty column, the first column with zones is chosen at row 0; if all
  // are empty the choice stays.
  if (lab_choice[1] == 1 && column(c).empty()) {
    for (unsigned col = 0; col < 3; ++col) {
      if (column(col).empty()) continue;
      c = col;
      challenge_choice[1] = 0;
      break;
    }
  }
}

void Play::toggle_paths_computer(const SDL_Event& event) {
  Team* team = Team::current;
  // Activating the computer a second time switches it off.
  if (paths_computer) {
    paths_computer.reset();
    return;
  }
  if (!team || !team->world) return;
  bool done = false;
  // Once it has been used, the select event is passed on directly; being a key-down of key_select,
  // it passes the checks in paths_computer_input.
  if (team->has_flag("flag-did-paths-computer"))
    paths_computer_input(event, done);
  else
    overlay = std::make_unique<PromptOverlay>(
        "The paths computer can make the world significantly easier to navigate. Are you "
        "sure you want to deprive yourself of this challenge?\nPress {key:" + scancode_name(key_select) +
            "} to activate; any other key will cancel.",
        [this](const SDL_Event& e, bool& d) { paths_computer_input(e, d); });
}

void Play::start_journey(const SDL_Event& event) {
  Team* team = Team::current;
  if (!team) return;
  bool done = false;
  // The journey starts at once once the team has played a challenge; otherwise it first asks for
  // confirmation.
  if (team->has_flag("flag-did-challenge"))
    journey_input(event, done);
  else
    overlay = std::make_unique<PromptOverlay>(
        "The world is a difficult place to navigate. Consider trying some of the basic "
        "challenge files first in order to develop your skills.\nPress {key:" + scancode_name(key_select) +
            "} to continue; any other key will cancel.",
        [this](const SDL_Event& e, bool& d) { journey_input(e, d); });
}

void Play::ask_recall() {
  const Team* team = Team::current;
  // There is nothing to recall without a journey.
  if (!team || team->journey.empty()) return;
  overlay = std::make_unique<PromptOverlay>(
      "Recalling " + escape_markup(team->car_name) +
          " will erase your current journey (though you will still be able to access the "
          "constituent paths from path select mode).\nPress {key:" + scancode_name(key_select) +
          "} again to recall.\nAny other key will cancel.",
      [this](const SDL_Event& e, bool& d) { recall_input(e, d); });
}

// Any key-down closes the prompt; select starts the journey, leaving the lab through its portal 0.
void Play::journey_input(const SDL_Event& event, bool& done) {
  if (event.type != SDL_KEYDOWN) return;
  done = true;
  if (event.key.keysym.scancode != key_select) return;
  mode = MODE_TRAVEL_OUT;
  travel_fade = 0.0;
  travel_portal = &lab_zone()->portals[0];
  auto& journey = Team::current->journey;
  if (journey.empty()) {
    // With no journey, no prepared simulation is kept, so travel_out follows the world's start
    // side from the lab portal.
    travel_prev_at.reset();
    travel_prev_sim.reset();
    return;
  }
  // Otherwise the last run is taken off the journey and replayed into a new simulation, which it
  // then goes on from.
  const PathPtr last = journey.back();
  journey.pop_back();
  Start s;
  s.zone = last->zone;
  s.portal = last->from_portal_idx();
  ASSERT(s.portal < s.zone->portals.size() && "last_start.portal < last_start.zone->portals.size()");
  s.world_state = last->world_state;
  prepare_travel_to(s, &last->segs);
  // A null portal makes travel_out launch the prepared simulation directly, with no portal fade.
  travel_portal = nullptr;
}

void Play::paths_computer_input(const SDL_Event& event, bool& done) {
  if (event.type != SDL_KEYDOWN) return;
  done = true;
  if (event.key.keysym.scancode != key_select) return;
  paths_computer = std::make_unique<PathsComputer>(Team::current->world.get());
  // The team's stored paths are loaded into the new computer.
  paths_computer->add_paths(PathsDB::get_team_paths(paths_name(Team::current)));
  // A timer of 0 lets the lights change on the next frame.
  lights_timer = 0.0;
  Team::current->set_flag("flag-did-paths-computer");
}

void Play::recall_input(const SDL_Event& event, bool& done) {
  if (event.type != SDL_KEYDOWN) return;
  done = true;
  if (event.key.keysym.scancode != key_select) return;
  Team::current->journey.clear();
  replayed_journey.clear();
  update_journey_info();
  // The cursor leaves column 2, which cannot be reached once the journey is empty.
  lab_choice = Vector2ui(1u, 1u);
  // Both journeys are empty now, so save_team saves.
  save_team();
}
