#pragma once
// The key legend: rows of a key and what it does, drawn in the lower-left
// corner over the screen. The key bound to key.keys toggles it; while hidden
// only the rows marked always-shown remain (the toggle row itself). Its user
// rebuilds the rows on every input event: reset(), then a row per key it
// handles. Main thread only.
#include <SDL.h>

#include <string>
#include <vector>

class KeyLegend {
 public:
  struct Row {
    std::string key_text;
    std::string description;
    bool always_shown;
  };
  // Where draw puts the visible rows: bottom row first.
  struct Line {
    const Row* row;
    float y;
  };
  struct Layout {
    std::vector<Line> lines;
    float key_x = 0.0f;   // left edge of the key texts
    float desc_x = 0.0f;  // left edge of the descriptions
  };

  KeyLegend();

  // Flips hidden on a press of the key.keys key; true when it did.
  bool handle_event(const SDL_Event& e);
  // Clears the rows and adds the toggle row ("Show Keys" or "Hide Keys").
  void reset();
  void add_row(const std::string& key_text, const std::string& description, bool always_shown);
  void add_key(SDL_Scancode k, const std::string& description, bool always_shown = false);
  void add_keys(SDL_Scancode k1, SDL_Scancode k2, const std::string& description,
                bool always_shown = false);
  void add_keys(SDL_Scancode k1, SDL_Scancode k2, SDL_Scancode k3, const std::string& description,
                bool always_shown = false);
  void add_keys(SDL_Scancode k1, SDL_Scancode k2, SDL_Scancode k3, SDL_Scancode k4,
                const std::string& description, bool always_shown = false);

  // The positions draw uses in the standard view (x from -aspect to aspect);
  // needs the text font.
  Layout layout(float aspect) const;
  // Nothing until the text font has loaded (the *_gl.cpp half).
  void draw() const;

  bool hidden = true;
  std::vector<Row> rows;

  static constexpr float TextHeight = 0.05f;
};

KeyLegend& key_legend();
