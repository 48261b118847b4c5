/*
 * Draws a white veil over another screen. Update steps the under-screen every frame, then, once
 * started, moves alpha by dt per second and quits the fade when alpha leaves [0, 1]. Draw lets the
 * under-screen render first and blends the veil over it.
 */
#include "story/fade.h"

#include <GL/gl.h>

#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"

Fade::Fade(int direction, Basis::Screen* under, bool wait)
    : direction(direction), alpha(direction == 0 ? 1.0 : 0.0), started(!wait), under(under) {}

void Fade::update(float dt) {
  if (under) under->update(dt);
  if (!started) return;
  if (direction == 0) {
    alpha -= dt;
    if (alpha <= 0.0) Basis::quit(this);
  } else {
    alpha += dt;
    if (alpha >= 1.0) Basis::quit(this);
  }
}

void Fade::handle_event(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_SPACE) started = true;
}

void Fade::draw() {
  Framebuffer::output().bind();
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (under) under->draw();  // draws into the output target and resolves it itself
  else Framebuffer::output().resolve_screen();
  // Identity matrices put the quad in clip space, where ±1.1 overshoots every edge of the view.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, float(alpha));
  glBegin(GL_QUADS);
  glVertex2f(-1.1f, -1.1f);
  glVertex2f(1.1f, -1.1f);
  glVertex2f(1.1f, 1.1f);
  glVertex2f(-1.1f, 1.1f);
  glEnd();
}
