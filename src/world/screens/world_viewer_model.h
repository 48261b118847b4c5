#pragma once
// The world viewer's model: the list of world files, a loaded world laid
// out as a map (each zone placed, turned and possibly mirrored so that the
// portals it connects face each other), the force layout that moves the
// map frame by frame, and the pan and zoom of the view. Plain code; the
// screen (world_viewer_gl.cpp) draws it.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/game_data.h"
#include "core/vector.h"
#include "world/world.h"

// A zone placed on the map.
struct LayoutZone {
  Vector2d up = Vector2d(0.0, 1.0);  // where the zone's +y points on the map
  double mirror = 1.0;               // -1: drawn mirrored
  Vector2d pos;                      // map place of the centre of the zone's border box
  double radius = 1.0;               // size for the overlap test
  const Zone* zone = nullptr;

  // Largest distance from the border box's centre to a static corner, at
  // least 1.
  void compute_radius();
  // R: zone directions to map directions.
  Vector2d map_dir(const Vector2d& v) const;
  // Map place of a zone point given relative to the border box's centre.
  Vector2d map_point(const Vector2d& offset) const { return pos + map_dir(offset); }
  // The zone's outline and portal crosses at its map place (GL).
  void draw();
};

// One portal connection on the map.
struct Connection {
  LayoutZone* lz1 = nullptr;
  Vector2d off1;  // portal position minus the centre of its zone's border box
  Vector2d dir1;  // the portal's up direction
  LayoutZone* lz2 = nullptr;
  Vector2d off2;
  Vector2d dir2;
  bool flip = false;

  // Portal to portal in magenta, each portal's up direction in yellow (GL).
  void draw();
};

// The four coefficients of a layout frame, by frames run so far.
struct LayoutForces {
  double attraction, repulsion, alignment, turning;
};
LayoutForces layout_forces(uint32_t steps);

struct WorldViewerModel {
  uint32_t world_index = 0;
  std::vector<GamePath> world_files;
  std::unique_ptr<World> world;
  std::vector<LayoutZone> zones;
  std::vector<Connection> connections;
  Vector2d camera;
  double view_size = 100.0;
  Vector2d mouse;  // screen units; starts at the centre
  uint32_t steps = 0;

  WorldViewerModel() = default;
  // Connections point into zones.
  WorldViewerModel(const WorldViewerModel&) = delete;
  WorldViewerModel& operator=(const WorldViewerModel&) = delete;

  // Every file in every folder under "%GAME%/worlds", in name order.
  void list_world_files();
  // Drops the world and its layout and loads world world_index (nothing
  // when it is past the list or does not load).
  void update_world();
  // Lays out a world: zones side by side, connections, mirror signs.
  void lay_out(std::unique_ptr<World> loaded);
  // Flips mirror signs until no zone has more agreeing than disagreeing
  // connections.
  void choose_mirrors();
  // One layout frame: ten rounds of turning, alignment, attraction and
  // repulsion, then the map is recentred.
  void layout_frame();

  // A mouse motion to pixel (x, y) in a window of that size: drags with the
  // left button held.
  void mouse_motion(int x, int y, bool left_held, int screen_x, int screen_y);
  // Wheel steps away from the user zoom in; the view never gets below 1.
  void wheel(float amount);
  // key.menu.up and key.menu.down step through the world files.
  bool key(SDL_Scancode code);
};
