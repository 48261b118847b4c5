/*
 * Runs the colour chooser mode, which keeps the colour as HSV. Each left-button press or drag maps
 * the mouse, in chooser units, to a hue, a saturation and value, or an alpha. apply then writes
 * the RGB result through the target pointers, and writes the text too when the target was a
 * string. Escape puts back the values saved at construction, Return logs the colour, and both pop
 * the mode. Drawing is handed to the mode services.
 */
#include "editor/color_chooser.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/assert.h"
#include "core/log.h"
#include "editor/mode_services.h"
#include "editor/edit_view.h"

namespace {

// Maps any hue into [0, 1): -0.25 becomes 0.75, and 1.25 becomes 0.25.
float wrap_hue(float h) { return std::fmod(std::fmod(h, 1.0f) + 1.0f, 1.0f); }

template <typename V>
std::string text_of(const V& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

template <typename V>
bool parse(const std::string& text, V& v) {
  std::istringstream in(text);
  V tmp;
  // v is written only on full success, so a failed parse leaves it untouched.
  if (!(in >> tmp)) return false;
  v = tmp;
  return true;
}

float cross2(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }

}  // namespace

const Vector2f IFMColor::K(-0.085f, -0.085f);

Vector3f hsv_to_rgb(const Vector3f& hsv) {
  const float f = 6.0f * wrap_hue(hsv.c[0]);
  Vector3f c;
  // f picks a sixth of the circle. In each sixth one component is 1, one is 0 and one ramps; at f
  // = 0.5 this gives (1, 0, 0.5).
  if (f < 1) c = Vector3f(1.0f, 0.0f, f);
  else if (f < 2) c = Vector3f(2.0f - f, 0.0f, 1.0f);
  else if (f < 3) c = Vector3f(0.0f, f - 2.0f, 1.0f);
  else if (f < 4) c = Vector3f(0.0f, 1.0f, 4.0f - f);
  else if (f < 5) c = Vector3f(f - 4.0f, 1.0f, 0.0f);
  else c = Vector3f(1.0f, 6.0f - f, 0.0f);
  // Blends toward 1 by (1 - saturation), then scales by value. With s = 0.5 and v = 0.8, a 0
  // becomes 0.4 and a 1 becomes 0.8.
  for (int i = 0; i < 3; ++i) c.c[i] = (c.c[i] + (1.0f - c.c[i]) * (1.0f - hsv.c[1])) * hsv.c[2];
  return c;
}

Vector3f rgb_to_hsv(const Vector3f& in) {
  float r = std::clamp(in.c[0], 0.0f, 1.0f), g = std::clamp(in.c[1], 0.0f, 1.0f), b = std::clamp(in.c[2], 0.0f, 1.0f);
  const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
  Vector3f hsv(0.0f, 0.0f, hi);
  // Black: hue and saturation stay 0.
  if (hi == 0.0f) return hsv;
  hsv.c[1] = 1.0f - lo / hi;
  // All components are equal, so hue stays 0.
  if (hi == lo) return hsv;
  const float mid = r + g + b - hi - lo;
  // m is where the middle component lies between lo and hi, and the branches undo hsv_to_rgb's
  // ramps. For (1, 0, 0.5), r is highest and g lowest, so m = 0.5 and hue = 0.5/6.
  const float m = (mid - lo) / (hi - lo);
  if (r == hi) {
    hsv.c[0] = g == lo ? m / 6 : (6 - m) / 6;
  } else if (b == hi) {
    hsv.c[0] = r == lo ? (2 + m) / 6 : (2 - m) / 6;
  } else if (g == hi) {
    hsv.c[0] = r == lo ? (4 - m) / 6 : (4 + m) / 6;
  } else {
    log_warning() << "Noting == max?" << std::endl;
    return hsv;
  }
  if (r != lo && g != lo && b != lo) {
    log_warning() << "Noting == min?" << std::endl;
    hsv.c[0] = 0;
  }
  return hsv;
}

IFMColor::IFMColor(Vector3f& c) : color(&c) {
  old_color = c;
  lay_out();
}

// The first three floats of the RGBA target are edited as an RGB; alpha points at the fourth.
IFMColor::IFMColor(Vector4f& c) : color(reinterpret_cast<Vector3f*>(&c)), alpha(&c.c[3]) {
  ASSERT(alpha);
  old_color = *color;
  old_alpha = *alpha;
  lay_out();
}

// The text is tried as three components first, then as four. If neither parses, only own_color is
// edited and the string is never written.
IFMColor::IFMColor(std::string& text) : color(reinterpret_cast<Vector3f*>(&own_color)), color_string(&text) {
  old_string = text;
  Vector3f c3;
  if (parse(text, c3)) {
    own_color = Vector4f(c3.c[0], c3.c[1], c3.c[2], 1.0f);
    alpha = nullptr;
  } else if (parse(text, own_color)) {
    alpha = &own_color.c[3];
  } else {
    log_warning() << "Didn't parse color string " << text << " -- chooser won't work." << std::endl;
    own_color = Vector4f(1.0f, 0.0f, 1.0f, 1.0f);
    color_string = nullptr;
    alpha = nullptr;
  }
  old_color = *color;
  old_alpha = alpha ? *alpha : 1.0f;
  lay_out();
}

void IFMColor::lay_out() {
  ASSERT(color);
  hsv = rgb_to_hsv(*color);
  // At half size 0.5 this puts the right edge at editor_aspect - 0.01 and the bottom at -0.99.
  at = Vector2d(editor_aspect - 0.51, -0.49);
  scale = 0.5;
  drag = 0;
}

void IFMColor::apply() {
  *color = hsv_to_rgb(hsv);
  // Four components are written when there is alpha, three otherwise.
  if (color_string) *color_string = alpha ? text_of(own_color) : text_of(*color);
}

void IFMColor::corners(Vector2f& a, Vector2f& b, Vector2f& c) const {
  // The hue angle is negated, so hue runs clockwise. The corners sit 120 degrees apart on the
  // inner circle around K.
  const float t = float(-2.0 * M_PI) * hsv.c[0];
  const float third = float(2.0 * M_PI / 3.0);
  a = K + Vector2f(std::cos(t), std::sin(t)) * Inner;
  b = K + Vector2f(std::cos(t + third), std::sin(t + third)) * Inner;
  c = K + Vector2f(std::cos(t - third), std::sin(t - third)) * Inner;
}

Vector2f IFMColor::marker() const {
  Vector2f a, b, c;
  corners(a, b, c);
  // Inverse of set_sv: saturation moves from b toward a, then value moves from c toward that
  // point.
  return c + (b + (a - b) * hsv.c[1] - c) * hsv.c[2];
}

void IFMColor::set_hue(const Vector2f& p) {
  // The atan2 angle divided by -2π gives hue in turns. It may be negative, which hsv_to_rgb wraps.
  hsv.c[0] = float(std::atan2(p.y - K.y, p.x - K.x) / (-2.0 * M_PI));
  apply();
}

void IFMColor::set_sv(const Vector2f& p) {
  Vector2f a, b, c;
  corners(a, b, c);
  // These are signed barycentric weights of p. At corner a, wb = wc = 0, so s = v = 1. At corner
  // c, wa + wb = 0, so saturation is kept and v becomes 0.
  const float wa = cross2(c - b, p - b), wb = cross2(a - c, p - c), wc = cross2(b - a, p - a);
  if (wa + wb != 0.0f) hsv.c[1] = std::clamp(wa / (wa + wb), 0.0f, 1.0f);
  hsv.c[2] = std::clamp((wa + wb) / (wa + wb + wc), 0.0f, 1.0f);
  apply();
}

void IFMColor::set_alpha(const Vector2f& p) {
  if (!alpha) return;
  *alpha = p.y < -1 ? 0.0f : p.y < 1 ? (p.y + 1) / 2 : 1.0f;
  apply();
}

bool IFMColor::handle_event(IFModeController* con, const SDL_Event& e) {
  // The mouse in chooser units: its offset from the centre, divided by the half size.
  const Vector2d pd = (con->mouse - at) / scale;
  const Vector2f p(float(pd.x), float(pd.y));
  if (e.type == SDL_KEYDOWN) {
    if (e.key.keysym.sym == SDLK_ESCAPE) {
      *color = old_color;
      if (alpha) *alpha = old_alpha;
      if (color_string) *color_string = old_string;
      con->pop_mode(this);
      return true;
    }
    if (e.key.keysym.sym == SDLK_RETURN) {
      log_info() << "Chosen color: "
                 << (alpha ? text_of(Vector4f(color->c[0], color->c[1], color->c[2], *alpha)) : text_of(*color))
                 << std::endl;
      con->pop_mode(this);
      return true;
    }
    return false;
  }
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    if (e.button.button != SDL_BUTTON_LEFT) return false;
    const float d = length(p - K);
    // The strip on the right is checked before the ring. Without alpha it still starts drag 3,
    // which set_alpha then ignores.
    if (alpha && p.y > -1 && p.y < 1 && p.x > Outer && p.x < 1) {
      drag = 3;
      set_alpha(p);
    } else if (!alpha && p.y > -1 && p.y < 1 && p.x > Outer && p.x < 1) {
      drag = 3;
    } else if (d < Inner) {
      drag = 2;
      set_sv(p);
    } else if (d < Outer) {
      drag = 1;
      set_hue(p);
    }
    // Every left click is consumed, even one outside all controls.
    return true;
  }
  if (e.type == SDL_MOUSEMOTION) {
    // Motion without the left button clears any drag and passes the event on.
    if (!(e.motion.state & SDL_BUTTON_LMASK)) {
      drag = 0;
      return false;
    }
    switch (drag) {
      case 1:
        set_hue(p);
        return true;
      case 2:
        set_sv(p);
        return true;
      case 3:
        set_alpha(p);
        return true;
      default:
        return false;
    }
  }
  if (e.type == SDL_MOUSEBUTTONUP) {
    if (e.button.button != SDL_BUTTON_LEFT) return false;
    drag = 0;
    return true;
  }
  return false;
}

void IFMColor::draw_screen(IFModeController* con, unsigned modes_above) {
  // Nothing is drawn unless mode services are installed.
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}
