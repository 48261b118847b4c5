// World records: a world with its zones, portal sides and gems named, so
// that it stays valid across runs while the named levels exist.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "core/binary_data.h"
#include "core/log.h"
#include "world/world.h"

// Null until the rendering side sets it; styles_now() then gives an empty list, so loading fails
// at any style entry.
std::vector<const GemStyle*> (*World::style_list)() = nullptr;

namespace {

// "Wrl2"
constexpr uint32_t WorldFourcc = 0x326C7257;

// One connection between two named portal sides; an empty zone name is
// the start side.
struct DeadConnection {
  std::string from_zone;
  std::string from_portal;
  std::string to_zone;
  std::string to_portal;
  bool flip = false;

  // Orders by every field, flip included, so save() can sort connections into one fixed order.
  auto key() const { return std::tie(from_zone, from_portal, to_zone, to_portal, flip); }
  bool operator<(const DeadConnection& o) const { return key() < o.key(); }
  template <typename OP>
  void distribute(OP& op) {
    op("from_zone", &from_zone);
    op("from_portal", &from_portal);
    op("to_zone", &to_zone);
    op("to_portal", &to_portal);
    op("flip", &flip);
  }
};

// The style of one named collectable gem, as its position in the list.
struct DeadStyleInfo {
  std::string zone;
  std::string gem;
  // A position in styles_now()'s list as it is when loading or saving, so the same index names
  // another style if that list changes.
  uint8_t style_index = 0;

  auto key() const { return std::tie(zone, gem, style_index); }
  bool operator<(const DeadStyleInfo& o) const { return key() < o.key(); }
  template <typename OP>
  void distribute(OP& op) {
    op("zone", &zone);
    op("gem", &gem);
    op("style_index", &style_index);
  }
};

std::vector<const GemStyle*> styles_now() {
  return World::style_list ? World::style_list() : std::vector<const GemStyle*>{};
}

// Zones whose names start with x- are kept out of the name lookup, so a record naming one fails as
// missing.
bool special(const Zone& z) { return z.name.rfind("x-", 0) == 0; }

// Printable ASCII bytes are kept as they are and any other byte becomes '?', for the error
// message.
std::string fourcc_text(const unsigned char bytes[4]) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(bytes[i] >= 0x20 && bytes[i] <= 0x7E ? char(bytes[i]) : '?');
  return out;
}

using Named = std::pair<std::string, std::string>;

}  // namespace

std::unique_ptr<World> World::load(std::istream& from, std::string* error) {
  if (error) error->clear();
  auto world = std::make_unique<World>();
  // Returns null so that each check can end the load with return fail(...); the half-built world
  // is freed along with it.
  const auto fail = [&](const std::string& message) -> std::unique_ptr<World> {
    if (error)
      error->append(message);
    else
      log_warning() << "Error loading world: " << message << std::endl;
    return nullptr;
  };

  unsigned char code[4] = {0, 0, 0, 0};
  from.read(reinterpret_cast<char*>(code), 4);
  uint32_t fourcc = 0;
  // Assembled with code[0] as the lowest byte; a short read leaves zeroed bytes in place, and the
  // comparison then fails.
  for (int i = 3; i >= 0; --i) fourcc = (fourcc << 8) | code[i];
  if (fourcc != WorldFourcc) return fail("missing or unknown fourcc '" + fourcc_text(code) + "'");

  std::vector<DeadConnection> cons;
  std::vector<DeadStyleInfo> styles;
  {
    ReadData r(from);
    r.offset = 4;
    // The fields are read in the order name, cons, styles, start, the same order save() writes
    // them.
    StackName top(r.stack, "world");
    r("name", &world->name);
    r("cons", &cons);
    r("styles", &styles);
    r("start", &world->start_side);
    if (!r.errors.empty()) return fail(r.errors);
  }
  if (world->start_side.up_dir >= Directions)
    return fail("start side up_dir " + std::to_string(world->start_side.up_dir) + " is not below 8");

  // Portal sides by (zone name, portal name); the start side's zone name is empty.
  std::map<Named, PortalConnection> portals;
  portals.emplace(Named("", world->start_side.name), PortalConnection{nullptr, &world->start_side, false});
  for (const Zone* z : Zone::all_zones) {
    if (special(*z)) continue;
    // For a repeated zone/portal name, emplace keeps the first zone loaded; later ones are only
    // warned about.
    for (const PortalSide& p : z->portals)
      if (!portals.emplace(Named(z->name, p.name), PortalConnection{z, &p, false}).second)
        log_warning() << "Watch out: zone/portal " << z->name << "/" << p.name << " is ambiguous." << std::endl;
  }

  std::set<const Zone*> zones;
  // Both ends must resolve and neither may already be connected; a side joined to itself passes,
  // since its second emplace finds the key present and changes nothing.
  for (const DeadConnection& c : cons) {
    auto a = portals.find(Named(c.from_zone, c.from_portal));
    if (a == portals.end()) return fail("missing zone/portal " + c.from_zone + "/" + c.from_portal);
    auto b = portals.find(Named(c.to_zone, c.to_portal));
    if (b == portals.end()) return fail("missing zone/portal " + c.to_zone + "/" + c.to_portal);
    // A side in two connections would leave their ends disagreeing.
    for (const auto* end : {&*a, &*b})
      if (world->connections.count(end->second.side))
        return fail("zone/portal " + end->first.first + "/" + end->first.second + " is in two connections");
    world->connections.emplace(a->second.side, PortalConnection{b->second.zone, b->second.side, c.flip});
    world->connections.emplace(b->second.side, PortalConnection{a->second.zone, a->second.side, c.flip});
    // The start side adds a null zone to the set; the pass over Zone::all_zones never erases it,
    // so it never reaches world->zones.
    zones.insert(a->second.zone);
    zones.insert(b->second.zone);
  }
  // By name; zones of one name keep their loading order, not their addresses.
  for (const Zone* z : Zone::all_zones)
    if (zones.erase(z)) world->zones.push_back(z);
  std::stable_sort(world->zones.begin(), world->zones.end(),
                   [](const Zone* x, const Zone* y) { return x->name < y->name; });

  // Only collectable gems of the world's zones can be named; for a repeated zone/gem name, the
  // zone first in name order wins.
  std::map<Named, const Gem*> gems;
  for (const Zone* z : world->zones)
    for (const Gem& g : z->gems)
      if (g.collectable() && !gems.emplace(Named(z->name, g.name), &g).second)
        log_warning() << "Watch out: zone/gem " << z->name << "/" << g.name << " is ambiguous" << std::endl;

  const std::vector<const GemStyle*> list = styles_now();
  for (const DeadStyleInfo& s : styles) {
    auto g = gems.find(Named(s.zone, s.gem));
    if (g == gems.end()) return fail("Missing zone/gem " + s.zone + "/" + s.gem);
    if (s.style_index >= list.size())
      return fail("Bad style index " + std::to_string(s.style_index) + " for zone/gem " + s.zone + "/" + s.gem);
    // A second entry for the same gem keeps the first style.
    world->gem_styles.emplace(g->second, list[s.style_index]);
  }
  // Every collectable gem needs a look: saving the world relies on it.
  for (const Zone* z : world->zones)
    for (const Gem& g : z->gems)
      if (g.collectable() && !world->gem_styles.count(&g)) return fail("No style for zone/gem " + z->name + "/" + g.name);

  // Sides, gems and paths are numbered only once every name has resolved.
  world->init();
  return world;
}

