/*
 * Runs the one-line prompt and the field editor as modes on the controller's stack. A prompt edits
 * its target string directly as keys arrive and keeps the first text, so that Escape or a failed
 * choice can restore it. It then pops itself, and the opener reads cancelled in its returned_from.
 * The field editor takes a list of fields from its Extractable and opens a prompt on one value at
 * a time. On each update it offers a changed list back to the object and records what the object
 * accepted as good. Drawing goes to the installed ModeServices, if there is one.
 */
#include "editor/prompt.h"

#include <cmath>

#include "core/log.h"
#include "editor/e_poly.h"
#include "editor/mode_services.h"

std::vector<std::string> ListOptionProvider::get_options(const std::string& prefix) {
  std::vector<std::string> out;
  // An empty prefix matches every entry. A shorter entry fails the compare, because its substring
  // is shorter than the prefix.
  for (const std::string& s : list) {
    if (s.compare(0, prefix.size(), prefix) == 0 && s.size() >= prefix.size()) out.push_back(s);
  }
  return out;
}

IFMPrompt::IFMPrompt(std::string title, std::string* target, OptionProvider* option_provider,
                     bool must_choose_option, bool warn)
    : title(std::move(title)),
      target(target),
      option_provider(option_provider),
      must_choose_option(must_choose_option),
      warn(warn) {
  // A prompt needs a string to edit.
  ASSERT(target && "ed");
  saved_text = *target;
  // Return asks the provider for options whenever a choice is required.
  ASSERT(!must_choose_option || option_provider);
  // SDL text input stays on for the prompt's lifetime; the destructor turns it off.
  SDL_StartTextInput();
}

IFMPrompt::~IFMPrompt() { SDL_StopTextInput(); }

void IFMPrompt::accept(IFModeController* con) {
  cancelled = false;
  con->pop_mode(this);
}

void IFMPrompt::cancel(IFModeController* con) {
  cancelled = true;
  *target = saved_text;
  con->pop_mode(this);
}

bool IFMPrompt::handle_event(IFModeController* con, const SDL_Event& e) {
  std::string& text = *target;
  // The target can change from outside the prompt, so the cursor is pulled back inside the text.
  if (cursor > text.size()) cursor = uint32_t(text.size());
  if (e.type == SDL_TEXTINPUT) {
    // Input arrives as UTF-8 and is inserted byte by byte. The cursor counts bytes, so Left, Right
    // and Backspace move by one byte.
    for (const char* p = e.text.text; *p; ++p) text.insert(text.begin() + cursor++, *p);
    return true;
  }
  if (e.type != SDL_KEYDOWN) return false;
  switch (e.key.keysym.sym) {
    case SDLK_LEFT:
      if (cursor > 0) --cursor;
      break;
    case SDLK_RIGHT:
      if (cursor < text.size()) ++cursor;
      break;
    case SDLK_HOME:
      cursor = 0;
      break;
    case SDLK_END:
      cursor = uint32_t(text.size());
      break;
    case SDLK_BACKSPACE:
      if (cursor > 0) text.erase(--cursor, 1);
      break;
    case SDLK_DELETE:
      if (cursor < text.size()) text.erase(cursor, 1);
      break;
    case SDLK_TAB:
      if (option_provider) {
        std::vector<std::string> opts = option_provider->get_options(text);
        if (!opts.empty()) {
          // Tab takes the first option in the provider's order, not the longest common prefix.
          text = opts[0];
          cursor = uint32_t(text.size());
        }
      }
      break;
    case SDLK_ESCAPE:
      cancel(con);
      break;
    case SDLK_RETURN: {
      if (!must_choose_option) {
        accept(con);
        break;
      }
      // With a required choice, an exact match is accepted and a single option is completed and
      // accepted. Anything else cancels and restores the saved text. For example, "alp" against
      // "alpha" and "alps" cancels.
      std::vector<std::string> opts = option_provider->get_options(text);
      bool exact = false;
      for (const std::string& o : opts) exact = exact || o == text;
      if (exact) {
        accept(con);
      } else if (opts.size() == 1) {
        text = opts[0];
        cursor = uint32_t(text.size());
        accept(con);
      } else {
        cancel(con);
      }
      break;
    }
    default:
      break;
  }
  // Every key press is consumed, so while the prompt is open no key reaches the modes below it.
  return true;
}

void IFMPrompt::update(IFModeController*, double dt) {
  // The blink phase goes round once every 0.75 seconds.
  double v = blink + dt / 0.75;
  blink = v - std::floor(v);
}

void IFMPrompt::draw_screen(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}

ExtractablePoly::ExtractablePoly(E_Poly* poly) : poly(poly) { ASSERT(poly); }
bool ExtractablePoly::input(const ParamList& in) { return poly->load(in); }
void ExtractablePoly::extract(ParamList& out) { poly->save(out); }

IFMData::IFMData(Extractable* target) : target(target) {
  // The fields are read back at once, to check that the object accepts its own text. good and
  // applied start as that list, so the first update offers nothing.
  target->extract(fields);
  if (!target->input(fields)) log_error() << "Node can't read its current data!" << std::endl;
  good = applied = fields;
}

// Deletes the Extractable wrapper it was given.
IFMData::~IFMData() { delete target; }

bool IFMData::handle_event(IFModeController* con, const SDL_Event& e) {
  // Only the top mode takes keys, so an open value prompt gets them first.
  if (!con->is_top(this) || e.type != SDL_KEYDOWN) return false;
  switch (e.key.keysym.sym) {
    case SDLK_RETURN:
      if (current_field < fields.size()) {
        auto& f = fields[current_field];
        // The prompt edits the field's value in place, so the next update sees the change.
        con->push_mode(new IFMPrompt("(" + f.first + ")", &f.second, nullptr, false, false));
      }
      return true;
    case SDLK_ESCAPE:
      con->pop_mode(this);
      return true;
    case SDLK_DOWN:
      if (current_field + 1 < fields.size()) ++current_field;
      return true;
    case SDLK_UP:
      if (current_field > 0) --current_field;
      return true;
    default:
      return false;
  }
}

void IFMData::update(IFModeController* con, double) {
  // A record with no fields closes the editor at once.
  if (fields.empty() && con->is_top(this)) {
    con->pop_mode(this);
    return;
  }
  // A changed list is offered once. good moves only when the object accepts it, and the drawing
  // marks the lines that differ from good.
  if (fields != applied) {
    applied = fields;
    if (target->input(fields)) good = fields;
  }
}

void IFMData::draw_screen(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}
