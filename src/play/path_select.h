#pragma once
// The path-select overlay: the current run and every recorded path of the
// same zone start, merged into one control tree (PathSelection); the player
// picks a path and a tick on it, and the play screen's cursor follows as
// soon as the simulation has computed that state. Closing the overlay goes
// on playing from there. While it is open the play screen's mode is
// MODE_PATH_SELECT and its path_select_overlay points here.
#include <memory>
#include <vector>

#include "play/overlay.h"
#include "play/path_selection.h"
#include "util/Graphics/GLTexture.h"

class Play;

class PathSelectOverlay : public Overlay, public PathSelection {
 public:
  explicit PathSelectOverlay(Play* play);
  ~PathSelectOverlay() override;

  void handle_event(const SDL_Event& event, bool& done) override;
  void update(float elapsed, bool& done) override;
  void draw() override;
  // What draw() draws over the screen, each alone when asked for: the key
  // help, the tick ruler, the chart of the paths.
  enum Part : unsigned { PART_HELP = 1, PART_RULER = 2, PART_CHART = 4 };
  void draw_parts(unsigned parts);
  // World coordinates: the portals' brackets; the selected path's trail.
  void draw_in_world();
  void draw_path_in_world();

  // The portal the play screen lights.
  uint32_t get_portal() const;
  uint32_t get_tick() const { return tick; }
  // The zone's counted gem once the selected path has taken it before the
  // cursor; else empty.
  std::vector<const Gem*> get_gems() const;

  double future_hold = 0.0;
  double past_hold = 0.0;
  GLTexture time_grid;
  std::unique_ptr<TreePtRef> full_path;
  std::unique_ptr<TreePtRef> until_path;
  bool reset_at = false;
  double tint_phase = 0.0;
  std::vector<Vector4ub> portal_colors;
  std::vector<Vector4ub> shown_portal_colors;
  SpriteRef keys_hint;
  SpriteRef keys_help;
  Play* play;

 private:
  void build_tree();
  // Restarts full_path and until_path along the selection.
  void update_paths();
  void assign_portal_colors();
  void update_shown_portal_colors();
  void build_key_help();
};

// One colour per packed control; the portals' palette.
Vector4ub hex_to_rgba(uint32_t hex);
