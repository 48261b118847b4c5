/*
 * Turns an SVG document into SpriteData. remove_unsel prunes the tree to the requested selection.
 * find_unit locates the unit node whose bounds define sprite units. The whole tree is then meshed
 * through one transform into those units, and find_boxes records each "box:" node as a SpriteBox
 * in the same units. sprite_node_filter keeps unit and box nodes out of both the mesh and the
 * measured bounds, and it also rejects every node once quitting begins.
 */
#include "sprites/svg_sprite.h"

#include "Scene/mesh_check.h"
#include "core/assert.h"
#include "core/loader.h"
#include "core/log.h"
#include "geometry/svg_mesh.h"

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// What a node draws, in its own coordinates.
bool bound_own(const SVG::Node& node, Box2d& box) {
  return SVG::bound_node(frame_inverse(node.transform), node, box, sprite_node_filter, nullptr);
}

// Every dash starts a new, possibly empty part: "a--b" gives {a, "", b}, and "" gives {""}.
std::vector<std::string> split_dashes(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '-')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

std::string join_dashes(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "-" : "") + names[i];
  return out;
}

}  // namespace

bool sprite_node_filter(const std::string& label, void*) {
  // At shutdown every further node is left out; the caller drops the result.
  if (Loadable::quitting()) return false;
  return !(label == "unit:" || starts_with(label, "box:"));
}

void remove_unsel(SVG::Node& node, const std::vector<std::string>& sel, bool& found,
                  std::vector<std::string>* missing_sel) {
  // An empty sel means the selection has been used up at this level.
  if (sel.empty()) found = true;
  auto& children = node.children;
  for (size_t i = 0; i < children.size();) {
    SVG::Node& child = children[i];
    // With sel {hair, 1}: "sel:hair" is kept and its children see {1}; "sel:face" is removed;
    // "sel:hair-1-x" wants x beyond the selection, so x goes to missing_sel and the group is
    // removed.
    if (starts_with(child.label, "sel:")) {
      std::vector<std::string> rest = sel;
      size_t used = 0;
      bool match = true;
      for (const std::string& name : split_dashes(child.label.substr(4))) {
        if (used == rest.size()) {
          if (missing_sel) missing_sel->push_back(name);
          match = false;
          break;
        }
        if (rest[used] != name) {
          match = false;
          break;
        }
        ++used;
      }
      if (!match) {
        // Erasing shifts the next child into slot i, so i is not advanced.
        children.erase(children.begin() + std::ptrdiff_t(i));
        continue;
      }
      rest.erase(rest.begin(), rest.begin() + std::ptrdiff_t(used));
      remove_unsel(child, rest, found, missing_sel);
    } else if (starts_with(child.label, "hide:")) {
      children.erase(children.begin() + std::ptrdiff_t(i));
      continue;
    } else {
      remove_unsel(child, sel, found, missing_sel);
    }
    ++i;
  }
}

bool find_unit(const Transform2d& parent, const SVG::Node& node, Transform2d& unit_xf,
               Box2d& unit_box) {
  // c maps this node's coordinates to document coordinates, accumulated from the root.
  const Transform2d c = parent * node.transform;
  if (node.label == "unit:") {
    if (!bound_own(node, unit_box)) {
      log_warning() << "Found a 'unit:' but couldn't bound it." << std::endl;
      unit_box = Box2d(Vector2d(0.0, 0.0), Vector2d(256.0, 256.0));
    }
    unit_xf = c;
    return true;
  }
  for (const SVG::Node& child : node.children)
    if (find_unit(c, child, unit_xf, unit_box)) return true;
  return false;
}

void find_boxes(const Transform2d& parent, const SVG::Node& node,
                std::map<std::string, SpriteBox>& boxes) {
  const Transform2d c = parent * node.transform;
  if (starts_with(node.label, "box:")) {
    const std::string name = node.label.substr(4);
    Box2d b;
    if (!bound_own(node, b)) {
      log_warning() << "Box '" << name << "' has no bounds; using empty box." << std::endl;
      b = Box2d(Vector2d(0.0, 0.0), Vector2d(0.0, 0.0));
    }
    // A duplicate name keeps the first box found in depth-first order.
    if (boxes.count(name)) {
      log_warning() << "Box '" << name << "' appears twice." << std::endl;
    } else {
      const Vector2d centre = b.center();
      const Vector2d pos = c * centre;
      // right runs from the centre to the middle of the right edge, and up to the middle of the
      // top edge, both carried through c into sprite units.
      boxes.emplace(name, SpriteBox(pos, c * Vector2d(b.max.x, centre.y) - pos,
                                    c * Vector2d(centre.x, b.max.y) - pos));
    }
  }
  for (const SVG::Node& child : node.children) find_boxes(c, child, boxes);
}

bool load_svg_sprite(std::istream& in, const std::vector<std::string>& sel,
                     std::vector<std::string>* missing_sel, SpriteData& out) {
  SVG::Document doc;
  if (!SVG::load(in, doc)) {
    log_info() << "Loading SVG '(from istream)' fails." << std::endl;
    return false;
  }
  bool found = false;
  remove_unsel(doc.root, sel, found, missing_sel);
  if (!found)
    log_warning() << "Nothing specific when loading file '(from istream)' with sel '"
                  << join_dashes(sel) << "'." << std::endl;

  Transform2d unit_xf = Transform2d::identity();
  Box2d u(Vector2d(0.0, 0.0), Vector2d(256.0, 256.0));
  find_unit(Transform2d::identity(), doc.root, unit_xf, u);
  // Unit box onto the unit square; an axis of no length is only shifted.
  Transform2d s = Transform2d::identity();
  const double w = u.max.x - u.min.x, h = u.max.y - u.min.y;
  // For u from (10, 20) to (30, 60): an x scale of 1/20 and a shift of -0.5 map 10 to 0 and 30 to
  // 1; a y scale of 1/40 and a shift of -0.5 map 20 to 0 and 60 to 1.
  s.m[0][0] = w != 0.0 ? 1.0 / w : 1.0;
  s.m[1][1] = h != 0.0 ? 1.0 / h : 1.0;
  s.m[0][2] = -u.min.x * s.m[0][0];
  s.m[1][2] = -u.min.y * s.m[1][1];
  // t maps document coordinates into the unit node's own coordinates, then onto the unit square.
  const Transform2d t = s * frame_inverse(unit_xf);

  out = SpriteData();
  SVG::node_to_mesh(t, doc.root, out.mesh, sprite_node_filter, nullptr);
  // Once quitting began, the filter rejected every remaining node, so the mesh is incomplete and
  // is dropped.
  if (Loadable::quitting()) {
    out = SpriteData();
    return false;
  }
  out.mesh.compute_bounds();
  // Shapes that a tiny unit box scales past what a float holds.
  if (!out.mesh.valid() || !Scene::finite_positions(out.mesh)) {
    log_error() << "Sprite is out of range for its unit box." << std::endl;
    out = SpriteData();
    return false;
  }
  find_boxes(t, doc.root, out.boxes);
  return true;
}
