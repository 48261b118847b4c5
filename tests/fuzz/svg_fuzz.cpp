// Fuzz target for the SVG reader and path data, through flattening,
// stroking and meshing. An input starting with '<' is read as an SVG
// document; anything else is the text of one 'd' attribute. Whatever the
// bytes, reading must end with a result or an error, never a crash or a
// hang. Bad input writes its messages by the thousand: run the target
// with -close_fd_mask=3, and without it to see the messages of one input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/svg.h"
#include "geometry/svg_mesh.h"

namespace {

// The planar map is quadratic in its points; larger drawings are only
// flattened and stroked, not meshed, so that each input stays quick.
constexpr size_t MeshPointLimit = 400;

size_t count_points(const std::vector<SVG::PaintedPaths>& list) {
  size_t n = 0;
  for (const SVG::PaintedPaths& entry : list)
    for (const SVG::Polyline& path : entry.paths) n += path.size();
  return n;
}

size_t count_points(const std::vector<SVG::Polyline>& paths) {
  size_t n = 0;
  for (const SVG::Polyline& path : paths) n += path.size();
  return n;
}

void mesh_document(const SVG::Node& root) {
  std::vector<SVG::PaintedPaths> list;
  SVG::node_to_polygons(Transform2d::identity(), root, list, nullptr, nullptr);
  if (count_points(list) > MeshPointLimit) return;
  Box2d box;
  SVG::bound_node(Transform2d::identity(), root, box, nullptr, nullptr);
}

void path_data(const std::string& text) {
  SVG::Node node;
  SVG::parse_path_data(text, node);
  std::vector<SVG::Polyline> polylines;
  node.execute(Transform2d::identity(), 3.141592653589793 / 36, polylines);
  if (count_points(polylines) > MeshPointLimit) return;
  const int joins[] = {SVG::JoinBevel, SVG::JoinRound, SVG::JoinMiter};
  const int caps[] = {SVG::CapButt, SVG::CapRound, SVG::CapSquare};
  for (int k = 0; k < 3; ++k) {
    std::vector<SVG::Polyline> outlines;
    SVG::stroke_paths(joins[k], caps[k], polylines, outlines, 1.5, 4.0);
  }
  // Fill and stroke it as a document would, under both fill rules.
  for (int rule : {0, 1}) {
    node.fill = SVG::Paint();
    node.fill_rule = rule;
    node.join = joins[rule + 1];
    node.cap = caps[rule + 1];
    mesh_document(node);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text[0] == '<') {
    std::istringstream in(text);
    SVG::Document doc;
    SVG::load(in, doc);
    mesh_document(doc.root);
  } else {
    path_data(text);
  }
  return 0;
}
