#pragma once
// The menu of teams without its window: the selection and its scroll, the
// opening and name-entry transitions, the placement of the slots and name
// panels, and name entry itself (the fields visited in the order professor,
// second kid, first kid, vehicle, then a ready state that confirms). The
// screen (TeamMenu) supplies what needs SDL's text input, the main font or
// the screens above the menu through the virtual operations. Main thread.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "teams/team.h"

// What a key press in the browsing state asks of the screen.
enum class MenuAction { None, Play, Disband, Quit, CreateTeam };

// Transform of a slot or panel placed at once: uniform scale and position.
struct MenuPlace {
  float x = 0.0f;
  float y = 0.0f;
  float scale = 1.0f;
};

class TeamMenuModel {
 public:
  TeamMenuModel() = default;
  virtual ~TeamMenuModel();
  TeamMenuModel(const TeamMenuModel&) = delete;
  TeamMenuModel& operator=(const TeamMenuModel&) = delete;

  // ---- Browsing ----

  // Moves the selection, or names what the screen should do; the menu's
  // configured keys are read afresh at every press.
  MenuAction browse_key(SDL_Scancode code);
  // The number of slots: every listed team and the create slot.
  static uint32_t team_count();

  // ---- Per frame ----

  void step_intro(float dt);
  void step_create_fade(float dt);
  // The number of 0.01 s letter steps this frame owes (leaving the
  // remainder at 0 or below).
  unsigned step_letters(float dt);
  // Eases scroll toward selected, never past it.
  void step_scroll(float dt);
  // 0 before a, rising to 1 over half a second from a, on create_fade.
  static float ramp(float f, float a);
  // The height of a name panel at ramp r: 0.6 while browsing, -0.7 in entry.
  static float panel_y(float r) { return (1.0f - r) * 1.3f - 0.7f; }
  // Where slot j (0 <= j <= n) sits at the current scroll and create_fade.
  MenuPlace slot_place(int j, uint32_t n) const;
  // The help text, when the candidate's four names have changed since it
  // was last asked (the candidate's world and story are remade then).
  bool help_text(std::string& text);

  // ---- Name entry ----

  void start_name_entry();
  // A key press while creating: the field transitions, then the editing keys.
  void name_entry_key(SDL_Scancode code, SDL_Keycode key, bool shift);
  // A text input event while a field is under edit.
  void name_entry_text(const std::string& text);
  // The event's text composition is not supported; it is logged.
  void name_entry_composition(const std::string& text, int start, int length);

  float intro_t = 0.0f;
  float letter_time = 0.0f;
  bool creating = false;
  float create_fade = 0.0f;
  bool ready = false;
  uint32_t selected = 0;
  float scroll = 0.0f;
  std::string names_key;
  std::unique_ptr<Team> candidate;
  std::string* editing = nullptr;
  float editing_width = 0.0f;
  uint32_t cursor = 0;
  float prof_width = 0.0f;
  float kid1_width = 0.0f;
  float kid2_width = 0.0f;
  float car_width = 0.0f;

 protected:
  // SDL text input on or off.
  virtual void text_input(bool on);
  // Whether the main font shows every character of the text.
  virtual bool font_shows(const std::string& text);
  // The text's width in the main font, in the panels' text units.
  virtual float text_width(const std::string& text);
  // Plays a listed team (or opens the level menu with shift).
  virtual void play_team(Team* team, bool shift) = 0;

 private:
  enum Field { Prof, Kid2, Kid1, Car };
  void enter_field(Field field);
  Field field() const;
  void end_name_entry();
  void confirm(bool shift);
  void edit_key(SDL_Scancode code, SDL_Keycode key);
};

// The help text for a candidate's names ("Names have power." and, with all
// four given, the story and world they choose); remakes its world and story.
std::string names_help_text(Team& candidate);
