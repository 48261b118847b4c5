/*
 * Runs the team menu's logic without drawing anything. browse_key moves a selection over the
 * listed teams and one extra create slot at index team_count(). The per-frame steps advance the
 * intro, the create fade, the letter ticks and the scroll, and slot_place turns scroll and fade
 * into slot transforms. Name entry runs from start_name_entry through name_entry_key, which walks
 * the four fields and the ready state. name_entry_text and edit_key change the string that editing
 * points into, at a byte cursor that stays on UTF-8 character boundaries. Unless overridden,
 * font_shows accepts any text and text_width measures zero.
 */
#include "teams/team_menu_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/config.h"
#include "core/log.h"

TeamMenuModel::~TeamMenuModel() = default;

void TeamMenuModel::text_input(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool TeamMenuModel::font_shows(const std::string&) { return true; }

float TeamMenuModel::text_width(const std::string&) { return 0.0f; }

uint32_t TeamMenuModel::team_count() { return uint32_t(Team::all_teams.size()); }

// selected ranges over 0..n, where n is the create slot, so Select there asks to create a team
// instead of playing one, and Delete only applies to a listed team.
MenuAction TeamMenuModel::browse_key(SDL_Scancode code) {
  const uint32_t n = team_count();
  if (code == key_menu_left) {
    if (selected > 0) --selected;
  } else if (code == key_menu_right) {
    if (selected < n) ++selected;
  } else if (code == key_select) {
    return selected == n ? MenuAction::CreateTeam : MenuAction::Play;
  } else if (code == key_menu_delete) {
    if (selected < n) return MenuAction::Disband;
  } else if (code == key_quit) {
    return MenuAction::Quit;
  }
  return MenuAction::None;
}

void TeamMenuModel::step_intro(float dt) { intro_t = std::min(1.0f, intro_t + dt); }

void TeamMenuModel::step_create_fade(float dt) {
  create_fade = creating ? std::min(1.0f, create_fade + dt) : std::max(0.0f, create_fade - dt);
}

// Pays out whole 0.01 s ticks while time is positive: starting at 0 with dt 0.025, it goes 0.015,
// 0.005, -0.005 and returns 3, carrying -0.005 into the next frame.
unsigned TeamMenuModel::step_letters(float dt) {
  letter_time += dt;
  unsigned k = 0;
  while (letter_time > 0.0f) {
    letter_time -= 0.01f;
    ++k;
  }
  return k;
}

// Closes 90% of the gap per second exponentially, then takes a further linear step of dt clamped
// at the target: scroll 0, selected 2, dt 0.5 gives e = 2 - 2*0.316 = 1.368, then 1.868.
void TeamMenuModel::step_scroll(float dt) {
  const float target = float(selected);
  const float e = target + (scroll - target) * std::pow(0.1f, dt);
  scroll = target < e ? std::max(target, e - dt) : std::min(target, e + dt);
}

// Example: f = a + 0.25 gives 0.5.
float TeamMenuModel::ramp(float f, float a) {
  if (f < a) return 0.0f;
  if (f < a + 0.5f) return 2.0f * (f - a);
  return 1.0f;
}

// Scale halves per slot of distance from the scroll centre (0.5 at d = 0, 0.25 at d = 1); as
// create_fade reaches 1 the create slot slides to x 0, y -0.7 and scale 1, while the other slots
// drop to y 1.4.
MenuPlace TeamMenuModel::slot_place(int j, uint32_t n) const {
  const double d = double(j) - double(scroll);
  const float s = std::pow(0.5f, float(std::fabs(d) + 1.0));
  const float f = create_fade;
  MenuPlace p;
  if (uint32_t(j) == n) {
    p.x = float(d * (1.0 - f));
    p.y = -0.1f - 0.6f * f;
    p.scale = s + f * (1.0f - s);
  } else {
    p.x = float(d);
    p.y = 1.5f * f - 0.1f;
    p.scale = s;
  }
  return p;
}

std::string names_help_text(Team& c) {
  std::string text = "Names have power.";
  // Without all four names, or when no world can be made, only the base sentence is returned.
  if (c.prof_name.empty() || c.kid1_name.empty() || c.kid2_name.empty() || c.car_name.empty()) return text;
  if (!c.make_world()) return text;  // the reason is logged
  c.make_cutscene_prefix();
  text += "\nThis team talks about " + c.cutscene_prefix + " while seeking " +
          std::to_string(c.world->gem_ids.size()) + " gems in " + c.world->name + ".";
  return text;
}

bool TeamMenuModel::help_text(std::string& text) {
  std::string key;
  if (candidate && !candidate->prof_name.empty() && !candidate->kid1_name.empty() &&
      !candidate->kid2_name.empty() && !candidate->car_name.empty()) {
    // The '\0' separators keep splits distinct, so "ab","c" and "a","bc" give different keys; an
    // incomplete candidate gives an empty key, which matches the initial names_key and so yields
    // no new text.
    key = candidate->prof_name + '\0' + candidate->kid1_name + '\0' + candidate->kid2_name + '\0' +
          candidate->car_name;
  }
  if (key == names_key) return false;
  names_key = key;
  text = key.empty() ? std::string("Names have power.") : names_help_text(*candidate);
  return true;
}

// ---- Name entry ----

void TeamMenuModel::start_name_entry() {
  creating = true;
  ready = false;
  // A fresh empty candidate is made on every entry, and editing starts on the professor's name.
  candidate = std::make_unique<Team>("", "", "", "");
  editing = &candidate->prof_name;
  editing_width = prof_width;
  cursor = 0;
  text_input(true);
}

void TeamMenuModel::enter_field(Field f) {
  // Text input is turned off before editing is repointed and back on afterwards; the cursor is
  // placed at the end of the field's existing text.
  text_input(false);
  switch (f) {
    case Prof: editing = &candidate->prof_name, editing_width = prof_width; break;
    case Kid2: editing = &candidate->kid2_name, editing_width = kid2_width; break;
    case Kid1: editing = &candidate->kid1_name, editing_width = kid1_width; break;
    case Car: editing = &candidate->car_name, editing_width = car_width; break;
  }
  cursor = uint32_t(editing->size());
  text_input(true);
}

// Falls back to Car whenever editing points at none of the first three fields.
TeamMenuModel::Field TeamMenuModel::field() const {
  if (editing == &candidate->prof_name) return Prof;
  if (editing == &candidate->kid2_name) return Kid2;
  if (editing == &candidate->kid1_name) return Kid1;
  return Car;
}

void TeamMenuModel::end_name_entry() {
  text_input(false);
  editing = nullptr;
  editing_width = 0.0f;
  cursor = 0;
  creating = false;
  candidate.reset();
}

void TeamMenuModel::confirm(bool shift) {
  // On failure the candidate and ready are left as they were, so Select can be pressed again.
  Team* team = Team::create(candidate->prof_name, candidate->kid1_name, candidate->kid2_name,
                            candidate->car_name);
  // No world could be made: the reason is logged and the names stay ready.
  if (!team) return;
  candidate.reset();
  team->save_point();
  play_team(team, shift);
  creating = false;
  ready = false;
  create_fade = 0.0f;
  // Selects the last listed team.
  selected = team_count() - 1;
}

void TeamMenuModel::name_entry_key(SDL_Scancode code, SDL_Keycode key, bool shift) {
  if (!creating || !candidate) return;
  if (code == key_select) {
    if (ready) {
      confirm(shift);
      return;
    }
    // An empty field blocks advancing; completing Car clears editing, so later keys reach no field
    // until Quit returns to Car.
    if (editing && !editing->empty()) {
      switch (field()) {
        case Prof: enter_field(Kid2); break;
        case Kid2: enter_field(Kid1); break;
        case Kid1: enter_field(Car); break;
        case Car:
          text_input(false);
          editing = nullptr;
          editing_width = 0.0f;
          ready = true;
          break;
      }
    }
  } else if (code == key_quit) {
    if (ready) {
      ready = false;
      enter_field(Car);
    } else if (editing) {
      switch (field()) {
        case Prof: end_name_entry(); return;
        case Kid2: enter_field(Prof); break;
        case Kid1: enter_field(Kid2); break;
        case Car: enter_field(Kid1); break;
      }
    }
  }
  // The same key then also goes through the editing keys of whichever field is now active.
  if (editing) edit_key(code, key);
}

namespace {

// Matches UTF-8 continuation bytes, 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character before byte i, and the end of the one at i.
size_t char_before(const std::string& s, size_t i) {
  // Example: in "aé" (bytes 'a', 0xC3, 0xA9), i = 3 steps back past 0xA9 to 0xC3 and returns 1.
  if (i == 0) return 0;
  --i;
  while (i > 0 && continuation(s[i])) --i;
  return i;
}
size_t char_after(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && continuation(s[i])) ++i;
  return i;
}

}  // namespace

