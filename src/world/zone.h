#pragma once
// A zone is one compiled level: the static geometry the vehicle drives on,
// the dynamic bodies and their joints, the portals, the gems, the playing
// field's border, the music, the computed art layers and the known
// traversals (claims). Zones are filled once (by the level reader or the
// editor's build), published in Zone::all_zones and only read afterwards.
//
// Every record lists its fields for the field visitors (core/binary_data.h)
// in the order of the level file, which for StaticGeom differs from the
// declaration order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/binary_data.h"
#include "core/box.h"
#include "core/log.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "core/world_state.h"

struct DrawInfo;   // world rendering
struct DrawState;  // simulation
struct GemStyle;   // world rendering

// One piece of geometry; also a part of a dynamic body.
struct StaticGeom {
  enum : uint8_t {
    LOOP_GEOM = 1,  // closed chain from the last corner back to the first
    POLY_GEOM = 2,  // one convex polygon of at most 8 corners
  };
  uint8_t type = 0;  // 0: nothing to build
  std::vector<Vector2d> corners;
  // Which wheels it stops (bodies always): 0 both, 1 the front wheel only,
  // 2 the back wheel only; mirroring swaps 1 and 2.
  uint8_t collide = 0;

  bool operator==(const StaticGeom&) const = default;
  template <typename OP>
  void distribute(OP& op) {
    op("type", &type);
    op("collide", &collide);
    op("corners", &corners);
  }
};

// One movable body.
struct DynamicItem {
  std::vector<StaticGeom> shape;  // corners in the item's own frame
  uint32_t gravity = 8;           // 0-7 its own direction; 8 and above the world state's
  Vector2d com;                   // centre of mass in the item's frame
  double mass = 1.0;
  double moment = 1.0;  // rotational inertia about com
  Vector3d pos;         // start of the centre of mass (x, y) and angle

  bool operator==(const DynamicItem&) const = default;
  template <typename OP>
  void distribute(OP& op) {
    op("shape", &shape);
    op("gravity", &gravity);
    op("com", &com);
    op("mass", &mass);
    op("moment", &moment);
    op("pos", &pos);
  }
};

// A joint between two bodies, or a body and the world.
struct Constraint {
  // Indices into Zone::dynamics; any value not below their number is the world.
  uint32_t a = 0xFFFFFFFF;
  uint32_t b = 0xFFFFFFFF;
  Vector2d point_a;  // anchors, in zone coordinates at the start
  Vector2d point_b;
  int32_t type = 0;  // 1 pin, 2 rope, 3 rod; others are ignored

  bool operator==(const Constraint&) const = default;
  template <typename OP>
  void distribute(OP& op) {
    op("a", &a);
    op("b", &b);
    op("point_a", &point_a);
    op("point_b", &point_b);
    op("type", &type);
  }
};

// One side of a portal; worlds join two sides into a connection. Also used
// by identity (its address) as a key.
struct PortalSide {
  Vector2d pos;         // centre
  uint32_t up_dir = 0;  // 0-7, index into DirectionVectors
  std::string name;

  bool operator==(const PortalSide&) const = default;
  template <typename OP>
  void distribute(OP& op) {
    op("pos", &pos);
    op("up_dir", &up_dir);
    op("name", &name);
  }
};

struct Gem {
  enum : uint8_t {
    COLLIDE = 0,  // a solid side
    BURST = 1,
    CHARGE = 2,
    COLLECT = 3,  // a collectable gem
  };
  std::string name;  // "burst", "charge", or a collectable gem's name
  Vector3d pos;      // position and angle
  uint8_t front_type = 0;
  uint8_t back_type = 0;

  bool collectable() const { return front_type == COLLECT || back_type == COLLECT; }
  bool operator==(const Gem&) const = default;

  // Defined by the world rendering (render/gem_draw_gl.cpp); main thread only.
  static void draw(const std::string& name, uint8_t front_type, uint8_t back_type,
                   const Vector2f& pos, float angle, uint32_t tick, float sub_tick,
                   unsigned int index, const GemStyle* style, bool front_pass, bool back_pass);
  static void draw_body(const Vector2f& pos, float angle, const GemStyle* style);
  static void draw_burst(const Vector2f& pos, float angle, uint32_t tick, float sub_tick,
                         unsigned int index);
  static void draw_burst_marker(const Vector2f& pos, float angle);
  static void draw_gem_marker(const Vector2f& pos, float angle);
  template <typename OP>
  void distribute(OP& op) {
    op("name", &name);
    op("pos", &pos);
    op("front_type", &front_type);
    op("back_type", &back_type);
  }
};

// A piece of a style layer's vertices that follows a dynamic body.
struct VertRange {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t dynamic_idx = 0;  // not below the number of bodies: unmoved

  bool operator==(const VertRange&) const = default;
  template <typename OP>
  void distribute(OP& op) {
    op("start", &start);
    op("length", &length);
    op("dynamic_idx", &dynamic_idx);
  }
};

