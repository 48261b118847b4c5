#pragma once
// The menu of teams: the screen main runs after the product intro. It keeps
// the intro's letters small at the top of a white screen, shows the teams
// as a row of team objects with the selected one large in the middle and a
// create slot after the last, and from there plays, disbands and names
// teams. Playing runs loading screens and the play screen nested above it.
// Main thread.
#include <SDL.h>

#include <functional>
#include <memory>
#include <unordered_map>

#include "Scene/object.h"
#include "core/box.h"
#include "core/vector.h"
#include "play/overlay.h"
#include "sprites/sprite.h"
#include "sprites/typeset.h"
#include "teams/team_menu_model.h"
#include "teams/team_object.h"
#include "util/Basis/Screen.h"
#include "util/Graphics/Framebuffer.h"

// The product-name letters the menu takes over from the intro, as the
// story layer hands them on.
struct MenuLetters {
  std::function<void()> step;           // one 0.01 s step of every letter
  std::function<void()> draw_outlines;  // last letter first
  std::function<void()> draw_fills;     // last letter first
  std::function<Box2f()> extent;        // what both draw, in the letters' units
};

// What the menu needs of the layers above it, installed by them. Unset, the
// waits end at once and the level menu does not open.
struct TeamMenuHooks {
  // Allows the phase and shows loading over behind until it is loaded;
  // false when the player quit everything meanwhile.
  static std::function<bool(unsigned phase, Basis::Screen* behind)> load_phase;
  // Shows loading over behind until pred holds; false as above.
  static std::function<bool(std::function<bool()> pred, Basis::Screen* behind)> load_until;
  // The developer level menu, run until it quits.
  static std::function<void()> level_menu;
};

class TeamMenu : public Basis::Screen, public TeamMenuModel {
 public:

  TeamMenu(MenuLetters letters, const Vector3f& intro_camera);
  ~TeamMenu() override;

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;
  void pace_frame() override;

  void play_team(Team* team, bool shift) override;

  std::unique_ptr<Overlay> overlay;
  MenuLetters letters;
  Vector3f intro_camera;
  Scene::Object root{""};
  SpriteObject* prof_item = nullptr;
  SpriteObject* kid1_item = nullptr;
  SpriteObject* kid2_item = nullptr;
  SpriteObject* car_item = nullptr;
  Scene::TextObject* prof_text = nullptr;
  Scene::TextObject* kid1_text = nullptr;
  Scene::TextObject* kid2_text = nullptr;
  Scene::TextObject* car_text = nullptr;
  SpriteObject* help_item = nullptr;
  SpriteObject* go_item = nullptr;
  std::unordered_map<const Team*, std::unique_ptr<TeamObject>> team_objects{10};
  SpriteRef hint_left, hint_right, hint_browse, hint_create, hint_names, hint_play;
  SpriteRef version_label;
  // What failed to save, across the top while it is left unsaved (the play
  // screen's notice); remade when its words change.
  std::string save_notice_text;
  SpriteRef save_notice;

  // The manifest sprite of that name (PlayHooks::game_sprite or the
  // registered sprites); null when there is none.
  static SpriteRef menu_sprite(const std::string& name);
  // Typesets the hints, the label and the help; typeset_sprite unless
  // replaced.
  static std::function<SpriteRef(const std::string&, const TypesetParams&)> typeset;

 protected:
  bool font_shows(const std::string& text) override;
  float text_width(const std::string& text) override;

 private:
  bool idle() const;
  uint32_t idle_since_ms = 0;
  // While idle only the letters change: a frame redraws the window
  // rectangle they cover now and covered in the frame before.
  Framebuffer::Rect letters_rect() const;
  Framebuffer::Rect last_letters;
  // The notice's words in the last frame drawn: a change is drawn whole.
  std::string drawn_notice_text;

  void make_hint_sprites();
  void place_panels();
  void update_slots();
  void disband_prompt();
  void update_save_notice();
  // Quits once every failed save has been tried again; while one still
  // fails, asks first.
  void quit_menu();
};

// The typeset help panel, inside the box "box" of "ui-name-instr".
SpriteRef make_help_sprite(const std::string& text);
