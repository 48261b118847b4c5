#pragma once
// Modes that show things rather than edit geometry: the claim browser over
// the edited level (the camera follows the selected claim and comes back
// on leaving), a polygon's convex decomposition, the outlines a stroke
// makes as planar-map edges, and the gem rendering test panel.
#include <memory>
#include <utility>
#include <vector>

#include "core/vector.h"
#include "editor/ifmode.h"
#include "geometry/convex_decomp.h"

class Edit;
class ClaimsView;

class IFMClaims : public IFMode {
 public:
  std::unique_ptr<ClaimsView> claims_view;
  Edit* edit;
  Vector3d saved_camera;  // camera x, y and zoom when the mode opened

  explicit IFMClaims(Edit* edit);
  // Puts the camera back, then the browser writes the claims into the level.
  ~IFMClaims() override;
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;
};

class IFMDecomp : public IFMode {
 public:
  ConvexDecomp cd;
  IFMDecomp(const std::vector<Vector2d>& poly, unsigned limit);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
};

class IFMPlanarMap : public IFMode {
 public:
  std::vector<Vector2d> verts;
  std::vector<std::pair<unsigned, unsigned>> edges;
  explicit IFMPlanarMap(const std::vector<std::vector<Vector2d>>& paths);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
};

class IFMGemTest : public IFMode {
 public:
  unsigned ticks = 0;
  float time = 0.0f;  // not yet turned into ticks
  bool paused = false;
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
};
