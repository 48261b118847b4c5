/*
 * Runs the layer editor through three states that are derived from fields, not stored. LAYER holds
 * while no parameter index is valid, PARAM once one is, and VALUE while cursor lies within the
 * value text. Key-down events reach a handler for the current state only when this mode is on top.
 * During value editing, each update writes the typed text into a copy of the list taken when
 * editing began, gives that list to the layer, recomputes the layer against a newly made zone and
 * reads back what the layer kept. The colour chooser is pushed over this mode with the value; when
 * it returns, returned_from applies the value once more and ends editing.
 */
#include "editor/material_mode.h"

#include <cctype>
#include <iostream>
#include <utility>

#include "core/assert.h"
#include "editor/color_chooser.h"
#include "editor/edit.h"
#include "editor/mode_services.h"
#include "styles/default_styles.h"

IFMMaterial::IFMMaterial(Edit* edit) : edit(edit) { ASSERT(edit); }

bool IFMMaterial::layer_valid() const { return current_layer < edit->layers.size(); }

IFMMaterial::Mode IFMMaterial::get_mode() const {
  // current_param −1 cast to unsigned exceeds any size, so −1 always means LAYER.
  if (!layer_valid() || unsigned(current_param) >= edit->layers[current_layer].params.size()) return Mode::LAYER;
  // cursor ~0u exceeds any length, so it means PARAM when no value is being edited.
  return cursor <= value.size() ? Mode::VALUE : Mode::PARAM;
}

void IFMMaterial::update(IFModeController*, double) {
  if (get_mode() == Mode::VALUE) {
    ASSERT(unsigned(current_param) < old_params.size());
    // Each frame starts again from the snapshot taken when editing began, changing only the edited
    // entry.
    ParamList list = old_params;
    list[current_param].second = value;
    E_StyleLayer& layer = edit->layers[current_layer];
    layer.params = list;
    std::unique_ptr<Zone> zone = edit->make_zone(false);
    layer.update(zone.get());
    // params becomes whatever list the layer reports after recomputing; panel_rows compares the
    // rows against it.
    params = layer.params;
  } else if (layer_valid()) {
    params = edit->layers[current_layer].params;
  }
}

void IFMMaterial::returned_from(IFModeController* con, IFMode*) {
  if (get_mode() != Mode::VALUE) return;
  update(con, 0.0);
  end_value();
}

void IFMMaterial::end_value() {
  old_params.clear();
  value.clear();
  // Setting every bit drops get_mode back to PARAM.
  cursor = ~0u;
  ASSERT(get_mode() == Mode::PARAM);
}

bool IFMMaterial::handle_event(IFModeController* con, const SDL_Event& e) {
  ASSERT(con && !con->stack.empty());
  // Other events, or any event while a mode sits above this one, pass down to the modes below.
  if (!con->is_top(this) || e.type != SDL_KEYDOWN) return false;
  const SDL_Keycode k = e.key.keysym.sym;
  switch (get_mode()) {
    case Mode::LAYER:
      return layer_key(con, k);
    case Mode::PARAM:
      return param_key(con, k);
    case Mode::VALUE:
      return value_key(k);
  }
  return false;
}

bool IFMMaterial::layer_key(IFModeController* con, SDL_Keycode k) {
  auto& layers = edit->layers;
  switch (k) {
    case SDLK_UP:
    case SDLK_DOWN: {
      // The unsigned arithmetic wraps: Up from layer 0 gives ~0u, which fails the size check, so
      // the selection stays where it is.
      const unsigned next = k == SDLK_UP ? current_layer - 1 : current_layer + 1;
      if (next < layers.size()) current_layer = next;
      params.clear();
      current_param = -1;
      return true;
    }
    case SDLK_d:
      // The default set is made only for an empty list; Shift uses the plain file name, otherwise
      // the name gets a "u-" prefix.
      if (layers.empty()) {
        const bool shift = SDL_GetModState() & KMOD_SHIFT;
        make_default_style(shift ? edit->filename : "u-" + edit->filename, layers);
      }
      return true;
    case SDLK_PAGEUP:
      if (layer_valid() && current_layer > 0) {
        std::swap(layers[current_layer], layers[current_layer - 1]);
        --current_layer;
      }
      return true;
    case SDLK_PAGEDOWN:
      if (current_layer + 1 < layers.size()) {
        std::swap(layers[current_layer], layers[current_layer + 1]);
        ++current_layer;
      }
      return true;
    case SDLK_SPACE:
      // Cycles through 0 to 3, so it covers both bits of view_flags.
      view_flags = (view_flags + 1) % 4;
      return true;
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      layers.emplace_back();
      current_layer = unsigned(layers.size() - 1);
      return true;
    case SDLK_BACKSPACE:
      if (layer_valid()) {
        layers.erase(layers.begin() + current_layer);
        params.clear();
        current_param = -1;
        // Removing the last layer moves the selection up one; an emptied list leaves ~0u, which
        // layer_valid rejects.
        if (current_layer >= layers.size()) current_layer = unsigned(layers.size()) - 1;
      }
      return true;
    case SDLK_RETURN:
      // With no valid layer, or a layer with no parameters, get_mode stays LAYER.
      current_param = 0;
      return true;
    case SDLK_ESCAPE:
      con->pop_mode(this);
      return true;
    default:
      return false;
  }
}

