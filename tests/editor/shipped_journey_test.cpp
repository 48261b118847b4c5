// Whole journeys through the shipped worlds on the shipped game paths: from
// the lab, zone by zone along the world's connections, each zone crossed by
// a recorded path that the simulation replays, back to the start side and
// its ending. Every shipped world can be finished with all its gems, the
// shipped worlds together hand out every gem style, one of them holds all
// fourteen on one journey, and one can be finished with the gravity turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/shipped_data.h"
#include "editor/shipped_worlds.h"
#include "editor/journey_search.h"
#include "sim/path.h"
#include "world/world.h"

namespace editor_shipped_journey_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

constexpr size_t StyleCount = 14;

char style_slots[StyleCount];
std::vector<const GemStyle*> fourteen_styles() {
  std::vector<const GemStyle*> list;
  for (char& c : style_slots) list.push_back(reinterpret_cast<const GemStyle*>(&c));
  return list;
}
size_t style_index(const GemStyle* s) { return size_t(reinterpret_cast<const char*>(s) - style_slots); }

// What a journey showed: the gem scenes by style index (a gem taken again
// is the shadow, -1) and the ending.
struct Played {
  std::vector<int> scenes;
  std::string ending;
};

// Whether a zone entered at `at` opens ahead: the vehicle comes out moving
// along (u.y, -u.x), u the portal's up direction, and some collectable gem
// or other portal lies level with the portal or beyond it that way. Else
// the arrival faces a wall with everything behind it.
bool opens_ahead(const Zone& z, const PortalSide& at) {
  const Vector2d u = DirectionVectors[at.up_dir % Directions];
  const auto not_behind = [&](double x, double y) { return (x - at.pos.x) * u.y - (y - at.pos.y) * u.x >= 0.0; };
  for (const PortalSide& p : z.portals)
    if (&p != &at && not_behind(p.pos.x, p.pos.y)) return true;
  for (const Gem& g : z.gems)
    if (g.collectable() && not_behind(g.pos.x, g.pos.y)) return true;
  return false;
}

// Whether the world's first zone opens ahead where the start enters it,
// and with `around` also every arrival of leaving it by another side.
bool starts_ahead(const World& w, bool around) {
  const PortalConnection& first = w.connections.at(&w.start_side);
  if (!opens_ahead(*first.zone, *first.side)) return false;
  if (around)
    for (const PortalSide& s : first.zone->portals) {
      const PortalConnection& next = w.connections.at(&s);
      if (&s != first.side && !opens_ahead(*next.zone, *next.side)) return false;
    }
  return true;
}

