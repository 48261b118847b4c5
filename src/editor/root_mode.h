#pragma once
// The mode at the bottom of the editor's stack. It keeps the selection
// (picked with a right click), binds the editor's keys (create, duplicate,
// grab, pin, delete, edit fields, turn a portal side, save, load, music,
// play or simulate), reads the results of the prompts it opens, and keeps
// the art layers computing every frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "editor/ifmode.h"

class Edit;
class E_Poly;
class OptionProvider;

class IFMRoot : public IFMode {
 public:
  Edit* edit;  // not owned
  // Selection: indices into the Edit's lists, or -1. An index past its
  // list's end (after a delete or a load) selects nothing.
  int32_t current_paint = -1;
  int32_t current_poly = -1;
  int32_t current_side = -1;
  int32_t current_gem = -1;
  int32_t current_constraint = -1;
  // The dynamic polygon selected before the latest pick: a pin's second body.
  int32_t pin_partner = -1;

  explicit IFMRoot(Edit* edit);
  ~IFMRoot() override;
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;
  void returned_from(IFModeController* con, IFMode* returned) override;

  void clear_selection();
  void pick(const Vector2d& m);
  // Makes the thing a create prompt names at m (see the create prompt's options).
  void create(const std::string& what, IFModeController* con, const Vector2d& m);

  E_Poly* selected_poly() const;
  bool paint_set() const;
  bool poly_set() const;
  bool side_set() const;
  bool gem_set() const;
  bool constraint_set() const;

  // The names the create prompt offers, in order.
  static const std::vector<std::string>& create_options();

 private:
  void duplicate(IFModeController* con);
  void grab(IFModeController* con);
  void pin(const Vector2d& at);
  void remove_selected();
  void edit_fields(IFModeController* con);
  void play_or_simulate(IFModeController* con);
  void save_level();
  void load_level();
  // Why the last save failed; the save prompt opens again with it.
  std::string save_error;

  std::string* create_text = nullptr;  // the create prompt's target, while it is open
  // The options of the prompt the root has open; kept here so that they
  // go with the root when the editor closes over an open prompt.
  std::unique_ptr<OptionProvider> prompt_options;
};

// The folder of the editor's level texts.
GamePath editor_levels_dir();
// The level the program's start in `mode` opens the editor on: the level
// text of that name in editor_levels_dir() ("edit" and "gem-test" too), or
// an empty level for "edit" and "gem-test" without one; null for any other
// name, which is no editor level. A text that fails to load gives an empty,
// unnamed level (so a save cannot overwrite the file), with the failure
// logged. gem_test is set when the gem test opens over an empty level.
class Edit;
std::unique_ptr<Edit> editor_start_level(const std::string& mode, bool& gem_test);
// The level names offered for save and load, and the music names (".ogg" removed).
std::vector<std::string> editor_level_names();
std::vector<std::string> music_names(const std::vector<std::string>& files);
