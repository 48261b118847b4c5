#pragma once
// The world a team travels: zones whose portal sides are joined in pairs by
// connections, a start side that lies in no zone, and the numbering of
// portal sides and collectable gems that the best-time searches index by.
// Filled by a world record or the generator, made ready by init(), then
// only read (by the main thread and the best-time computer's worker at once).
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/game_data.h"
#include "world/zone.h"

struct GemStyle;  // world rendering: the look of a collectable gem

// The other end of a connection.
struct PortalConnection {
  const Zone* zone = nullptr;  // null when side is the world's start side
  const PortalSide* side = nullptr;
  bool flip = false;  // handed to through_portal
};

// One claim as an edge between portal states (16 x portal id + world state).
// Ordered by from, to, gems, then ticks.
struct PortalPath {
  uint32_t portal_state_from = 0;
  uint32_t portal_state_to = 0;
  uint32_t ticks = 0;  // never 0
  uint32_t gems = 0;   // bit i: world gem id i

  bool operator==(const PortalPath&) const = default;
  bool operator<(const PortalPath& o) const;
};

struct World {
  // Flags of a best_ticks_to entry, the rest being ticks.
  static constexpr uint32_t OPEN_BIT = 0x80000000u;
  static constexpr uint32_t PENDING_BIT = 0x40000000u;
  static constexpr uint32_t TICKS_MASK = 0x3FFFFFFFu;
  // The largest search table solve() builds (entries); larger worlds are
  // refused with a warning.
  static constexpr uint64_t MaxSearchStates = uint64_t(1) << 26;

  std::string name;
  PortalSide start_side;
  std::vector<const Zone*> zones;  // byte-wise order of names; owned by Zone::all_zones
  std::unordered_map<const PortalSide*, PortalConnection> connections{10};
  std::unordered_map<const Gem*, const GemStyle*> gem_styles{10};
  std::unordered_map<const Gem*, uint32_t> gem_ids{10};
  std::unordered_map<const PortalSide*, uint32_t> portal_ids{10};
  std::vector<PortalPath> paths;
  std::vector<uint32_t> best_ticks_to;  // solve()'s working table

  // The gem styles that world records and generation name by position: the
  // world rendering's list of styles, handed over as pointers so that this
  // library draws nothing. Unset (or empty), every style entry of a record
  // fails to load.
  static std::vector<const GemStyle*> (*style_list)();

  World() = default;
  // Connections point at start_side, so a world is never copied.
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Numbers the portal sides (start_side 0, then zone by zone) and the
  // collectable gems, and turns the zones' claims into sorted paths. Claims
  // with bad portals or gems, or entering through an unconnected portal,
  // are skipped with a message. Running it again gives the same result.
  void init();

  // Over the claims: the most gems a journey from the start back to the
  // start can take, and the fewest ticks for that many. Either pointer may
  // be null. After init(), at most once per init().
  void solve(uint32_t* gems, uint32_t* ticks);

  // Reads a world record ("Wrl2") from the stream's position and resolves
  // its names against Zone::all_zones; the world comes back ready (init()
  // has run), or null when the record is unusable. With `error` the reason
  // goes there (and nothing is logged), else to the warning stream.
  static std::unique_ptr<World> load(std::istream& from, std::string* error = nullptr);
  // Writes the world's record, lists sorted, so equal worlds give equal
  // bytes. The stream's state is the caller's to check.
  void save(std::ostream& to) const;

  // Replaces the world with one grown at random from the loaded zones,
  // holding at most wanted_gems collectable gems (1 to the number of gem
  // styles). The same seed and zones give the same world.
  void generate(uint64_t seed, uint32_t wanted_gems);
};

// The cut-scene tag of a journey that ends by leaving through the side
// joined to the start: `arrival` is the world state through that
// connection; `journey_gems` of the world's `world_gems` were taken.
const char* journey_end_tag(WorldState arrival, size_t journey_gems, size_t world_gems);

// Replaces the world file at path safely (temporary file + rename); false,
// with the reason logged, when anything failed; the old file then stays.
bool save_world(const GamePath& path, const World& world);
