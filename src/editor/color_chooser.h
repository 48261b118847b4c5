#pragma once
// The colour chooser: a hue ring, a saturation/value triangle inside it and,
// for colours with alpha, an alpha bar, in the lower right of the screen. It
// edits in HSV and writes every change straight to its target (an RGB or
// RGBA colour, or a colour written as text). Escape restores the target,
// Return keeps the colour and logs it.
#include <string>

#include "core/vector.h"
#include "editor/ifmode.h"

// Hue in turns (any real value), saturation and value in [0, 1].
Vector3f hsv_to_rgb(const Vector3f& hsv);
Vector3f rgb_to_hsv(const Vector3f& rgb);

class IFMColor : public IFMode {
 public:
  Vector3f* color;             // never null
  float* alpha = nullptr;      // null: no alpha channel
  std::string* color_string = nullptr;  // the text target, or null
  Vector4f own_color;          // what a text target is parsed into
  Vector3f hsv;
  Vector3f old_color;
  float old_alpha = 1.0f;
  std::string old_string;
  Vector2d at;                 // the chooser's centre on the screen
  double scale = 0.5;          // its half size
  int drag = 0;                // 0 nothing, 1 hue, 2 triangle point, 3 alpha

  // Fixed geometry in chooser units.
  static const Vector2f K;     // the ring's centre
  static constexpr float Inner = 0.66f, Outer = 0.83f;

  explicit IFMColor(Vector3f& color);
  explicit IFMColor(Vector4f& color);
  explicit IFMColor(std::string& color_string);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;

  // The triangle's corners for the current hue: pure hue, white, black;
  // and the marker.
  void corners(Vector2f& a, Vector2f& b, Vector2f& c) const;
  Vector2f marker() const;
  void set_hue(const Vector2f& p);
  void set_sv(const Vector2f& p);
  void set_alpha(const Vector2f& p);
  // Writes the colour to the targets.
  void apply();

 private:
  void lay_out();
};