bool IFMMaterial::param_key(IFModeController* con, SDL_Keycode k) {
  ASSERT(unsigned(current_param) < params.size());
  // Down stops at the last entry of the layer's own list.
  const size_t own = edit->layers[current_layer].params.size();
  switch (k) {
    case SDLK_UP:
      if (current_param > 0) --current_param;
      return true;
    case SDLK_DOWN:
      if (size_t(current_param + 1) < own) ++current_param;
      return true;
    case SDLK_RETURN:
    case SDLK_c:
      value = params[current_param].second;
      // Return puts the cursor at the end for typing; c puts it at 0 and opens the colour chooser.
      cursor = k == SDLK_c ? 0 : unsigned(value.size());
      old_params = params;
      ASSERT(get_mode() == Mode::VALUE);
      if (k == SDLK_c) con->push_mode(new IFMColor(value));
      return true;
    case SDLK_p:
      print_params(params, std::cout);
      return true;
    case SDLK_ESCAPE:
      current_param = -1;
      params.clear();
      ASSERT(get_mode() == Mode::LAYER);
      return true;
    default:
      return false;
  }
}

bool IFMMaterial::value_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_LEFT:
      if (cursor > 0) --cursor;
      return true;
    case SDLK_RIGHT:
      if (cursor < value.size()) ++cursor;
      return true;
    case SDLK_HOME:
      cursor = 0;
      return true;
    case SDLK_END:
      cursor = unsigned(value.size());
      return true;
    case SDLK_BACKSPACE:
      if (cursor > 0) value.erase(--cursor, 1);
      return true;
    case SDLK_DELETE:
      if (cursor < value.size()) value.erase(cursor, 1);
      return true;
    case SDLK_RETURN:
    case SDLK_ESCAPE:
      // The layer has taken every typed change already; Escape ends the
      // editing like Return.
      end_value();
      return true;
    default:
      // Only printable characters in 0–255 are inserted at the cursor; any other key falls through
      // to the modes below.
      if (k >= 0 && k <= 255 && std::isprint(int(k))) {
        value.insert(value.begin() + cursor, char(k));
        ++cursor;
        return true;
      }
      return false;
  }
}

void IFMMaterial::print_params(const ParamList& params, std::ostream& out) {
  auto escaped = [](const std::string& s) {
    std::string r;
    for (char c : s) {
      // Each backslash or '#' gets a backslash before it: a#b prints as a\#b.
      if (c == '\\' || c == '#') r += '\\';
      r += c;
    }
    return r;
  };
  for (const auto& [name, val] : params) out << "P(\"" << escaped(name) << "\", \"" << escaped(val) << "\");\n";
  out.flush();
}

void IFMMaterial::panel_rows(ParamList& rows, std::vector<std::string>& marks) const {
  rows = params;
  if (get_mode() == Mode::VALUE) {
    // In VALUE the rows are the snapshot with the typed text in place of the edited entry.
    rows = old_params;
    if (unsigned(current_param) < rows.size()) rows[current_param].second = value;
  }
  marks.clear();
  // Marks each params entry once matched, so repeated names pair in order: the second row named
  // "x" meets the second "x".
  std::vector<bool> used(params.size(), false);
  for (const auto& row : rows) {
    std::string mark = "(-)";
    for (size_t i = 0; i < params.size(); ++i) {
      if (used[i] || params[i].first != row.first) continue;
      used[i] = true;
      // A row "1" whose match holds "2" gets the mark "(2)"; a row with no match keeps "(-)".
      mark = params[i].second == row.second ? "" : "(" + params[i].second + ")";
      break;
    }
    marks.push_back(mark);
  }
}

void IFMMaterial::draw_world(IFModeController* con, unsigned modes_above) {
  // Draws nothing when no mode services are installed.
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

void IFMMaterial::draw_screen(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}
