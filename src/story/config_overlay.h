#pragma once
// The settings menu: a scrolled list of rows under the headings Sound,
// Video and Key Bindings, each row editing one configuration value in
// place. Every change is written to the configuration at once and saved;
// settings that only apply after a restart show a red mark while the saved
// value differs from the one in force. Text is typeset when a row is built
// or its value changes, never while drawing.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "play/overlay.h"
#include "sprites/sprite.h"

struct TypesetParams;

class ConfigItem {
 public:
  enum Action { ActionNone, ActionUp, ActionDown, ActionDone };
  virtual ~ConfigItem() = default;
  // A heading that can never be selected.
  virtual bool is_title() const = 0;
  // True when the row used the event. The base moves the selection on the
  // up and down keys.
  virtual bool handle_event(const SDL_Event& event, Action& action);
  // In row coordinates: the label from x = -0.63 to 0, the value from 0;
  // the text band from y = 0 to 0.07.
  virtual void draw() = 0;
};

class TitleItem : public ConfigItem {
 public:
  // heading: a row without a value, whose label may run on across the
  // value column.
  explicit TitleItem(const std::string& label, bool heading = true);
  bool is_title() const override { return true; }
  void draw() override;
  SpriteRef label_sprite;
};

class VolumeItem : public TitleItem {
 public:
  VolumeItem(const std::string& label, float* volume, float default_volume);
  bool is_title() const override { return false; }
  bool handle_event(const SDL_Event& event, Action& action) override;
  void draw() override;
  float* volume;
  float default_volume;
};

class ToggleItem : public TitleItem {
 public:
  // running_flag: the value in force, or null when no restart is needed.
  ToggleItem(const std::string& label, bool* flag, const bool* running_flag);
  bool is_title() const override { return false; }
  bool handle_event(const SDL_Event& event, Action& action) override;
  void draw() override;
  bool* flag;
  const bool* running_flag;
};

class ButtonItem : public TitleItem {
 public:
  ButtonItem(const std::string& label, std::function<void(Action&)> on_select);
  bool is_title() const override { return false; }
  bool handle_event(const SDL_Event& event, Action& action) override;
  std::function<void(Action&)> on_select;
};

class KeyItem : public TitleItem {
 public:
  KeyItem(const std::string& label, X_SDL_Scancode* key, SDL_Scancode default_key);
  bool is_title() const override { return false; }
  bool handle_event(const SDL_Event& event, Action& action) override;
  void draw() override;
  void typeset_key_name();
  X_SDL_Scancode* key;
  SDL_Scancode default_key;
  bool waiting = false;  // the next key pressed becomes the binding
  SpriteRef key_sprite;
};

class ResolutionItem : public TitleItem {
 public:
  explicit ResolutionItem(const std::string& label);
  bool is_title() const override { return false; }
  bool handle_event(const SDL_Event& event, Action& action) override;
  void draw() override;
  void update_text();
  std::vector<std::pair<uint32_t, uint32_t>> resolutions;
  unsigned selected = 0;
  SpriteRef value_sprite;
};

class SamplesItem : public TitleItem {
 public:
  explicit SamplesItem(const std::string& label);
  bool is_title() const override { return false; }
  bool handle_event(const SDL_Event& event, Action& action) override;
  void draw() override;
  void update_text();
  std::vector<uint32_t> sample_counts;
  unsigned selected = 0;
  SpriteRef value_sprite;
};

class ConfigOverlay : public Overlay {
 public:
  ConfigOverlay();
  ~ConfigOverlay() override;
  // The reset button refers back to the menu.
  ConfigOverlay(const ConfigOverlay&) = delete;
  ConfigOverlay& operator=(const ConfigOverlay&) = delete;

  void handle_event(const SDL_Event& event, bool& done) override;
  void update(float elapsed, bool& done) override;
  void draw() override;
  float target_scroll() const;

  std::vector<std::unique_ptr<ConfigItem>> items;
  float scroll = 0.0f;
  unsigned current_item = 0;
  SpriteRef title_sprite;
  SpriteRef hint_sprite;

  // How the menu's texts become sprites; typeset_sprite unless a test
  // replaces it.
  static std::function<SpriteRef(const std::string&, const TypesetParams&)> typeset;
  // The display modes offered (SDL's for display 0 unless a test replaces it).
  static std::function<std::vector<std::pair<uint32_t, uint32_t>>()> display_modes;
};

// Draws the "(restart required)" mark at x from the current origin.
void restart_required(float x);
// A row's value text ("Yes", "1280 x 720") and the restart mark, typeset.
SpriteRef typeset_value(const std::string& text);
SpriteRef typeset_restart_mark();
