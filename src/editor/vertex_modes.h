#pragma once
// Modes that change geometry under the mouse: the vertex editors of plain
// and arc polygons (select, subdivide, extrude, flip, delete, hand vertices
// to a move), the move that drags points (translate, rotate or scale about
// their centre) until a click keeps or undoes it, and the paint brush.
#include <vector>

#include "core/vector.h"
#include "editor/ifmode.h"

// Whether a Shift or Ctrl key is held now.
bool shift_held();
bool ctrl_held();

class E_Poly;
class E_ArcPoly;
class E_PaintGrid;

class IFMMove : public IFMode {
 public:
  std::vector<Vector2d> old_pts;  // positions when the move began
  std::vector<Vector2d*> pts;     // the points moved
  int mode;                       // 0 translate, 1 rotate, 2 scale
  Vector2d start;                 // the mouse when the move began
  Vector2d centre;                // middle of the points' bounding box
  unsigned* version;              // bumped after every change; may be null

  IFMMove(const std::vector<Vector2d*>& pts, Vector2d start, int mode, unsigned* version);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
  // Writes the positions for the mouse at `mouse` (from old_pts).
  void move_to(const Vector2d& mouse);
};

// Shared by the plain (Vector2d vertices) and arc (Vector3d points) editors.
template <typename V>
class VertexEditor : public IFMode {
 public:
  std::vector<bool> selected;
  std::vector<V> snapshot;  // the points at the last update

  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void sync();

 protected:
  virtual std::vector<V>& points() = 0;
  virtual unsigned& version() = 0;
};

class IFMPoly : public VertexEditor<Vector2d> {
 public:
  E_Poly* poly;
  explicit IFMPoly(E_Poly* n);
  void draw_world(IFModeController* con, unsigned modes_above) override;

 protected:
  std::vector<Vector2d>& points() override;
  unsigned& version() override;
};

class IFMArcPoly : public VertexEditor<Vector3d> {
 public:
  E_ArcPoly* poly;
  explicit IFMArcPoly(E_ArcPoly* n);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;

 protected:
  std::vector<Vector3d>& points() override;
  unsigned& version() override;
};

struct StrokeSample {
  Vector2d pos;
  double radius;
  double strength;
};

class IFMPaint : public IFMode {
 public:
  E_PaintGrid* grid;
  std::vector<StrokeSample> stroke;  // empty: no stroke in progress
  double travelled = 0.0;  // along the stroke since the last splat; -1 before the first
  float sign = 1.0f;       // +1 painting, -1 erasing
  double radius = 1.0;
  double inner_fraction = 0.0;
  double strength = 1.0;
  double spacing_divisor = 4.0;

  explicit IFMPaint(E_PaintGrid* grid);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
  // Resamples the stroke into splats and hands them to the grid.
  void apply_stroke();
};

// What Tab opens on a polygon, and what grabbing it moves (null: nothing).
IFMode* poly_editor_mode(E_Poly* poly);
IFMode* poly_move_tool(E_Poly* poly, Vector2d at);

// The index of the point nearest `at` within 0.5 (first of equals), or -1.
template <typename V>
int pick_vertex(const std::vector<V>& pts, const Vector2d& at);
