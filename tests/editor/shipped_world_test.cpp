// The shipped level texts make a game: a lab, a tutorial room, and enough
// world zones that generation grows a whole world from them for any seed;
// the shipped world files resolve against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/edit.h"
#include "editor/shipped_worlds.h"
#include "world/world.h"
#include "test_data.h"

namespace editor_shipped_world_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

const std::string GameRoot = std::string(ORMIK_TEST_DATA) + "/../../data";

char style_slots[14];
std::vector<const GemStyle*> fourteen_styles() {
  std::vector<const GemStyle*> list;
  for (char& c : style_slots) list.push_back(reinterpret_cast<const GemStyle*>(&c));
  return list;
}

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

uint32_t collectable(const Zone& z) {
  uint32_t n = 0;
  for (const Gem& g : z.gems) n += g.collectable() ? 1 : 0;
  return n;
}

// Every shipped level text built (without art) into Zone::all_zones, in
// name order as the loader lists them.
class ShippedWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GameRoot + "/e_levels"))
      names.insert(entry.path().filename().string());
    for (const std::string& name : names) {
      std::ifstream in(GameRoot + "/e_levels/" + name, std::ios::binary);
      Edit edit(name);
      CaptureStderr();
      const bool ok = edit.load(in);
      Zone* z = edit.make_zone(false).release();
      const std::string err = GetCapturedStderr();
      if (!ok || !err.empty()) load_errors += name + " (loaded: " + (ok ? "yes" : "no") + ")\n" + err;
      Zone::all_zones.push_back(z);
    }
    Zone::fill_tiers();
    saved_styles = World::style_list;
    World::style_list = fourteen_styles;
  }
  static void TearDownTestSuite() {
    for (Zone* z : Zone::all_zones) delete z;
    Zone::all_zones.clear();
    Zone::fill_tiers();
    World::style_list = saved_styles;
  }
  // A failure in the suite's set-up would mark its tests skipped; each test
  // fails on it instead.
  void SetUp() override { ASSERT_EQ(load_errors, "") << "shipped level texts"; }

  static const Zone* find(const std::string& name) {
    for (const Zone* z : Zone::all_zones)
      if (z->name == name) return z;
    return nullptr;
  }

  // The world zones generation may use: no "x-" names, every gem claimed.
  static std::vector<const Zone*> world_zones() {
    std::vector<const Zone*> out;
    for (const Zone* z : Zone::all_zones)
      if (!starts_with(z->name, "x-")) out.push_back(z);
    return out;
  }

  // A generated world as the game needs it: every zone a world zone, every
  // portal side joined both ways, the start leading into a zone, each gem
  // its own style, a journey that can take every gem and come home, and a
  // record that saves and loads back to the same bytes.
  static void expect_playable(World& w, uint32_t wanted) {
    ASSERT_FALSE(w.zones.empty()) << w.name;
    uint32_t gems = 0;
    for (const Zone* z : w.zones) {
      EXPECT_FALSE(starts_with(z->name, "x-")) << w.name;
      gems += collectable(*z);
      for (const PortalSide& s : z->portals) {
        auto c = w.connections.find(&s);
        ASSERT_NE(c, w.connections.end()) << w.name << " " << z->name << "/" << s.name;
        EXPECT_EQ(w.connections.at(c->second.side).side, &s) << w.name;
      }
    }
    EXPECT_LE(gems, wanted) << w.name;
    EXPECT_EQ(w.gem_styles.size(), gems) << w.name;
    std::set<const GemStyle*> styles;
    for (const auto& [gem, style] : w.gem_styles) styles.insert(style);
    EXPECT_EQ(styles.size(), gems) << w.name;
    auto start = w.connections.find(&w.start_side);
    ASSERT_NE(start, w.connections.end()) << w.name;
    EXPECT_NE(start->second.zone, nullptr) << w.name;

    uint32_t most = 0, ticks = 0;
    CaptureStdout();
    CaptureStderr();
    w.solve(&most, &ticks);
    GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_EQ(most, gems) << w.name;

    std::stringstream once;
    w.save(once);
    std::string error;
    std::unique_ptr<World> back = World::load(once, &error);
    ASSERT_TRUE(back) << w.name << ": " << error;
    std::ostringstream twice;
    back->save(twice);
    EXPECT_EQ(twice.str(), once.str()) << w.name;
  }

  static std::vector<const GemStyle*> (*saved_styles)();
  static inline std::string load_errors;
};

std::vector<const GemStyle*> (*ShippedWorld::saved_styles)() = nullptr;

TEST_F(ShippedWorld, LabAndTutorialRoomAreThere) {
  const Zone* lab = find("x-lab");
  ASSERT_NE(lab, nullptr);
  ASSERT_EQ(lab->portals.size(), 1u);
  // Leaving the lab stands for leaving the world's start side.
  EXPECT_EQ(lab->portals[0].up_dir, World().start_side.up_dir);
  EXPECT_FALSE(lab->music.empty());

  const Zone* tutorial = find("x-t-move");
  ASSERT_NE(tutorial, nullptr);
  EXPECT_FALSE(tutorial->portals.empty());
  EXPECT_FALSE(tutorial->statics.empty());
  EXPECT_FALSE(Zone::a_zones.empty());
  EXPECT_FALSE(Zone::b_zones.empty());
}

