#include <GL/gl.h>

#include "core/assert.h"
#include "play/overlay.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "util/Graphics/Graphics.h"

SpriteRef (*PromptOverlay::typeset)(const std::string&, const TypesetParams&) = typeset_sprite;

Overlay* (*PlayHooks::cutscene_overlay)(CutScene*) = nullptr;
std::function<std::unique_ptr<Basis::Screen>()> PlayHooks::make_tutorial;
std::function<std::unique_ptr<Overlay>()> PlayHooks::make_config_overlay;
SpriteRef (*PlayHooks::game_sprite)(const std::string&) = nullptr;

SpriteRef play_sprite(const std::string& name) {
  if (PlayHooks::game_sprite) {
    SpriteRef s = PlayHooks::game_sprite(name);
    if (s.ref) return s;
  }
  auto& m = loaded_sprites();
  auto f = m.find(name);
  return f == m.end() ? SpriteRef() : f->second;
}

namespace {

// Forwards to the player's overlay and keeps the shared player alive.
class HeldCutScene : public Overlay {
 public:
  HeldCutScene(std::shared_ptr<CutScene> s, Overlay* o) : scene(std::move(s)), overlay(o) {}
  void handle_event(const SDL_Event& e, bool& done) override { overlay->handle_event(e, done); }
  void update(float t, bool& done) override { overlay->update(t, done); }
  void draw() override { overlay->draw(); }

 private:
  std::shared_ptr<CutScene> scene;
  Overlay* overlay;
};

}  // namespace

std::unique_ptr<Overlay> cutscene_overlay(const std::shared_ptr<CutScene>& scene) {
  if (!scene || !PlayHooks::cutscene_overlay) return nullptr;
  Overlay* o = PlayHooks::cutscene_overlay(scene.get());
  if (!o) return nullptr;
  return std::make_unique<HeldCutScene>(scene, o);
}

PromptOverlay::PromptOverlay(std::string text, InputFunc func) : input_func(std::move(func)) {
  ASSERT(input_func && "input_func");
  const double aspect = Graphics::screen_aspect();
  TypesetParams params;
  params.height = 0.07;
  // A line as wide as the window would touch its edges and lose the ground
  // drawn around the letters, so lines wrap a little inside it.
  const double margin = 0.06;
  params.box = Box2d(Vector2d(-aspect + margin, -1.0), Vector2d(aspect - margin, 1.0));
  params.justify = JustifyCenter | AlignMiddle;
  // A soft dark outline: the band alone leaves white letters pale over a
  // light picture.
  params.outline_alpha = 2.0f;
  text_sprite = typeset(text, params);
}

PromptOverlay::~PromptOverlay() = default;

void PromptOverlay::handle_event(const SDL_Event& event, bool& done) {
  done = false;
  input_func(event, done);
}

void PromptOverlay::update(float, bool& done) { done = false; }

void PromptOverlay::draw() {
  // A dark band, darkest across the middle, reaching past every edge of the
  // view so that none of its own edges shows.
  const float aspect = float(Graphics::screen_x) / float(Graphics::screen_y);
  const float x0 = -(aspect + 0.1f), x1 = aspect + 0.1f;
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUAD_STRIP);
  glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
  glVertex2f(x0, -1.1f);
  glVertex2f(x1, -1.1f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  glVertex2f(x0, 0.0f);
  glVertex2f(x1, 0.0f);
  glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
  glVertex2f(x0, 1.1f);
  glVertex2f(x1, 1.1f);
  glEnd();
  // A darker plate fitted around the text, so that busy art behind the band
  // does not show between the letters.
  draw_ground_behind(text_sprite.ref, 0.04f, 0.04f, 0.05f, 0.06f, 0.8f);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (text_sprite.ref) text_sprite.ref->draw();
}
