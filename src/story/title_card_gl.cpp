/*
 * Typesets the text once, in the constructor, into a sprite spanning the view. Each frame then
 * clears to the card's colour and draws that sprite. read_message_text fetches a file's text for
 * such a card.
 */
#include "story/title_card.h"

#include <GL/gl.h>

#include <sstream>

#include "core/regular_file.h"
#include "sprites/typeset.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

TitleCard::TitleCard(const std::string& text, bool dark) : dark(dark) {
  const double a = Graphics::screen_aspect();
  TypesetParams p;
  p.height = 0.1;
  // The box spans the whole view, x from -a to a, matching the 1/a horizontal scale in draw.
  p.box = Box2d(Vector2d(-a, -1.0), Vector2d(a, 1.0));
  p.justify = JustifyCenter | AlignMiddle;
  p.wrap = true;
  if (dark) {
    p.dark_color = Vector4f(0, 0, 0, 0);
    p.light_color = Vector4f(1, 1, 1, 1);
  } else {
    p.dark_color = Vector4f(1, 1, 1, 0);
    p.light_color = Vector4f(0, 0, 0, 1);
  }
  p.bake_scale = 1.0;
  sprite = typeset_sprite(text, p);
}

void TitleCard::update(float) {}

void TitleCard::handle_event(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN) return;
  if (event.key.keysym.sym == SDLK_F9 || event.key.keysym.sym == SDLK_F10) return;
  Basis::quit(this);
}

void TitleCard::draw() {
  Framebuffer::output().bind();
  if (dark) glClearColor(0, 0, 0, 0);
  else glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  const double a = Graphics::screen_aspect();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / a, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0, 0, 0, 1);
  if (sprite.ref) sprite.ref->draw();
  Framebuffer::output().resolve_screen();
}

std::string read_message_text(const std::string& file_name, const std::function<bool()>& stop) {
  std::string bytes;
  // Anything but a full read gives an empty text, including a stopped wait or an oversized file.
  if (read_named_file(file_name, stop, &bytes, kMessageMaxBytes) != NamedRead::Read) return "";
  std::istringstream in(bytes);
  std::string text, line;
  while (std::getline(in, line)) text += line + "\n";
  return text;
}