class ShippedJourneys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    saved_zones = Zone::all_zones;
    Zone::all_zones.clear();
    load_shipped_zones(zones, problems);
    Zone::fill_tiers();
    for (const auto& [name, p] : load_shipped_paths(problems)) index.add(p);
    saved_styles = World::style_list;
    World::style_list = fourteen_styles;
  }
  static void TearDownTestSuite() {
    World::style_list = saved_styles;
    index = PathIndex();
    Zone::all_zones = saved_zones;
    Zone::fill_tiers();
    zones.clear();
  }
  void SetUp() override { ASSERT_EQ(problems, ""); }

  static std::vector<std::string> world_files() {
    std::set<std::string> out;
    for (const auto& size : std::filesystem::directory_iterator(ShippedRoot + "/worlds"))
      for (const auto& file : std::filesystem::directory_iterator(size.path())) out.insert(file.path().string());
    return {out.begin(), out.end()};
  }

  static std::unique_ptr<World> load_world(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string error;
    std::unique_ptr<World> w = World::load(in, &error);
    EXPECT_TRUE(w) << file << ": " << error;
    return w;
  }

  // Plays the journey by the travel rules: the lab's portal leads where the
  // start side is joined, each path must start at the side and in the
  // world state the last connection gives, and must replay on the
  // simulation; the journey must end at the start side with its last path.
  static Played play(const World& w, const Journey& j) {
    Played out;
    const Zone* lab = nullptr;
    for (const Zone* z : Zone::all_zones)
      if (z->name == "x-lab") lab = z;
    EXPECT_TRUE(lab && lab->portals.size() == 1 && lab->portals[0].up_dir == w.start_side.up_dir);
    PortalConnection at = w.connections.at(&w.start_side);
    WorldState state = through_portal(w.start_side, WorldState(), *at.side, at.flip);
    std::set<const Gem*> taken;
    for (size_t i = 0; i < j.paths.size(); ++i) {
      const Path& p = *j.paths[i];
      SCOPED_TRACE(p.key());
      EXPECT_NE(at.zone, nullptr) << "the journey went on past the start side";
      if (!at.zone) return out;
      EXPECT_EQ(p.zone, at.zone);
      EXPECT_EQ(p.from_portal, at.side);
      EXPECT_EQ(p.world_state.value, state.value);
      std::string message;
      CaptureStderr();
      const bool valid = p.validate(&message, nullptr);
      GetCapturedStderr();
      EXPECT_TRUE(valid) << message;
      for (const Gem* g : p.gems) {
        if (!g->collectable()) continue;
        if (!taken.insert(g).second) {
          out.scenes.push_back(-1);
          continue;
        }
        auto s = w.gem_styles.find(g);
        EXPECT_NE(s, w.gem_styles.end()) << g->name;
        if (s != w.gem_styles.end()) out.scenes.push_back(int(style_index(s->second)));
      }
      const PortalConnection next = w.connections.at(p.to_portal);
      state = through_portal(*p.to_portal, state, *next.side, next.flip);
      at = next;
    }
    EXPECT_EQ(at.zone, nullptr) << "the journey stopped short of the start side";
    if (!at.zone) out.ending = journey_end_tag(state, taken.size(), w.gem_ids.size());
    return out;
  }

  static inline std::vector<std::unique_ptr<Zone>> zones;
  static inline std::vector<Zone*> saved_zones;
  static inline PathIndex index;
  static inline std::string problems;
  static inline std::vector<const GemStyle*> (*saved_styles)() = nullptr;
};

TEST_F(ShippedJourneys, EveryWorldIsFinishedWithAllItsGems) {
  const std::vector<std::string> files = world_files();
  ASSERT_FALSE(files.empty());
  std::set<int> styles;
  bool whole_story = false;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::unique_ptr<World> w = load_world(file);
    ASSERT_TRUE(w);
    const auto journeys = find_journeys(*w, index);
    ASSERT_TRUE(journeys.count("end-full"));
    const Journey& j = journeys.at("end-full");
    const Played played = play(*w, j);
    EXPECT_EQ(played.ending, "end-full");
    std::set<int> shown;
    for (int s : played.scenes)
      if (s >= 0) shown.insert(s);
    EXPECT_EQ(shown.size(), w->gem_ids.size());
    styles.insert(shown.begin(), shown.end());
    whole_story = whole_story || shown.size() == StyleCount;
    // The claims agree: the best journey they promise takes every gem.
    uint32_t most = 0;
    CaptureStdout();
    CaptureStderr();
    w->solve(&most, nullptr);
    GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_EQ(most, w->gem_ids.size());
  }
  EXPECT_EQ(styles.size(), StyleCount) << "gem styles some shipped world hands out";
  EXPECT_TRUE(whole_story) << "no shipped world shows a team every gem scene on one journey";
}

// The journey's other endings are reached in some shipped world: leaving
// through the side joined to the start with the gravity turned (and the
// world not mirrored), with the world mirrored, or with some gems only.
TEST_F(ShippedJourneys, TheOtherEndingsAreReachedInSomeWorld) {
  std::vector<std::unique_ptr<World>> loaded;
  std::vector<std::map<std::string, Journey>> journeys;
  for (const std::string& file : world_files()) {
    loaded.push_back(load_world(file));
    ASSERT_TRUE(loaded.back());
    journeys.push_back(find_journeys(*loaded.back(), index));
  }
  for (const std::string tag : {"end-badgravity", "end-badmirror", "end-some"}) {
    SCOPED_TRACE(tag);
    size_t i = 0;
    while (i < loaded.size() && !journeys[i].count(tag)) ++i;
    ASSERT_LT(i, loaded.size()) << "no shipped world reaches it";
    const Journey& j = journeys[i].at(tag);
    EXPECT_EQ(play(*loaded[i], j).ending, tag);
    EXPECT_EQ(j.arrival.gravity_dir() != 0 && !j.arrival.mirrored(), tag == "end-badgravity");
    EXPECT_EQ(j.arrival.mirrored(), tag == "end-badmirror");
  }
}