void World::save(std::ostream& to) const {
  WriteData w(to);
  const uint32_t fourcc = WorldFourcc;
  w("fourcc", &fourcc);
  w("name", &name);

  std::vector<DeadConnection> cons;
  // The map has no fixed order and holds every connection from both ends.
  for (const auto& [side, other] : connections) {
    auto back = connections.find(other.side);
    ASSERT(back != connections.end() && back->second.side == side && back->second.flip == other.flip);
    DeadConnection c;
    // The zone of side itself comes from the reverse entry, as a PortalConnection names only the
    // zone of the side it points to.
    c.from_zone = back->second.zone ? back->second.zone->name : "";
    c.from_portal = side->name;
    c.to_zone = other.zone ? other.zone->name : "";
    c.to_portal = other.side->name;
    c.flip = other.flip;
    // Each connection once, from its smaller end.
    if (c.from_zone < c.to_zone || (c.from_zone == c.to_zone && !(c.to_portal < c.from_portal)))
      cons.push_back(std::move(c));
  }
  // With ends a/p and b/q only the entry from a/p survives, and a side joined to itself is kept
  // once; sorting then gives the order that the map iteration lacks.
  std::sort(cons.begin(), cons.end());
  w("cons", &cons);

  const std::vector<const GemStyle*> list = styles_now();
  std::vector<DeadStyleInfo> styles;
  // Each collectable gem of the world's zones is stored with its style's position in the current
  // list; a gem without a style, or a style not in the list, fails the asserts.
  for (const Zone* z : zones)
    for (const Gem& g : z->gems) {
      if (!g.collectable()) continue;
      auto s = gem_styles.find(&g);
      ASSERT(s != gem_styles.end() && "every collectable gem has a style");
      auto at = std::find(list.begin(), list.end(), s->second);
      ASSERT(at != list.end() && "styles come from the list");
      styles.push_back(DeadStyleInfo{z->name, g.name, uint8_t(at - list.begin())});
    }
  std::sort(styles.begin(), styles.end());
  w("styles", &styles);
  // The start side is written last, where load() reads it.
  w("start", &start_side);
}

bool save_world(const GamePath& path, const World& world) {
  GameData::SaveFile file(path);
  // Nothing is written when the file cannot be opened; otherwise the result is whatever commit()
  // reports, since save() checks nothing itself.
  if (!file.is_open()) return false;
  world.save(file.stream());
  return file.commit();
}
