/*
 * Keeps the legend's rows, flips its hidden flag on the toggle key and works out where each
 * visible row and its two text columns go; the GL half draws from that layout. Rows are rebuilt by
 * reset followed by add calls, and multi-key rows join key names with slashes.
 */
#include "sprites/key_legend.h"

#include <algorithm>

#include "Scene/font_load.h"
#include "Scene/text_draw.h"
#include "core/assert.h"
#include "core/config.h"

KeyLegend::KeyLegend() { reset(); }

bool KeyLegend::handle_event(const SDL_Event& e) {
  // Only a key-down of the toggle key counts, so its release flips nothing.
  if (e.type != SDL_KEYDOWN || e.key.keysym.scancode != SDL_Scancode(key_keys)) return false;
  hidden = !hidden;
  return true;
}

void KeyLegend::reset() {
  rows.clear();
  // The toggle row's text follows hidden as it is at reset time, so a flip shows only after the
  // next reset.
  add_key(key_keys, hidden ? "Show Keys" : "Hide Keys", true);
}

void KeyLegend::add_row(const std::string& key_text, const std::string& description,
                        bool always_shown) {
  rows.push_back(Row{key_text, description, always_shown});
}

void KeyLegend::add_key(SDL_Scancode k, const std::string& description, bool always_shown) {
  add_row(scancode_name(k), description, always_shown);
}

void KeyLegend::add_keys(SDL_Scancode k1, SDL_Scancode k2, const std::string& description,
                         bool always_shown) {
  add_row(scancode_name(k1) + "/" + scancode_name(k2), description, always_shown);
}

void KeyLegend::add_keys(SDL_Scancode k1, SDL_Scancode k2, SDL_Scancode k3,
                         const std::string& description, bool always_shown) {
  add_row(scancode_name(k1) + "/" + scancode_name(k2) + "/" + scancode_name(k3), description,
          always_shown);
}

void KeyLegend::add_keys(SDL_Scancode k1, SDL_Scancode k2, SDL_Scancode k3, SDL_Scancode k4,
                         const std::string& description, bool always_shown) {
  add_row(scancode_name(k1) + "/" + scancode_name(k2) + "/" + scancode_name(k3) + "/" +
              scancode_name(k4),
          description, always_shown);
}

KeyLegend::Layout KeyLegend::layout(float aspect) const {
  Scene::Font* font = blank_check_font();
  ASSERT(font);
  Layout out;
  out.key_x = 0.01f - aspect;
  float right = out.key_x;
  float y = -0.975f;
  // Walking backwards puts the last added row at the bottom, y = -0.975, and each earlier visible
  // one 0.06 higher; hidden rows take no slot.
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
    if (hidden && !r->always_shown) continue;
    out.lines.push_back(Line{&*r, y});
    Vector2f size(0.0f, 0.0f);
    get_mesh(font, r->key_text, &size);
    // The key column is as wide as the widest key text, measured in font units scaled by
    // TextHeight; descriptions start 0.05 past it.
    right = std::max(right, out.key_x + size.c[0] * TextHeight);
    y += 0.06f;
  }
  out.desc_x = right + 0.05f;
  return out;
}

KeyLegend& key_legend() {
  static KeyLegend legend;
  return legend;
}