TEST_F(ShippedWorld, WorldZonesCanBeGrownFrom) {
  const std::vector<const Zone*> zones = world_zones();
  ASSERT_GE(zones.size(), 4u);
  for (const Zone* z : zones) {
    SCOPED_TRACE(z->name);
    EXPECT_GE(z->portals.size(), 3u);
    EXPECT_EQ(collectable(*z), 1u);
    EXPECT_TRUE(z->mirror_agnostic());
    EXPECT_FALSE(z->music.empty());
    // Each portal can be entered in either mirror state (gravity down) and
    // every portal left, the same one included, taking the gem: so a
    // journey can always turn back the way it came.
    std::set<std::tuple<uint16_t, uint8_t, uint8_t>> routes;
    for (const Claim& c : z->claims)
      if (c.gems == 1 && c.ticks > 0 && c.ticks < 0x80000000u) routes.emplace(c.state.value, c.from, c.to);
    for (uint16_t state : {0, 1})
      for (uint8_t a = 0; a < z->portals.size(); ++a)
        for (uint8_t b = 0; b < z->portals.size(); ++b)
          EXPECT_TRUE(routes.count({state, a, b})) << int(state) << " " << int(a) << " " << int(b);
  }
}

TEST_F(ShippedWorld, GenerationGivesAPlayableWorldForAnySeed) {
  // As many gems as there are styles, or as the zones hold when fewer.
  uint32_t total = 0;
  for (const Zone* z : world_zones()) total += collectable(*z);
  const uint32_t most = std::min(total, 14u);
  for (uint32_t wanted : {1u, 3u, most})
    for (uint64_t seed = 0; seed < 40; ++seed) {
      World w;
      CaptureStdout();
      CaptureStderr();
      w.generate(seed * 7919 + wanted, wanted);
      GetCapturedStdout();
      const std::string err = GetCapturedStderr();
      EXPECT_EQ(err, "") << seed;
      expect_playable(w, wanted);
      // The chain never runs dry: the world holds all the gems asked for.
      uint32_t gems = 0;
      for (const Zone* z : w.zones) gems += collectable(*z);
      EXPECT_EQ(gems, wanted) << w.name;
    }
}

// A world's connections by zone and side names, as generation decides them.
std::map<std::string, std::string> wiring(const World& w) {
  const auto name = [](const Zone* z, const PortalSide* s) { return (z ? z->name : "") + "/" + s->name; };
  std::map<std::string, std::string> out;
  for (const auto& [side, to] : w.connections)
    out[name(w.connections.at(to.side).zone, side)] = name(to.zone, to.side) + (to.flip ? " flipped" : "");
  return out;
}

// A world's gem styles by zone and gem names, as positions in the list.
std::map<std::string, size_t> styles_of(const World& w) {
  const std::vector<const GemStyle*> list = World::style_list();
  std::map<std::string, size_t> out;
  for (const Zone* z : w.zones)
    for (const Gem& g : z->gems) {
      auto s = w.gem_styles.find(&g);
      if (s != w.gem_styles.end())
        out[z->name + "/" + g.name] = size_t(std::find(list.begin(), list.end(), s->second) - list.begin());
    }
  return out;
}

// Every shipped world file names shipped zones and gems and makes a
// playable world; teams pick theirs from these, and every world zone is
// met in some of them. Each file is, byte for byte, the generator's world
// for the seed in its name with the gem styles handed out as the writer
// hands them out across the files.
TEST_F(ShippedWorld, ShippedWorldFilesLoad) {
  const std::vector<std::filesystem::path> files = shipped_world_files(GameRoot + "/worlds");
  ASSERT_FALSE(files.empty());
  std::set<std::string> met;
  size_t next_style = 0;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream record(bytes, std::ios::binary);
    std::string error;
    std::unique_ptr<World> w = World::load(record, &error);
    ASSERT_TRUE(w) << error;
    expect_playable(*w, 14);
    for (const Zone* z : w->zones) met.insert(z->name);

    EXPECT_EQ(w->name, file.filename().string());
    ASSERT_TRUE(starts_with(w->name, "world-")) << w->name;
    uint64_t seed = 0;
    const char* digits = w->name.c_str() + 6;
    const char* end = w->name.c_str() + w->name.size();
    const auto [stop, ec] = std::from_chars(digits, end, seed);
    ASSERT_TRUE(ec == std::errc() && stop == end && digits != end) << w->name;
    const size_t gems = w->gem_ids.size();
    ASSERT_TRUE(gems >= 1 && gems <= World::style_list().size()) << gems << " gems";
    World generated;
    CaptureStdout();
    CaptureStderr();
    generated.generate(seed, uint32_t(gems));
    GetCapturedStdout();
    GetCapturedStderr();
    next_style = hand_out_gem_styles(generated, World::style_list(), next_style);
    // The differences said readably first; the bytes are what must agree.
    EXPECT_EQ(wiring(*w), wiring(generated));
    EXPECT_EQ(styles_of(*w), styles_of(generated));
    std::ostringstream expected(std::ios::binary);
    generated.save(expected);
    EXPECT_TRUE(expected.str() == bytes) << "the file differs from the generator's world";
  }
  for (const Zone* z : world_zones()) EXPECT_TRUE(met.count(z->name)) << z->name << " is in no shipped world";
}

}  // namespace

}  // namespace editor_shipped_world_test