// One computed art layer: a batch of vertices drawn in one mode and blend.
// texture_id is the drawing code's GL texture made from texture_data on
// first use; it is never stored, copies start without one, and destroying
// the layer hands it to delete_texture (set by the drawing code, so this
// library needs no GL).
struct StyleLayer {
  uint8_t mode = 0;     // 0 triangles, 1 tile-atlas quads, 2 lines, 3 paper light, 4 paper stroke
  uint8_t blend = 0;    // 0 alpha, 1 additive, 2 multiply
  uint8_t disrupt = 0;  // 0 main pass, 1 front layer, 2 back layer
  std::vector<Vector2f> verts;
  std::vector<Vector4ub> colors;     // one per vertex, one for all, or none (white)
  std::vector<Vector2f> texcoords;   // one per vertex, one for all, or none (zero)
  std::vector<VertRange> ranges;     // empty: all vertices at once, unmoved
  std::string texture_file;          // base name in "textures", ".png" added
  std::string paper_texture_file;    // the same, for the paper modes
  uint32_t quad_size = 0;            // cell size in texels of a tile atlas
  Vector2ui texture_size;            // (0, 0) when there is no own image
  std::vector<uint32_t> texture_data;  // RGBA pixels, row 0 at texture coordinate 0
  mutable uint32_t texture_id = 0;

  static void (*delete_texture)(uint32_t texture_id);

  StyleLayer() = default;
  StyleLayer(const StyleLayer& o);
  StyleLayer& operator=(const StyleLayer& o);
  StyleLayer(StyleLayer&& o) noexcept;
  StyleLayer& operator=(StyleLayer&& o) noexcept;
  ~StyleLayer();

  // Defined by the world rendering; main thread only.
  bool opaque() const;
  void draw(uint32_t tick, float sub_tick, const std::vector<Matrix<float, 2, 3>>& transforms) const;

  // The stored fields (texture_id apart).
  bool operator==(const StyleLayer& o) const;
  template <typename OP>
  void distribute(OP& op) {
    op("mode", &mode);
    op("blend", &blend);
    op("disrupt", &disrupt);
    op("verts", &verts);
    op("colors", &colors);
    op("texcoords", &texcoords);
    op("ranges", &ranges);
    op("texture_file", &texture_file);
    op("paper_texture_file", &paper_texture_file);
    op("quad_size", &quad_size);
    distribute_as_png(op, "png", texture_size, texture_data);
  }

 private:
  void release_texture();
};

// A known traversal of a zone. Claims order lexicographically on
// (state value, from, to, gems, ticks).
struct Claim {
  WorldState state;
  uint8_t from = 0;  // index into Zone::portals
  uint8_t to = 0;
  uint8_t gems = 0;  // bit i: collectable gem number i taken
  uint32_t ticks = 0xFFFFFFFF;

  bool operator==(const Claim&) const = default;
  bool operator<(const Claim& o) const;
  template <typename OP>
  void distribute(OP& op) {
    op("state", &state);
    op("from", &from);
    op("to", &to);
    op("gems", &gems);
    op("ticks", &ticks);
  }
};

// "Lvl1": the code that opens a level file and marks its version.
constexpr uint32_t LevelFourcc = 0x316C764C;

// Called by Zone::distribute when a level file's code is not "Lvl1": logs
// the warning, and for a reader also records the failure, so such a file
// fails to load.
void level_fourcc_mismatch(ReadData& op);
template <typename OP>
void level_fourcc_mismatch(OP&) {
  log_warning() << "Unrecognized level fourcc; will fail to load properly." << std::endl;
}

struct Zone {
  std::string name;
  std::vector<StaticGeom> statics;
  std::vector<DynamicItem> dynamics;
  std::vector<Constraint> constraints;
  std::vector<PortalSide> portals;  // a portal's index is its number in claims and paths
  std::vector<Gem> gems;
  Box2d border = Box2d(Vector2d(-10.0, -10.0), Vector2d(10.0, 10.0));
  std::string music;  // base name of an Ogg file in "music"; empty for none
  std::vector<StyleLayer> layers;
  std::vector<Claim> claims;

  // Every loaded zone, and the challenge zones of tiers a, b and c, in
  // all_zones order. They point at zones they do not own.
  static std::vector<Zone*> all_zones;
  static std::vector<Zone*> a_zones;
  static std::vector<Zone*> b_zones;
  static std::vector<Zone*> c_zones;

  // The name starts "u-".
  bool is_userlevel() const;
  // The name starts "x-c-", "x-b-" or "x-a-", or the zone is a user level.
  bool is_challenge() const;
  // Puts "u-" in front of the name unless it is a user level already.
  void userlevelize();
  // True when a run is valid in both mirror states: no piece stops only
  // one wheel and every gem has the same kind on both sides.
  bool mirror_agnostic() const;
  // A short label, unique among the zones asked so far (main thread only).
  std::string short_name() const;
  // Refills the tier lists from all_zones.
  static void fill_tiers();

  // Defined by the world rendering; main thread only.
  void draw(const DrawInfo& info, const DrawState* state) const;

  // The stored fields.
  bool operator==(const Zone&) const = default;

  template <typename OP>
  void distribute(OP& op) {
    uint32_t fourcc = LevelFourcc;
    op("fourcc", &fourcc);
    if (fourcc != LevelFourcc) {
      level_fourcc_mismatch(op);
      return;
    }
    op("name", &name);
    op("statics", &statics);
    op("dynamics", &dynamics);
    op("constraints", &constraints);
    op("portals", &portals);
    op("gems", &gems);
    op("border", &border);
    op("music", &music);
    op("layers", &layers);
    op("claims", &claims);
  }
};

// The world state on the far side of a portal connection: with flip the
// gravity direction turns by to.up_dir - from.up_dir + 4 and the mirror
// flag stays; without, the direction becomes from.up_dir + to.up_dir - g
// and the flag toggles (all mod 8). Passing back undoes it.
WorldState through_portal(const PortalSide& from, WorldState state, const PortalSide& to, bool flip);
