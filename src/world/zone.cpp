/*
 * Gives the zone records their behaviour outside the templates. StyleLayer's copy and move rules
 * keep each GL texture id in at most one layer, and that layer frees it through delete_texture.
 * Claim gets its ordering, and a level reader is made to fail on a wrong fourcc. Zone names decide
 * user-level and challenge status, from which fill_tiers sorts all_zones into the three tier
 * lists. through_portal maps a world state across a portal. The tier lists change only when
 * fill_tiers runs, so it has to be called again after all_zones changes.
 */
#include "world/zone.h"

#include <map>
#include <set>
#include <utility>

// all_zones is the source list; the three tier lists hold nothing of their own and are derived
// from it by fill_tiers.
std::vector<Zone*> Zone::all_zones;
std::vector<Zone*> Zone::a_zones;
std::vector<Zone*> Zone::b_zones;
std::vector<Zone*> Zone::c_zones;

// Stays null until the drawing code sets it; while null, release_texture only zeroes the id and
// makes no call.
void (*StyleLayer::delete_texture)(uint32_t texture_id) = nullptr;

namespace {

// rfind starting at position 0 can only match at the start, so this tests the prefix without
// scanning the rest of the string; an empty prefix matches any string.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// Copies never share the drawing code's texture.
StyleLayer::StyleLayer(const StyleLayer& o)
    : mode(o.mode),
      blend(o.blend),
      disrupt(o.disrupt),
      verts(o.verts),
      colors(o.colors),
      texcoords(o.texcoords),
      ranges(o.ranges),
      texture_file(o.texture_file),
      paper_texture_file(o.paper_texture_file),
      quad_size(o.quad_size),
      texture_size(o.texture_size),
      texture_data(o.texture_data),
      texture_id(0) {}

// Copy then move: the copy starts with texture_id 0, and the move assignment frees this layer's
// old texture first, so afterwards this layer has no texture until it is drawn again.
StyleLayer& StyleLayer::operator=(const StyleLayer& o) {
  if (this == &o) return *this;
  StyleLayer copy(o);
  return *this = std::move(copy);
}

// std::exchange leaves the source at 0, so the source's destructor does not delete the texture
// that now belongs to this layer.
StyleLayer::StyleLayer(StyleLayer&& o) noexcept
    : mode(o.mode),
      blend(o.blend),
      disrupt(o.disrupt),
      verts(std::move(o.verts)),
      colors(std::move(o.colors)),
      texcoords(std::move(o.texcoords)),
      ranges(std::move(o.ranges)),
      texture_file(std::move(o.texture_file)),
      paper_texture_file(std::move(o.paper_texture_file)),
      quad_size(o.quad_size),
      texture_size(o.texture_size),
      texture_data(std::move(o.texture_data)),
      texture_id(std::exchange(o.texture_id, 0)) {}

StyleLayer& StyleLayer::operator=(StyleLayer&& o) noexcept {
  if (this == &o) return *this;
  // Frees this layer's own texture before texture_id is overwritten at the end; otherwise that id
  // would never reach delete_texture.
  release_texture();
  mode = o.mode;
  blend = o.blend;
  disrupt = o.disrupt;
  verts = std::move(o.verts);
  colors = std::move(o.colors);
  texcoords = std::move(o.texcoords);
  ranges = std::move(o.ranges);
  texture_file = std::move(o.texture_file);
  paper_texture_file = std::move(o.paper_texture_file);
  quad_size = o.quad_size;
  texture_size = o.texture_size;
  texture_data = std::move(o.texture_data);
  texture_id = std::exchange(o.texture_id, 0);
  return *this;
}

StyleLayer::~StyleLayer() { release_texture(); }

void StyleLayer::release_texture() {
  // A layer never drawn has no texture and makes no graphics call, so
  // temporary layers may die on any thread.
  if (texture_id != 0 && delete_texture) delete_texture(texture_id);
  // Zeroing makes a second release harmless, for example a move assignment followed by the
  // destructor.
  texture_id = 0;
}

// texture_id is left out, so a drawn layer still equals its undrawn copy or a freshly read one.
bool StyleLayer::operator==(const StyleLayer& o) const {
  return mode == o.mode && blend == o.blend && disrupt == o.disrupt && verts == o.verts && colors == o.colors &&
         texcoords == o.texcoords && ranges == o.ranges && texture_file == o.texture_file &&
         paper_texture_file == o.paper_texture_file && quad_size == o.quad_size &&
         texture_size == o.texture_size && texture_data == o.texture_data;
}

// Each field decides only when all earlier ones tie. For two claims with equal state, from, to and
// gems, the one with fewer ticks sorts first.
bool Claim::operator<(const Claim& o) const {
  if (state.value != o.state.value) return state.value < o.state.value;
  if (from != o.from) return from < o.from;
  if (to != o.to) return to < o.to;
  if (gems != o.gems) return gems < o.gems;
  return ticks < o.ticks;
}

void level_fourcc_mismatch(ReadData& op) {
  log_warning() << "Unrecognized level fourcc; will fail to load properly." << std::endl;
  // A file of another format must not pass for an empty level.
  op.report_error("Unrecognized level fourcc.");
  // The failbit on the source stream makes the reader report failure instead of returning a zone
  // with default fields.
  op.from.setstate(std::ios::failbit);
}

bool Zone::is_userlevel() const { return starts_with(name, "u-"); }

bool Zone::is_challenge() const {
  // Only the three tier letters count: a name such as "x-d-..." or "x-..." alone is not a
  // challenge unless it also starts "u-".
  return starts_with(name, "x-c-") || starts_with(name, "x-b-") || starts_with(name, "x-a-") || is_userlevel();
}

void Zone::userlevelize() {
  // Adding the prefix only when it is absent makes repeated calls leave the name as "u-..." rather
  // than "u-u-...".
  if (!is_userlevel()) name = "u-" + name;
  ASSERT(is_userlevel());
  ASSERT(is_challenge());
}

// One piece that stops only one wheel, in a static or in any body's shape, or one gem whose two
// sides differ, is enough to return false.
bool Zone::mirror_agnostic() const {
  for (const StaticGeom& s : statics)
    if (s.collide != 0) return false;
  for (const DynamicItem& d : dynamics)
    for (const StaticGeom& s : d.shape)
      if (s.collide != 0) return false;
  for (const Gem& g : gems)
    if (g.front_type != g.back_type) return false;
  return true;
}

std::string Zone::short_name() const {
  // Both tables persist across calls and are keyed by the zone's address, so a zone keeps its
  // first label. Example: asking "alpha" then "apex" gives "a" and "ap"; a third zone named "a"
  // then finds its only prefix taken and gets "a" too, without being recorded in given.
  static std::map<const Zone*, std::string> given;
  static std::set<std::string> taken;
  auto found = given.find(this);
  if (found != given.end()) return found->second;
  for (size_t i = 1; i <= name.size(); ++i) {
    std::string candidate = name.substr(0, i);
    if (taken.insert(candidate).second) {
      given[this] = candidate;
      return candidate;
    }
  }
  // Every prefix is taken (or the name is empty): the whole name.
  return name;
}

// Clearing first keeps repeated calls from adding a zone twice.
void Zone::fill_tiers() {
  a_zones.clear();
  b_zones.clear();
  c_zones.clear();
  for (Zone* z : all_zones) {
    if (!z->is_challenge()) continue;
    const std::string& n = z->name;
    // User levels are tiered by "u-c-" and "u-b-"; any other user level, such as "u-x-c-foo", goes
    // to tier a.
    if (z->is_userlevel()) {
      if (starts_with(n, "u-c-"))
        c_zones.push_back(z);
      else if (starts_with(n, "u-b-"))
        b_zones.push_back(z);
      else
        a_zones.push_back(z);
    } else if (starts_with(n, "x-c-")) {
      c_zones.push_back(z);
    } else if (starts_with(n, "x-b-")) {
      b_zones.push_back(z);
    } else if (starts_with(n, "x-a-")) {
      a_zones.push_back(z);
    }
  }
}

WorldState through_portal(const PortalSide& from, WorldState state, const PortalSide& to, bool flip) {
  const uint32_t g = state.gravity_dir();
  const bool m = state.mirrored();
  // Unsigned arithmetic reduced mod 8, so differences wrap correctly.
  if (flip) return WorldState((to.up_dir - from.up_dir + g + 4) % 8, m);
  // Both formulas wrap at 2^32, which is a multiple of 8, so the remainder is the true one.
  // Example without flip: from.up_dir 1, to.up_dir 2, g 5 gives 1 + 2 - 5, which wraps to 2^32 -
  // 2, and % 8 gives 6, the same as -2 mod 8.
  return WorldState((from.up_dir + to.up_dir - g) % 8, !m);
}
