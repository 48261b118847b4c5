/*
 * Four editor modes that stack over the root: a claims view, a decomposition view, a planar-map
 * view and a gem test. Each one closes on Escape by popping itself off the controller. Drawing
 * goes to mode_services() whenever that is set. IFMClaims saves the editor camera and zoom when it
 * is built and puts them back when it is destroyed. While it runs, it eases the camera toward a
 * target that it passes to the claims view. IFMPlanarMap strokes its paths into outlines and keeps
 * them as vertices and edges, and IFMGemTest counts ticks of 0.01 s.
 */
#include "editor/show_modes.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "core/log.h"
#include "core/world_state.h"
#include "editor/edit.h"
#include "editor/mode_services.h"
#include "geometry/svg.h"
#include "geometry/svg_mesh.h"
#include "world/screens/claims_view.h"

namespace {

// True only for a key-down of Escape.
bool escape(const SDL_Event& e) { return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE; }

}  // namespace

IFMClaims::IFMClaims(Edit* edit) : edit(edit) {
  ASSERT(edit);
  claims_view = std::make_unique<ClaimsView>(edit);
  // Camera x, y and zoom are kept here and restored in the destructor, so the camera moves made
  // while the claims view is open are undone when it closes.
  saved_camera = Vector3d(edit->camera.x, edit->camera.y, edit->zoom);
}

IFMClaims::~IFMClaims() {
  edit->camera = Vector2d(saved_camera.c[0], saved_camera.c[1]);
  edit->zoom = saved_camera.c[2];
  claims_view.reset();
}

bool IFMClaims::handle_event(IFModeController* con, const SDL_Event& e) {
  if (escape(e)) {
    con->pop_mode(this);
    return true;
  }
  // Every other event goes to the claims view, and its result says whether the event was used.
  return claims_view->handle_event(e);
}

void IFMClaims::update(IFModeController*, double dt) {
  Vector3f target(float(edit->camera.x), float(edit->camera.y), float(edit->zoom));
  // After the claims view's update, the camera eases toward whatever target holds; target starts
  // at the current camera and zoom.
  claims_view->update(dt, WorldState(edit->gravity, edit->mirrored), target);
  // The remaining gap halves every 0.15 s at any frame rate. For example, dt = 0.15 gives k = 0.5,
  // and dt = 0.3 gives k = 0.75.
  const double k = 1.0 - std::pow(0.5, dt / 0.15);
  edit->camera.x += (double(target.c[0]) - edit->camera.x) * k;
  edit->camera.y += (double(target.c[1]) - edit->camera.y) * k;
  edit->zoom += (double(target.c[2]) - edit->zoom) * k;
}

void IFMClaims::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

void IFMClaims::draw_screen(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}

IFMDecomp::IFMDecomp(const std::vector<Vector2d>& poly, unsigned limit) : cd(poly, limit, 0x12345678) {
  log_info() << "Have " << cd.chunks.size() << " chunks." << std::endl;
}

bool IFMDecomp::handle_event(IFModeController* con, const SDL_Event& e) {
  if (!escape(e)) return false;
  con->pop_mode(this);
  return true;
}

void IFMDecomp::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

IFMPlanarMap::IFMPlanarMap(const std::vector<std::vector<Vector2d>>& paths) {
  std::vector<SVG::Polyline> reversed = paths;
  // The paths are copied, and each copy is reversed before stroking.
  for (auto& p : reversed) std::reverse(p.begin(), p.end());
  std::vector<SVG::Polyline> outlines;
  SVG::stroke_paths(SVG::JoinMiter, SVG::CapSquare, reversed, outlines, 1.0, 4.0);
  for (const SVG::Polyline& outline : outlines) {
    const unsigned first = unsigned(verts.size());
    for (size_t i = 0; i < outline.size(); ++i) {
      verts.push_back(outline[i]);
      // Each outline becomes a chain of edges between consecutive vertices, with no edge closing
      // last to first. The first offset lets all outlines share one vertex list.
      if (i > 0) edges.emplace_back(first + unsigned(i), first + unsigned(i) - 1);
    }
  }
}

bool IFMPlanarMap::handle_event(IFModeController* con, const SDL_Event& e) {
  ASSERT(con && !con->stack.empty());
  // Escape is taken only while this mode is on top.
  if (!con->is_top(this) || !escape(e)) return false;
  con->pop_mode(this);
  return true;
}

void IFMPlanarMap::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

bool IFMGemTest::handle_event(IFModeController* con, const SDL_Event& e) {
  if (!con->is_top(this) || e.type != SDL_KEYDOWN) return false;
  if (e.key.keysym.sym == SDLK_ESCAPE) {
    con->pop_mode(this);
    return true;
  }
  if (e.key.keysym.sym == SDLK_SPACE) {
    paused = !paused;
    return true;
  }
  return false;
}

void IFMGemTest::update(IFModeController*, double dt) {
  // Time stops growing while paused, but whatever is already owed is still counted below.
  if (!paused) time = float(double(time) + dt);
  // Each 0.01 taken off counts one tick, so time ends at zero or below. For example, 0.025 gives 3
  // ticks and leaves -0.005, which the next frames must fill first.
  while (time > 0.0f) {
    time -= 0.01f;
    ++ticks;
  }
}

void IFMGemTest::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}
