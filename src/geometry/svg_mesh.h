#pragma once
// SVG node trees into coloured triangles: fills keep their flattened
// outlines, strokes become outline polygons, and both are triangulated
// through the planar map with one colour per shape.
#include <cstdint>
#include <vector>

#include "Scene/mesh.h"
#include "core/box.h"
#include "core/matrix.h"
#include "geometry/svg.h"

namespace SVG {

// One shape to fill, in drawing order, in output coordinates.
struct PaintedPaths {
  std::vector<Polyline> paths;  // open polylines are closed by the triangulation
  Vector<uint8_t, 4> color;     // red, green, blue, alpha
  int fill_rule = 1;            // 0 even-odd, 1 non-zero
};

// Decides by a child's label whether its subtree is meshed; null keeps all.
using FilterCallback = bool (*)(const std::string& label, void* data);

// Appends the outline polygons of the strokes of `paths`: for a closed
// polyline two offset rings, for an open one a single polygon down one side
// and back up the other, caps included.
void stroke_paths(int join, int cap, const std::vector<Polyline>& paths, std::vector<Polyline>& out,
                  double width, double miter_limit);

void node_to_polygons(const Transform2d& xf, const Node& node, std::vector<PaintedPaths>& out,
                      FilterCallback filter, void* data);

// All shapes of one call share one grid box, so they meet exactly. The
// mesh's bounds are left for the caller to recompute.
void node_to_mesh(const Transform2d& xf, const Node& root, Scene::Mesh& mesh, FilterCallback filter,
                  void* data);

// Bounds of what node_to_mesh would produce; false (and (0,0)-(1,1)) when
// it would produce no vertex.
bool bound_node(const Transform2d& xf, const Node& root, Box2d& box, FilterCallback filter,
                void* data);

}  // namespace SVG