void TeamMenuModel::edit_key(SDL_Scancode code, SDL_Keycode key) {
  std::string& name = *editing;
  // The cursor is clamped first, so erase and insert never start past the end of the name.
  cursor = std::min<uint32_t>(cursor, uint32_t(name.size()));
  if (code == key_menu_left) {
    cursor = uint32_t(char_before(name, cursor));
  } else if (code == key_menu_right) {
    cursor = uint32_t(char_after(name, cursor));
  } else if (key == SDLK_BACKSPACE) {
    if (cursor > 0) {
      const size_t from = char_before(name, cursor);
      name.erase(from, cursor - from);
      cursor = uint32_t(from);
    }
  } else if (key == SDLK_DELETE) {
    if (cursor < name.size()) name.erase(cursor, char_after(name, cursor) - cursor);
  } else if (key == SDLK_HOME) {
    cursor = 0;
  } else if (key == SDLK_END) {
    cursor = uint32_t(name.size());
  } else if (code == key_random_name) {
    // Builds ten characters from the low ten bits of one rand() value; each character is one byte,
    // so the cursor lands at the end.
    const int r = std::rand();
    name.clear();
    for (int i = 0; i < 10; ++i) name += (r >> i) & 1 ? 'l' : '|';
    cursor = 10;
  }
}

void TeamMenuModel::name_entry_text(const std::string& text) {
  // Text the font cannot show is dropped whole; inserted text that makes the name wider than the
  // field is undone, so a field only grows while it fits its panel.
  if (!editing || text.empty() || !font_shows(text)) return;
  std::string& name = *editing;
  cursor = std::min<uint32_t>(cursor, uint32_t(name.size()));
  const std::string before = name;
  name.insert(cursor, text);
  if (text_width(name) > editing_width) {
    name = before;
    return;
  }
  // Advances by bytes, which keeps the cursor on the boundary after the inserted characters.
  cursor += uint32_t(text.size());
}

void TeamMenuModel::name_entry_composition(const std::string& text, int start, int length) {
  if (!editing) return;
  log_info() << "Ignoring SDL_TEXTEDITING: " << text << " / " << start << " / " << length << std::endl;
}
