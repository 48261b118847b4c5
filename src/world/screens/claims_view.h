#pragma once
// The developer's view of one zone's claims: a grid in the lower-right
// corner of the screen with a row per from portal and a column per to
// portal, marking the claims that exist and the traversals recorded paths
// prove, the selected cell, and the selected traversal drawn through the
// zone. The level menu shows one read-only over a loaded zone; the editor's
// claims mode builds one over its level, edits the claims through it and
// gets them back when the view is destroyed.
//
// Everything but the drawing (claims_view_gl.cpp) is plain code. Main
// thread only: the path store is read where its loader delivers paths.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/vector.h"
#include "core/world_state.h"
#include "world/zone.h"

class Edit;

class ClaimsView {
 public:
  // Over a loaded zone (not null); no pointer to it is kept.
  explicit ClaimsView(const Zone* zone);
  // Over an editor level (not null), which must outlive the view; the
  // destructor writes the claims back into it.
  explicit ClaimsView(Edit* edit);
  ~ClaimsView();
  ClaimsView(const ClaimsView&) = delete;
  ClaimsView& operator=(const ClaimsView&) = delete;

  // Stores state; with a traversal selected, camera (centre x, centre y,
  // half height) becomes a frame around it.
  void update(double elapsed, WorldState state, Vector3f& camera);
  // The arrow bindings move the selection; over an editor level Space,
  // Backspace and Return edit the claims. True when the event was used.
  bool handle_event(const SDL_Event& event);
  // The selected traversal as a line strip, in zone coordinates.
  void draw_world();
  // The grid, in a view spanning -a to a across and -1 to 1 up.
  void draw_screen();

  // Rebuilds path_claims from the paths the store holds now.
  void reload_paths();
  // From portal, selected gems, to portal; false (and empty) unless both
  // portals exist.
  bool get_selected_path(std::vector<Vector2f>& path) const;

  // What draw_screen draws, in grid units: the cell of from f and to t is
  // the unit square at x = t, y = N - 1 - f.
  struct Vert {
    Vector2f pos;
    Vector4f color;
  };
  struct Grid {
    std::vector<Vert> quads;               // four vertices each
    std::vector<Vert> lines;               // two vertices each
    std::vector<std::vector<Vert>> loops;  // line loops
    std::vector<Vert> points;              // drawn 4 pixels wide
  };
  Grid grid() const;

  // A set holds a claim with these four fields, whatever its ticks.
  static bool has(const std::set<Claim>& set, WorldState state, uint8_t from, uint8_t to,
                  uint8_t gems);

  bool mirror_agnostic = true;
  std::map<std::string, unsigned> portal_index;  // first portal of a name
  std::map<std::string, unsigned> gem_index;     // first collectable gem of a name
  std::string name;
  Edit* edit = nullptr;
  std::vector<Vector2f> portal_pos;
  std::vector<Vector2f> gem_pos;
  std::set<Claim> claims;
  std::set<Claim> path_claims;
  std::vector<uint32_t> gem_source;  // collectable gem number -> index in the gem list
  WorldState state;
  uint8_t from = 0;
  uint8_t to = 0;
  uint8_t gems = 0;

 private:
  void enter_portal(const std::string& portal_name, const Vector2d& pos);
  void enter_gem(const std::string& gem_name, uint32_t index, const Vector3d& pos);
  bool arrow(SDL_Scancode code);
  bool edit_key(const SDL_Event& event);
  void write_back();
};
