#pragma once
// The poster renderer: crowds of random teams, vehicles or people standing
// in rows, with the title letters in the lower left corner. Without a size
// it previews in the window (Space: new layout, Return: dark background,
// Tab: next kind, L: letters); with a size "WxH-PPI" render_posters()
// writes the three posters as PNG files in the game data folder, drawing
// them in 256-pixel tiles so they may be far larger than the window.
// Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/vector.h"
#include "sprites/sprite.h"
#include "story/intro_model.h"
#include "util/Basis/Screen.h"

// The layouts of the process, one after another from a fixed seed.
MT19937& poster_rng();

// Full width and height of a box of the "team-platform" sprite; (2, 2)
// when it has none.
Vector2d named_box_size(const std::string& name);
// Carries the MultiSprite's box onto (0, 0)-(w, h): bottom centre on
// (w/2, 0), exactly w wide and level. Gives (w, sprite).
std::pair<double, SpriteRef> normalize(const std::string& box, const Vector2d& size,
                                       const SpriteRef& sprite);

class BoxShot2 : public Basis::Screen {
 public:
  // size: empty for the preview, else "WxH-PPI"; a malformed one is
  // reported ("Expecting WxH-PPI") and leaves size_ok false.
  BoxShot2(const std::vector<Letter>& letters, const std::string& size);
  ~BoxShot2() override;

  void update(float elapsed) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  void poster_layout();
  // Renders the current layout at width x height and saves it; false
  // (reported) when the file could not be written.
  bool render_tiles(const std::string& file);
  // The three posters named by the size; false when any failed to save.
  bool render_posters();
  // Draws the part of the poster whose lower left pixel is (tx, ty) into
  // the current viewport.
  void draw_poster(unsigned tx, unsigned ty);

  std::vector<Letter> letters;
  float letter_clock = 0.0f;
  uint8_t kind = 0;  // 0 teams, 1 vehicles, 2 people
  bool dark_background = false;
  bool show_letters = true;
  std::unique_ptr<MultiSprite> composition;
  uint32_t width, height;
  uint32_t ppi = 100;
  bool has_size = false;
  bool size_ok = true;
  std::string suffix;
};
