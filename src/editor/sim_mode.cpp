/*
 * Runs the edited level's physics live inside the editor. The constructor builds a Sim over the
 * owned zone and takes a first draw state. update turns wall-clock time into fixed 0.01 s steps,
 * each of which pulls any grabbed body toward the mouse before ticking. item_at hit-tests the
 * latest draw state, so grabs follow what is on screen. Drawing is handed to the mode services,
 * and the sim must be destroyed before the zone it reads.
 */
#include "editor/sim_mode.h"

#include <cmath>

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"
#include "editor/edit.h"
#include "editor/mode_services.h"
#include "world/zone.h"

namespace {

// Counter-clockwise rotation of v by a radians.
Vector2f rotate(const Vector2f& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Vector2f(c * v.x - s * v.y, s * v.x + c * v.y);
}

}  // namespace

IFMSim::IFMSim(Edit* edit, std::unique_ptr<Zone> z) : edit(edit), zone(std::move(z)) {
  ASSERT(edit);
  ASSERT(zone);
  // The draw state is read at once, so item_at and drawing have poses before the first tick.
  sim = std::make_unique<Sim>(Start{zone.get(), 0xFFFFFFFF, WorldState(edit->gravity, edit->mirrored)});
  sim->get_draw_state(state);
}

// The simulation goes before the zone it reads.
IFMSim::~IFMSim() {
  sim.reset();
  zone.reset();
}

int32_t IFMSim::item_at(const Vector2d& p, Vector2f& offset) const {
  // The zone's items and the draw state are matched by index, so the two lists must be the same
  // length.
  ASSERT(zone->dynamics.size() == state.dynamics.size());
  for (size_t i = 0; i < zone->dynamics.size(); ++i) {
    const DynamicItem& item = zone->dynamics[i];
    const Vector3f& pose = state.dynamics[i].pos;
    // Takes the point into the body's frame: subtract the pose position, then rotate by minus the
    // pose angle. `o` is relative to the body origin and is what a grab stores.
    const Vector2f o = rotate(Vector2f(float(p.x) - pose.x, float(p.y) - pose.y), -pose.c[2]);
    // Adding the centre of mass gives the point in the coordinates the shape's corners use.
    const Vector2d q = Vector2d(o.x, o.y) + item.com;
    for (const StaticGeom& part : item.shape) {
      // A point counts as inside a part when it lies left of, or on, every edge from the previous
      // corner to the current one. The first containing part of the first such item wins.
      bool inside = true;
      for (size_t k = 0; k < part.corners.size() && inside; ++k) {
        const Vector2d& a = part.corners[k == 0 ? part.corners.size() - 1 : k - 1];
        const Vector2d& b = part.corners[k];
        inside = cross(b - a, q - a) >= 0;
      }
      if (inside) {
        offset = o;
        return int32_t(i);
      }
    }
  }
  return -1;
}

bool IFMSim::handle_event(IFModeController* con, const SDL_Event& e) {
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    // Every left press clears the old grab first, so a press on empty space releases whatever was
    // held.
    grabbed = -1;
    Vector2f offset;
    int32_t hit = item_at(con->mouse_world, offset);
    if (hit >= 0) {
      grabbed = hit;
      grab_offset = offset;
    }
    // Returns false so that other modes still see the click.
    return false;
  }
  if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
    grabbed = -1;
    return false;
  }
  if (e.type != SDL_KEYDOWN) return false;
  switch (e.key.keysym.sym) {
    case SDLK_ESCAPE:
      con->pop_mode(this);
      return true;
    case SDLK_RETURN:
      paused = !paused;
      // Toggling pause drops any pending single step.
      step_once = false;
      return true;
    case SDLK_SPACE:
      step_once = true;
      return true;
    case SDLK_q:
      if (debug_edge > 0) --debug_edge;
      return true;
    case SDLK_a:
      ++debug_edge;
      return true;
    case SDLK_w:
      if (debug_poly > 0) --debug_poly;
      return true;
    case SDLK_s:
      ++debug_poly;
      return true;
    default:
      return false;
  }
}

void IFMSim::step(const Vector2d& mouse_world) {
  // The bounds check guards against an index from a draw state that is longer than the sim's body
  // list.
  if (grabbed >= 0 && size_t(grabbed) < sim->dynamics.size()) {
    phBody* body = sim->dynamics[grabbed];
    if (body->GetType() == ph_dynamicBody) {
      // The grab point in world space comes from the body's current transform. The pull is 40
      // times its distance to the mouse; e.g. 0.5 units away gives a force of 20.
      const phVec2 p = phMul(body->GetTransform(), phVec2(grab_offset.x, grab_offset.y));
      const phVec2 f = 40.0f * (phVec2(float(mouse_world.x), float(mouse_world.y)) - p);
      body->ApplyForce(f, p, true);
    }
  }
  sim->tick(Control::from_packed(4));
  sim->get_draw_state(state);
}

void IFMSim::update(IFModeController* con, double dt) {
  if (paused) {
    // Time is not banked while paused, so unpausing does not burst through the missed steps.
    accumulator = 0.0f;
    if (step_once) {
      step(con->mouse_world);
      step_once = false;
    }
    return;
  }
  accumulator = float(double(accumulator) + dt);
  // Steps while any time is owed, so the sim runs up to one step ahead. E.g. from 0 with dt 0.025
  // it takes three steps and leaves -0.005.
  while (accumulator > 0.0f) {
    accumulator = float(double(accumulator) - 0.01);
    step(con->mouse_world);
  }
}

void IFMSim::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

void IFMSim::draw_screen(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_screen(*this, con, modes_above);
}
