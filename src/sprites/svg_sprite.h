#pragma once
// Sprite art from SVG. Node labels steer the conversion:
//   "unit:"        its content's box becomes the unit square of sprite units
//                  (without one, 256 document units make one sprite unit);
//   "box:NAME"     its content's box becomes the named SpriteBox;
//   "sel:A-B-..."  kept only when it matches the next names of the selection;
//   "hide:..."     always removed.
// Unit and box nodes are never drawn. One file may so hold several variants
// of a picture, and the selection picks one. Plain code: any thread.
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "Scene/mesh.h"
#include "geometry/svg.h"
#include "sprites/sprite.h"

// A sprite's picture and boxes as the cache file holds them.
struct SpriteData {
  std::map<std::string, SpriteBox> boxes;
  Scene::Mesh mesh;

  template <typename OP>
  void distribute(OP& op) {
    op("boxes", &boxes);
    op("mesh", &mesh);
  }
};

// Removes the selection groups below node that do not match sel, and all
// hidden groups; found is set when some group used the selection up.
// Names a group wanted beyond the end of sel go to missing_sel (may be null).
void remove_unsel(SVG::Node& node, const std::vector<std::string>& sel, bool& found,
                  std::vector<std::string>* missing_sel);
// The first "unit:" node, depth first: its transform to document
// coordinates and its content's box in its own coordinates.
bool find_unit(const Transform2d& parent, const SVG::Node& node, Transform2d& unit_xf,
               Box2d& unit_box);
void find_boxes(const Transform2d& parent, const SVG::Node& node,
                std::map<std::string, SpriteBox>& boxes);
// Keeps unit and box nodes out of meshes and measured bounds.
bool sprite_node_filter(const std::string& label, void* data);

// The picture and boxes of an SVG stream; false (reported) when it does not
// parse.
bool load_svg_sprite(std::istream& in, const std::vector<std::string>& sel,
                     std::vector<std::string>* missing_sel, SpriteData& out);
