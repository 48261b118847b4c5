// The editor screen: runs the edit view, draws its world and screen passes,
// and plays a built zone. Each mode's drawing lives beside the mode, in
// its own *_gl.cpp file (see mode_drawing_gl.h).
#include "editor/edit_screen_gl.h"

#include <GL/gl.h>

#include <functional>
#include <iterator>

#include "audio/background_music.h"
#include "core/loader.h"
#include "core/world_state.h"
#include "editor/edit.h"
#include "editor/edit_view.h"
#include "editor/mode_drawing_gl.h"
#include "play/lab.h"
#include "play/play.h"
#include "resources/load_screen.h"
#include "sim/start.h"
#include "util/Basis/Basis.h"
#include "util/Basis/ProgramHooks.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/Unseen.h"
#include "world/zone.h"

using namespace edit_draw;

namespace {

// The gem test panel and the planar-map view draw with shader objects.
struct RequireExtensions {
  RequireExtensions() { GL_ARB_shader_objects_NAMESPACE::require(); }
} require_extensions;

}  // namespace

void GLModeServices::play(Edit& edit, std::unique_ptr<Zone> zone, unsigned portal, bool keep_name) {
  Loadable::allow_phase(4294967294u);
  {
    // Every phase, then the lab's labels that play makes when built, a few
    // a frame.
    LoadScreen load([] { return Loadable::phase_done(4294967294u) && make_lab_labels_in_a_frame(); },
                    nullptr);
    bool quit = false;
    Basis::run(&load, &quit);
    if (quit) return;
  }
  Zone::all_zones = {zone.get()};
  if (!keep_name) zone->userlevelize();
  {
    Play play;
    play.launch(Start{zone.get(), portal, WorldState(edit.gravity, edit.mirrored)});
    Basis::run(&play, nullptr);
    BackgroundMusic::fade_to("");
    Zone::all_zones.clear();
  }
}

ModeServices& gl_mode_services() {
  static GLModeServices s;
  return s;
}

EditScreen::EditScreen(std::unique_ptr<Edit> edit)
    : view(std::move(edit), double(aspect()), Graphics::screen_x, Graphics::screen_y) {
  mode_services() = &gl_mode_services();
  f5_passes_to = this;
  // Text input is on only while a prompt is open. SDL starts with it on, and
  // the key that opens the first prompt (Space, m) would otherwise also
  // arrive as text and be typed into it.
  SDL_StopTextInput();
}

EditScreen::~EditScreen() {
  if (f5_passes_to == this) f5_passes_to = nullptr;
}

void EditScreen::update(float elapsed) { view.update(elapsed); }

bool EditScreen::warm_up_step() {
  const auto bind_out = [] {
    Framebuffer::output().bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  };
  const Vector2f at(0.0f, 0.0f);
  const std::function<void()> gem_pieces[] = {
      [&] { Gem::draw_body(at, 0.0f, nullptr); },
      [&] { Gem::draw_burst(at, 0.0f, 0, 0.0f, 0); },
      [&] {
        Gem::draw_burst_marker(at, 0.0f);
        Gem::draw_gem_marker(at, 0.0f);
      }};
  if (!view.edit->gems.empty() && warm_gem_pieces < std::size(gem_pieces)) {
    const std::function<void()>& piece = gem_pieces[warm_gem_pieces++];
    Graphics::draw_unseen([&] {
      bind_out();
      piece();
    });
    return true;
  }
  if (warm_frames == 2) return false;
  update(0.0f);
  for (E_StyleLayer& layer : view.edit->layers) {
    if (warm_layers.size() >= view.edit->layers.size()) break;
    const StyleLayer* done = layer.computed();
    if (!done || !warm_layers.insert(done).second) continue;
    Graphics::draw_unseen([&] {
      bind_out();
      done->draw(0, 0.0f, layer.transforms);
    });
    return true;
  }
  ++warm_frames;
  Graphics::draw_unseen([&] { draw(); });
  return true;
}

void EditScreen::handle_event(const SDL_Event& event) { view.handle_event(event); }

void EditScreen::draw() {
  const Framebuffer::FB& out = Framebuffer::output();
  out.bind();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Vector2d right, up;
  get_camera(*view.edit, view.aspect, right, up);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / length(right), 1.0 / length(up), 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vector2d r = unit_or_x(right), u = unit_or_x(up);
  // Column-major: rows (r.x, r.y) and (u.x, u.y).
  const GLdouble m[16] = {r.x, u.x, 0, 0, r.y, u.y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMultMatrixd(m);
  glTranslated(-view.edit->camera.x, -view.edit->camera.y, 0.0);
  view.refresh(false);
  view.controller.draw_world();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / view.aspect, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (view.edit->wheel != 0) {
    glColor3f(1, 0, 1);
    line(Vector2d(-view.aspect, 0.995), Vector2d(0.01 - view.aspect, 0.995));
  }
  view.controller.draw_screen();
  out.resolve_screen();
}
