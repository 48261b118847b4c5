#pragma once
// The level menu: a developer screen that shows one loaded zone at a time,
// whole, turned so that the selected gravity points down and mirrored with
// the selected state; overlays every recorded path through it (bright when
// it makes the selected traversal, coloured by its validation); shows the
// zone's claims through a claims view, whose selection is the menu's; and
// starts a run from the selected portal, or replays the best recorded path
// of the selected traversal, in the play screen. Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "util/Basis/Screen.h"
#include "world/screens/claims_view.h"
#include "world/screens/level_menu_model.h"

class Play;

class LevelMenu : public Basis::Screen, public LevelMenuView {
 public:
  // Needs at least one zone in Zone::all_zones.
  LevelMenu();
  ~LevelMenu() override;
  LevelMenu(const LevelMenu&) = delete;
  LevelMenu& operator=(const LevelMenu&) = delete;

  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  // Runs a launched play screen until it quits; tests replace it.
  static void (*run_play)(Play& play);

  std::unique_ptr<ClaimsView> claims_view;
  uint32_t current_zone = 0;

 private:
  const Zone& zone() const;
  void select_zone(uint32_t index);
  LevelMenuSelection selection() const;
  // Fades the menu's music, launches the play screen, runs it, and takes
  // its last camera; then reloads the claims view's paths.
  template <typename WHAT>
  void play(const WHAT& what);
  void launch();
  void replay_best();
  void draw_paths();
  void draw_title();
  void draw_gravity_arrow();
};

// Runs the level menu as a new top layer until it quits. With no zone
// loaded it reports that and returns at once.
void run_level_menu();
