#pragma once
// The level editor's model of one level: its polygons, paint grids, joints,
// portal sides, gems, claims, art layers and music, read from and written
// to the editor level text, and built into a playable zone. It makes no
// window or GL calls, so level regeneration uses it on the loader thread;
// the editor screen works on one.
//
// The level text: one header line per record ("l" layer, "t" paint grid,
// "p <type> <tag>" polygon, "c" constraint, "s" portal side, "g" gem, "m"
// claim, and last "z <music>"), each followed by its parameter lines
// (" name value", values escaped).
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "editor/e_poly.h"
#include "editor/edit_records.h"
#include "editor/paint.h"
#include "editor/style_seam.h"
#include "world/zone.h"

class Edit {
 public:
  // The view (not stored in the level text; the editor screen moves it).
  int wheel = 0;          // accumulated mouse-wheel steps
  uint32_t gravity = 0;   // the view's gravity direction, 0-7
  bool mirrored = false;
  Vector2d camera;        // world point at the view's centre
  double zoom = 10.0;     // world units from the centre to the top edge

  std::string filename;  // the level's name; the built zone takes it
  std::string music;
  std::vector<E_StyleLayer> layers;
  std::vector<E_PaintGrid> paints;
  std::vector<std::unique_ptr<E_Poly>> polys;
  std::vector<E_Constraint> constraints;
  std::vector<E_PortalSide> portals;
  std::vector<E_Gem> gems;
  std::set<E_Claim> claims;
  uint32_t last_tag = 0;  // the largest tag given out or loaded

  Edit() = default;
  explicit Edit(std::string filename) : filename(std::move(filename)) {}
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;
  ~Edit();

  // Empties everything, filename and music included, and resets the view.
  void clear();
  // Adds a polygon with a tag above every tag in use or given out before
  // (a removed polygon's tag is never reused); returns it.
  E_Poly* add_poly(std::unique_ptr<E_Poly> poly);
  // Removes a polygon and the constraints that name its tag. A polygon that
  // others take as their source stays: false, with the reason logged.
  bool remove_poly(E_Poly* poly);
  // Brings every polygon's outline up to date, each source before the
  // polygons that follow it, whatever their order in the list.
  void compute_polys();
  // The polygons as plain pointers, in list order.
  std::vector<E_Poly*> poly_list() const;

  // Writes the level text; the stream's state is the caller's to check.
  void save(std::ostream& out);
  // Replaces the level text file at `path` safely: on failure (logged) the
  // old file stays and false is returned, with the reason in *reason when
  // given.
  bool save_file(const GamePath& path, std::string* reason = nullptr);
  // Replaces the content with the level text's. On failure (logged) the
  // model is left empty, filename included, and false is returned.
  bool load(std::istream& in);

  // Builds a new zone. with_style also computes the art layers; null only
  // when quitting cut them short.
  std::unique_ptr<Zone> make_zone(bool with_style);
};

// Lets level regeneration (world/gen_level.h) read and build editor levels
// through this model.
void use_editor_for_levels();
