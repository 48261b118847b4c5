#pragma once
// An SVG drawing read into a tree of nodes: the small subset of SVG that the
// sprite and font sources use (svg, path and rect elements, a transform, a
// style and a label per element). Nodes flatten to polylines for filling
// and stroking.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector.h"

namespace SVG {

inline constexpr double Pi = 3.141592653589793;

// Line joins and caps; other subsystems pass these codes to stroke_paths.
enum Join { JoinBevel = 0, JoinRound = 1, JoinMiter = 2 };
enum Cap { CapButt = 5, CapRound = 6, CapSquare = 7 };

using Polyline = std::vector<Vector2d>;

struct Paint {
  Vector4f color = Vector4f(1.0f, 0.0f, 1.0f, 1.0f);  // "none" is all zero
  float opacity = 1.0f;
};

// The two flags of an elliptical-arc command.
struct ArcInfo {
  uint8_t large_arc = 0;
  uint8_t sweep = 0;
};

struct Node {
  std::string label;
  Transform2d transform = Transform2d::identity();  // into the parent's coordinates
  Paint stroke;
  double stroke_width = 1.0;
  int cap = CapButt;
  int join = JoinBevel;
  double miter_limit = 4.0;
  Paint fill;
  int fill_rule = 1;  // 0 even-odd, 1 non-zero

  // One letter per command: 'M', 'L', 'C', 'A' or 'Z'. Operands are absolute:
  // M and L one point, C two control points and the end point, A the two
  // axis vectors of the ellipse and the end point, Z none.
  std::vector<char> commands;
  std::vector<Vector2d> coords;
  std::vector<ArcInfo> arc_infos;  // one per 'A'
  std::vector<Node> children;

  // Appends the polylines of this node's own commands mapped through xf,
  // curves cut so that no turn exceeds the tolerance (radians). A polyline
  // closed by 'Z' ends with a copy of its first point.
  void execute(const Transform2d& xf, double tolerance, std::vector<Polyline>& out) const;
};

struct Document {
  double width = 0.0;
  double height = 0.0;
  Node root;
};

// Reads a whole SVG stream into doc (whose root must be a default node).
// Each error is written as "Error parsing SVG: ..." on standard error; the
// load fails when there was any.
bool load(std::istream& in, Document& doc);
bool load(const std::string& filename, Document& doc);

// Reads the text of a 'd' attribute and appends its commands to node.
// Returns the error text: empty when the whole text was accepted.
std::string parse_path_data(const std::string& text, Node& node);

}  // namespace SVG
