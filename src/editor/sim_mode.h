#pragma once
// Runs the physics of the level being edited, without the vehicle, in real
// time: pause, single steps, and dragging movable bodies with the mouse on a
// spring. Owns the zone it was built from; Escape ends it.
#include <memory>

#include "core/vector.h"
#include "editor/ifmode.h"
#include "sim/sim.h"

class Edit;
struct Zone;

class IFMSim : public IFMode {
 public:
  Edit* edit;                  // not owned
  std::unique_ptr<Zone> zone;  // the zone simulated
  std::unique_ptr<Sim> sim;
  float accumulator = 0.0f;    // simulated time still owed, seconds
  DrawState state;             // after the latest tick
  int32_t grabbed = -1;        // dynamic item dragged, or -1
  Vector2f grab_offset;        // the grab point in the body's own frame
  bool paused = false;
  bool step_once = false;
  uint32_t debug_poly = 0;     // the collider display's polygon fixture
  uint32_t debug_edge = 0;     // and chain edge

  // Runs with the Edit's gravity direction and mirroring, no start portal.
  IFMSim(Edit* edit, std::unique_ptr<Zone> zone);
  ~IFMSim() override;
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;

  // One tick: the spring toward the mouse, then the simulation.
  void step(const Vector2d& mouse_world);
  // The dynamic item under a world point (its drawn pose), or -1; `offset`
  // gets the point in the body's frame.
  int32_t item_at(const Vector2d& p, Vector2f& offset) const;
};
