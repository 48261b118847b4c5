/*
 * Sets each screen's default viewport and view box from the window size, and turns mouse pixels
 * from SDL events into view units, as absolute positions or as relative motion, in float or
 * double. Both conversions read viewport and view at call time, so a screen that changes its
 * viewport after construction gets matching results.
 */
#include "util/Basis/Screen.h"

#include "util/Graphics/Graphics.h"

namespace Basis {

namespace {

// Pixel position of a mouse event; other events give (0, 0).
void event_position(const SDL_Event& event, float& x, float& y) {
  x = 0.0f;
  y = 0.0f;
  if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
    x = static_cast<float>(event.button.x);
    y = static_cast<float>(event.button.y);
  } else if (event.type == SDL_MOUSEMOTION) {
    x = static_cast<float>(event.motion.x);
    y = static_cast<float>(event.motion.y);
  }
}

}  // namespace

Screen::Screen() {
  const float w = static_cast<float>(Graphics::screen_x);
  const float h = static_cast<float>(Graphics::screen_y);
  // Width over height, e.g. 800 x 600 gives a = 1.333, so the view runs from -1.333 to 1.333
  // across.
  const float a = w / h;
  viewport = Box2f(Vector2f(0.0f, 0.0f), Vector2f(w, h));
  view = Box2f(Vector2f(-a, -1.0f), Vector2f(a, 1.0f));
}

Screen::~Screen() {}
void Screen::update(float) {}
void Screen::handle_event(const SDL_Event&) {}
void Screen::draw() {}
void Screen::pace_frame() {}

float Screen::aspect() const { return (view.max.x - view.min.x) / (view.max.y - view.min.y); }

void Screen::to_view(const SDL_Event& event, Vector2f& out) const {
  float x, y;
  event_position(event, x, y);
  const float a = aspect();
  // Fraction across the viewport mapped to -a..a: with viewport 0..800 and a = 1.333, x = 400
  // gives 0.5 * 2 * 1.333 - 1.333 = 0.
  out.x = (x - viewport.min.x) / (viewport.max.x - viewport.min.x) * 2.0f * a - a;
  // Pixel rows grow downward, so the fraction is negated: y = 0 gives 1, y = 600 of a 600-pixel
  // viewport gives -1.
  out.y = (y - viewport.min.y) / (viewport.max.y - viewport.min.y) * -2.0f + 1.0f;
}

void Screen::to_view(const SDL_Event& event, Vector2d& out) const {
  float x, y;
  event_position(event, x, y);
  const double a = aspect();
  const double qx = (x - viewport.min.x) / (viewport.max.x - viewport.min.x);
  const double qy = (y - viewport.min.y) / (viewport.max.y - viewport.min.y);
  out.x = qx * 2.0 * a - a;
  out.y = qy * -2.0 + 1.0;
}

void Screen::motion_to_view(const SDL_Event& event, Vector2f& inout) const {
  // Reads event.motion without checking the type, so only SDL_MOUSEMOTION events give meaningful
  // results.
  const float dx = static_cast<float>(event.motion.xrel);
  const float dy = static_cast<float>(event.motion.yrel);
  inout.x += dx / (viewport.max.x - viewport.min.x) * 2.0f * aspect();
  // Subtracted because pixel y grows downward: yrel 30 on a 600-pixel viewport moves the point by
  // -0.1.
  inout.y -= dy / (viewport.max.y - viewport.min.y) * 2.0f;
}

void Screen::motion_to_view(const SDL_Event& event, Vector2d& inout) const {
  const double qx = static_cast<float>(event.motion.xrel) / (viewport.max.x - viewport.min.x);
  const double qy = static_cast<float>(event.motion.yrel) / (viewport.max.y - viewport.min.y);
  inout.x += qx * 2.0 * static_cast<double>(aspect());
  inout.y -= qy * 2.0;
}

}  // namespace Basis