// Writes the shipped world files from the shipped levels. Run it by hand
// after changing the levels or the paths:
//   editor_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteShippedWorlds'
// Each world is grown by generation from the first seed at or after the
// last one used that gives a world the shipped paths can finish with every
// gem and whose first zone opens ahead where the start enters it; the
// first large world must also be finishable with the gravity turned, and
// the last one with the mirror turned unless an earlier world is, and the
// last one must hold every world zone the others leave out. A small world
// takes, when one lies among the next thousand seeds, a seed whose first
// zone also leads by each of its other sides to an arrival that opens ahead.
// Each world's gems then take the next styles of the list in turn
// (hand_out_gem_styles): across the shipped worlds every style is handed
// out, and the whole world holds all fourteen.
TEST_F(ShippedJourneys, DISABLED_WriteShippedWorlds) {
  struct Size {
    std::string dir;
    uint32_t gems;
    uint64_t first_seed;
    uint32_t count;
  };
  const std::vector<Size> sizes = {{"1-small", 3, 11, 3}, {"2-large", 6, 21, 3}, {"3-whole", 14, 31, 1}};
  const std::vector<const GemStyle*> list = World::style_list();
  size_t next_style = 0;
  std::vector<std::filesystem::path> written;
  bool mirror_end = false;
  // World zones no world written so far uses: the last world takes them all in.
  std::set<const Zone*> unused;
  for (const Zone* z : Zone::all_zones)
    if (z->name.rfind("x-", 0) != 0) unused.insert(z);
  for (const Size& size : sizes) {
    const std::string dir = ShippedRoot + "/worlds/" + size.dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    uint64_t seed = size.first_seed;
    for (uint32_t i = 0; i < size.count; ++i, ++seed) {
      World w;
      // The first seed from `seed` on, below `end`, whose world is taken
      // here; the world is left in w.
      const auto search = [&](uint64_t end, bool around) -> std::optional<uint64_t> {
        for (uint64_t s = seed; s < end; ++s) {
          CaptureStdout();
          CaptureStderr();
          w.generate(s, size.gems);
          GetCapturedStdout();
          GetCapturedStderr();
          if (w.gem_ids.size() != size.gems || !starts_ahead(w, around)) continue;
          const auto journeys = find_journeys(w, index);
          if (!journeys.count("end-full")) continue;
          if (size.gems == 6 && i == 0 && !journeys.count("end-badgravity")) continue;
          const bool last = &size == &sizes.back() && i + 1 == size.count;
          if (last && !mirror_end && !journeys.count("end-badmirror")) continue;
          if (last && !std::all_of(unused.begin(), unused.end(), [&](const Zone* z) {
                return std::find(w.zones.begin(), w.zones.end(), z) != w.zones.end();
              }))
            continue;
          mirror_end = mirror_end || journeys.count("end-badmirror");
          return s;
        }
        return std::nullopt;
      };
      std::optional<uint64_t> found;
      if (size.gems == 3) found = search(seed + 1000, true);
      if (!found) found = search(size.first_seed + 100000, false);
      ASSERT_TRUE(found);
      seed = *found;
      for (const Zone* z : w.zones) unused.erase(z);
      next_style = hand_out_gem_styles(w, list, next_style);
      written.push_back(dir + "/" + w.name);
      std::ofstream out(written.back(), std::ios::binary);
      w.save(out);
      out.close();
      ASSERT_TRUE(out) << written.back();
      std::printf("%s/%s\n", size.dir.c_str(), w.name.c_str());
    }
  }
  // The styles were handed out in this order; the check of the files
  // reads them back in its own.
  EXPECT_EQ(written, shipped_world_files(ShippedRoot + "/worlds"));
}

}  // namespace

}  // namespace editor_shipped_journey_test
