#pragma once
// The cut-scene player: plays one parsed script as an overlay over the
// screen that owns it. Rooms slide in from above, the three characters drop
// in, hop between the named positions of the current room and fly out, and
// every line becomes a balloon of the dialogue layer above the room. After
// each direction the scene waits for the advance key; at the end everyone
// flies out and the scene reports done.
//
// Coordinates are the owner's view units: x from -aspect to aspect, y from
// -1 (bottom) to 1 (top). Main thread only.
//
// [SECTION] stage: CutActor, CutRoom, the scene's directions and timing
//   (cut_scene.cpp); [SECTION] dialogue layer: balloons and their ribbons
//   (cut_balloons.cpp); drawing in cut_scene_gl.cpp.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "core/box.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "play/overlay.h"
#include "sprites/sprite.h"
#include "story/script.h"
#include "teams/dialog.h"

class Team;
struct CutRoom;

// A character on stage.
struct CutActor {
  std::string name;  // "Prof", "Kid1" or "Kid2"
  SpriteRef sprite;
  Transform2d xform = Transform2d::identity();  // drawn this frame
  // Where the current transition starts and ends, each relative to its room
  // (in view units when the room is null). Off stage: both rooms null.
  Transform2d from = Transform2d::identity();
  CutRoom* from_room = nullptr;
  Transform2d to = Transform2d::identity();
  CutRoom* to_room = nullptr;
  // 0 stays, 1 hops between places, 2 drops in, 3 flies out.
  int32_t kind = 0;

  void calc_xform(double t);
};

// A backdrop with named boxes: "camera" frames it, "<Actor>-<place>" are
// where the characters stand.
struct CutRoom {
  std::string name;
  SpriteRef sprite;
  std::string camera;  // "camera" once made current
  Transform2d xform = Transform2d::identity();
  Transform2d from = Transform2d::identity();
  Transform2d to = Transform2d::identity();

  void calc_xform(double t);
};

// One line's balloon in dialogue space (Part of the dialogue layer).
struct CutBalloon {
  std::vector<Vector3f> fill_verts;
  std::vector<Vector3f> line_verts;  // the ribbon from the speaker's previous balloon
  std::vector<Vector3f> strip_shadow_verts;
  std::vector<Vector4ub> strip_shadow_colors;
  std::vector<Vector3f> blob_shadow_verts;
  std::vector<Vector4ub> blob_shadow_colors;
  SpriteRef text;
  Box2d box;
};

class CutScene : public Overlay {
 public:
  // team may be null (the viewer): stand-in members and names are used.
  // extra variables join the scene's own where it lacks them.
  CutScene(const CutScript& script, const Team* team, const DialogVariables& extra);
  ~CutScene() override;
  // Actors and the current room point into rooms.
  CutScene(const CutScene&) = delete;
  CutScene& operator=(const CutScene&) = delete;

  void handle_event(const SDL_Event& event, bool& done) override;
  void update(float dt, bool& done) override;
  void draw() override;

  void execute_direction(const CutDirection& d);
  void push_dialog(const CutLine& line);
  void update_actor_depths();

  Transform2d camera_xform(const CutRoom& room) const;
  Transform2d offscreen_xform(const CutRoom& room) const;
  void lift_above(const CutActor& actor, Transform2d& x) const;

  static bool load_script(std::istream* in, CutScript& out, const std::string& section) {
    return load_cut_script(in, out, section);
  }

  // How lines become sprites; typeset_sprite unless a test replaces it.
  static std::function<SpriteRef(const std::string&, const struct TypesetParams&)> typeset;

  bool done = false;
  DialogVariables vars;
  CutScript script;
  size_t current = 0;  // index into script; script.size() once past the end
  CutRoom* current_room = nullptr;
  double time = 0.0;
  bool advance = false;
  double idle = 0.0;
  uint8_t transition = 0;  // 1: the room changes, 2: actors move
  std::vector<CutActor> actors;
  std::vector<CutRoom> rooms;
  // Dialogue layer.
  std::map<std::string, float> actor_depths;
  std::vector<CutBalloon> balloons;
  double scroll = 0.0;
  double scroll_target = 0.0;
  std::map<std::string, Box2d> speaker_boxes;
  double floor = 0.6;
  double floor_from = 0.6;
  double floor_to = 0.6;
  double aspect = 1.0;

 private:
  void place_actor(CutActor& actor, const std::string& value);
  void dialogue_direction(const CutDirection& d);
  void start_ending();
  void draw_balloons();
};

// The room's camera box: "camera-<camera>", else "camera", else the unit box.
SpriteBox camera_box(const CutRoom& room);

// The story's hooks for the teams and the play screen (install_story).
void install_cut_scenes();
