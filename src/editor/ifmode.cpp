#include "editor/ifmode.h"

#include "core/assert.h"

bool IFMode::handle_event(IFModeController*, const SDL_Event&) { return false; }
void IFMode::update(IFModeController*, double) {}
void IFMode::draw_world(IFModeController*, unsigned) {}
void IFMode::draw_screen(IFModeController*, unsigned) {}
void IFMode::returned_from(IFModeController*, IFMode*) {}

IFModeController::~IFModeController() { clear(); }

void IFModeController::push_mode(IFMode* m) { stack.push_back(m); }

void IFModeController::pop_mode(IFMode* m) {
  ASSERT(!stack.empty());
  ASSERT(stack.back() == m);
  stack.pop_back();
  if (!stack.empty()) stack.back()->returned_from(this, m);
  delete m;
}

// The walks go by index and re-check the size: a mode may pop itself (or
// push another) inside its handler, and the handling mode then reports the
// event used, which ends the walk.
bool IFModeController::handle_event(const SDL_Event& e) {
  for (size_t i = stack.size(); i-- > 0;) {
    if (i >= stack.size()) continue;
    if (stack[i]->handle_event(this, e)) return true;
  }
  return false;
}

void IFModeController::update(double dt) {
  for (size_t i = stack.size(); i-- > 0;) {
    if (i >= stack.size()) continue;
    stack[i]->update(this, dt);
  }
}

void IFModeController::draw_world() {
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->draw_world(this, unsigned(stack.size() - 1 - i));
}

void IFModeController::draw_screen() {
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->draw_screen(this, unsigned(stack.size() - 1 - i));
}

void IFModeController::clear() {
  while (!stack.empty()) {
    IFMode* m = stack.back();
    stack.pop_back();
    delete m;
  }
}
