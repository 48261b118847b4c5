/*
 * Tests the binary world record: loading a hand-built record into a World, the exact error text
 * for malformed, cut or inconsistent records, warnings for ambiguous names, the sorted form that
 * save writes and its round trip, and writing a world file to disk. Before each case the fixture
 * registers three zones in Zone::all_zones and points World::style_list at fourteen fake style
 * addresses, and it clears both afterwards. Records are written by Record, field by field, so each
 * field's order and width is spelled out in the test and not taken from the reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/stderr_capture.h"
#include "core/user_dir_fixture.h"
#include "world/world.h"

namespace world_zone_world_file_test {

namespace {

// Stand-ins for the fourteen gem styles: only their addresses matter here.
struct StyleSlots {
  char slots[14] = {};
  // Returns the address of slot i. A style index in a record is checked against this, so index 9
  // in a record must resolve to style_slots.at(9).
  const GemStyle* at(size_t i) const { return reinterpret_cast<const GemStyle*>(&slots[i]); }
};
StyleSlots style_slots;
// Lists the slots in order, so a record's style index i maps to list[i]. World::style_list is
// given this function, not its result.
std::vector<const GemStyle*> fourteen_styles() {
  std::vector<const GemStyle*> list;
  for (size_t i = 0; i < 14; ++i) list.push_back(style_slots.at(i));
  return list;
}

// Writes a world record field by field, independently of the reader.
struct Record {
  std::string bytes;
  // Every other writer goes through here, so integers and doubles go out in host byte order at
  // their full width.
  Record& raw(const void* p, size_t n) {
    bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  Record& u8(uint8_t v) { return raw(&v, 1); }
  Record& u32(uint32_t v) { return raw(&v, 4); }
  Record& u64(uint64_t v) { return raw(&v, 8); }
  Record& f64(double v) { return raw(&v, 8); }
  // A string is an eight-byte length followed by its bytes, with no terminator. For example, "w"
  // takes 8 + 1 = 9 bytes.
  Record& str(const std::string& s) {
    u64(s.size());
    return raw(s.data(), s.size());
  }
  // A connection is four strings (the from zone, the from portal, the to zone and the to portal)
  // and then a flip byte. An empty zone name with portal "start" names the world's start side.
  Record& con(const std::string& fz, const std::string& fp, const std::string& tz, const std::string& tp,
              uint8_t flip) {
    return str(fz).str(fp).str(tz).str(tp).u8(flip);
  }
  Record& style(const std::string& z, const std::string& g, uint8_t index) { return str(z).str(g).u8(index); }
  // Writes the start side: position (1, 2) as two doubles, up_dir as a u32, then its name. Every
  // record here puts it after the styles list.
  Record& start(const std::string& name = "start", uint32_t up_dir = 0) { return f64(1).f64(2).u32(up_dir).str(name); }
};

Zone make_zone(const std::string& name, std::vector<std::string> portals, std::vector<std::string> gems) {
  Zone z;
  z.name = name;
  for (const std::string& p : portals) {
    PortalSide s;
    s.name = p;
    z.portals.push_back(s);
  }
  for (const std::string& g : gems) {
    Gem gem;
    gem.name = g;
    // A gem named with a leading 'c' is collectable and any other is BURST. The "gem not
    // collectable" case relies on "burst" coming out BURST.
    gem.back_type = g[0] == 'c' ? Gem::COLLECT : Gem::BURST;
    z.gems.push_back(gem);
  }
  return z;
}

class WorldFile : public ::testing::Test {
 protected:
  void SetUp() override {
    zones.push_back(make_zone("beta", {"b0"}, {"cB"}));
    zones.push_back(make_zone("alpha", {"a0", "a1"}, {"cA", "burst"}));
    zones.push_back(make_zone("x-lab", {"out"}, {"cX"}));
    // all_zones holds addresses into zones, so the loader's resolved pointers can be compared with
    // &alpha and the like.
    for (Zone& z : zones) Zone::all_zones.push_back(&z);
    World::style_list = fourteen_styles;
  }
  void TearDown() override {
    Zone::all_zones.clear();
    World::style_list = nullptr;
  }
  // Returns the first zone of that name and throws if there is none.
  Zone& zone(const std::string& name) {
    for (Zone& z : zones)
      if (z.name == name) return z;
    throw std::runtime_error("no zone " + name);
  }

  // The record every case starts from: start - alpha.a0, alpha.a1 - beta.b0 flipped.
  static Record good(int cons = 2, int styles = 2) {
    Record r;
    r.raw("Wrl2", 4).str("test world");
    r.u64(cons);
    if (cons > 0) r.con("", "start", "alpha", "a0", 0);
    if (cons > 1) r.con("alpha", "a1", "beta", "b0", 1);
    r.u64(styles);
    if (styles > 0) r.style("alpha", "cA", 9);
    if (styles > 1) r.style("beta", "cB", 13);
    return r;
  }

  static std::unique_ptr<World> load(const std::string& bytes, std::string* error) {
    std::istringstream in(bytes, std::ios::binary);
    return World::load(in, error);
  }
  static std::string save(const World& w) {
    std::ostringstream out(std::ios::binary);
    w.save(out);
    return out.str();
  }

  std::vector<Zone> zones{};
};

}  // namespace

TEST_F(WorldFile, HandBuiltRecordLoads) {
  Zone& alpha = zone("alpha");
  Zone& beta = zone("beta");
  alpha.claims.push_back(Claim{WorldState::from_value(1), 0, 1, 1, 300});
  // Text after the record shows that load reads exactly the record's bytes and leaves the stream
  // just past it.
  std::istringstream in(good().start().bytes + "journey follows", std::ios::binary);
  // The error is preset, so the check below proves that a successful load clears it.
  std::string error = "stale";
  std::unique_ptr<World> w = World::load(in, &error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(error, "");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "journey follows");  // the stream stands after the record

  EXPECT_EQ(w->name, "test world");
  EXPECT_EQ(w->start_side.pos, Vector2d(1, 2));
  EXPECT_EQ(w->start_side.name, "start");
  // alpha comes before beta although beta was registered first, so the world's zones are in name
  // order.
  EXPECT_EQ(w->zones, (std::vector<const Zone*>{&alpha, &beta}));
  // Each of the two connections is stored from both of its ends.
  ASSERT_EQ(w->connections.size(), 4u);
  const PortalConnection& from_start = w->connections.at(&w->start_side);
  EXPECT_EQ(from_start.zone, &alpha);
  EXPECT_EQ(from_start.side, &alpha.portals[0]);
  // The start side belongs to no zone, so the reverse entry has a null zone.
  EXPECT_EQ(w->connections.at(&alpha.portals[0]).zone, nullptr);
  EXPECT_EQ(w->connections.at(&alpha.portals[0]).side, &w->start_side);
  EXPECT_EQ(w->connections.at(&alpha.portals[1]).side, &beta.portals[0]);
  EXPECT_TRUE(w->connections.at(&beta.portals[0]).flip);
  EXPECT_EQ(w->gem_styles.at(&alpha.gems[0]), style_slots.at(9));
  EXPECT_EQ(w->gem_styles.at(&beta.gems[0]), style_slots.at(13));
  EXPECT_EQ(w->gem_styles.size(), 2u);
  // init() has run.
  EXPECT_EQ(w->portal_ids.size(), 4u);
  EXPECT_EQ(w->gem_ids.size(), 2u);
  EXPECT_EQ(w->paths.size(), 1u);
}

TEST_F(WorldFile, RecordErrors) {
  const std::string good_start = good().start().bytes;
  Record bad_bool;
  // A flip byte of 2 is not a valid bool and must be rejected.
  bad_bool.raw("Wrl2", 4).str("w").u64(1).con("", "start", "alpha", "a0", 2).u64(0).start();
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"older code", "Wrl1" + good_start.substr(4), "missing or unknown fourcc 'Wrl1'"},
      {"empty", "", "missing or unknown fourcc '????" "'"},
      {"short code", std::string("W\x01", 2), "missing or unknown fourcc 'W???" "'"},
      {"cons count cut", good_start.substr(0, 4 + 8 + 10 + 3),
       "[30/world.cons.size] Failed reading uint64_t.\n"
       "[30/world.cons]  (see above) missing vector size\n"
       "[38/world.styles.size] Failed reading uint64_t.\n"
       "[38/world.styles]  (see above) missing vector size\n"
       "[38/world.start]  (see above/shouldn't happen) fail before distribute"},
      {"bad bool", bad_bool.bytes,
       "[66/world.cons.[0].flip] Reading bool got value 2.\n"
       "[66/world.cons]  (see above) missing vector item\n"
       "[74/world.styles.size] Failed reading uint64_t.\n"
       "[74/world.styles]  (see above) missing vector size\n"
       "[74/world.start]  (see above/shouldn't happen) fail before distribute"},
  };
  // Each case must fail and must produce exactly the listed message, including the follow-on
  // lines.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(load(c.bytes, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// Cases that differ from the good record only in their lists.
TEST_F(WorldFile, NameAndStyleErrors) {
  // Builds a record whose connections all have flip 0. A style's zone follows from the gem name:
  // cA and burst belong to alpha and every other gem to beta.
  const auto record = [](std::vector<std::vector<std::string>> cons, std::vector<std::pair<std::string, int>> styles,
                         uint32_t up_dir = 0) {
    Record r;
    r.raw("Wrl2", 4).str("w").u64(cons.size());
    for (const auto& c : cons) r.con(c[0], c[1], c[2], c[3], 0);
    r.u64(styles.size());
    for (const auto& [gem, index] : styles) r.style(gem == "cA" || gem == "burst" ? "alpha" : "beta", gem, uint8_t(index));
    return r.start("start", up_dir).bytes;
  };
  const std::vector<std::string> start_a0 = {"", "start", "alpha", "a0"};
  const std::vector<std::string> a1_b0 = {"alpha", "a1", "beta", "b0"};
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"special zone", record({start_a0, {"alpha", "a1", "x-lab", "out"}}, {{"cA", 0}}),
       "missing zone/portal x-lab/out"},
      {"no such portal", record({start_a0, {"alpha", "nope", "beta", "b0"}}, {}), "missing zone/portal alpha/nope"},
      {"no such far end", record({start_a0, {"alpha", "a1", "beta", "zz"}}, {}), "missing zone/portal beta/zz"},
      {"side in two connections", record({start_a0, a1_b0, {"beta", "b0", "alpha", "a1"}}, {{"cA", 0}, {"cB", 1}}),
       "zone/portal beta/b0 is in two connections"},
      {"gem not collectable", record({start_a0, a1_b0}, {{"burst", 0}}), "Missing zone/gem alpha/burst"},
      {"gem of a zone outside the world", record({start_a0}, {{"cA", 0}, {"cB", 1}}), "Missing zone/gem beta/cB"},
      {"style index past the list", record({start_a0, a1_b0}, {{"cA", 14}, {"cB", 1}}),
       "Bad style index 14 for zone/gem alpha/cA"},
      {"gem without a style", record({start_a0, a1_b0}, {{"cA", 13}}), "No style for zone/gem beta/cB"},
      {"start up_dir", record({start_a0}, {{"cA", 0}}, 8), "start side up_dir 8 is not below 8"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(load(c.bytes, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  std::string error;
  // Every portal is connected and both collectable gems have styles within 0..13, so this record
  // loads.
  EXPECT_TRUE(load(record({start_a0, a1_b0}, {{"cA", 13}, {"cB", 0}}), &error)) << error;
  // A start side without a connection loads (no journey can begin; the
  // best-time computer refuses such a world).
  std::unique_ptr<World> closed = load(record({a1_b0}, {{"cA", 13}, {"cB", 0}}), &error);
  ASSERT_TRUE(closed) << error;
  EXPECT_FALSE(closed->connections.count(&closed->start_side));

  // Without an error string the reason goes to the warning stream.
  StderrCapture capture;
  // A null error pointer sends the message to stderr instead.
  EXPECT_FALSE(load("Wrl1", nullptr));
  EXPECT_EQ(capture.text(), "Error loading world: missing or unknown fourcc 'Wrl1'\n");
}

TEST_F(WorldFile, AmbiguousNamesWarn) {
  // A second alpha with its own a0 makes the name alpha/a0 resolve two ways.
  zones.push_back(make_zone("alpha", {"a0"}, {}));  // a second zone of the same name
  Zone::all_zones.push_back(&zones.back());
  // Copying beta's gem gives beta two gems named cB.
  zone("beta").gems.push_back(zone("beta").gems[0]);  // two gems cB
  Record r = good();
  StderrCapture capture;
  std::string error;
  EXPECT_FALSE(load(r.start().bytes, &error));
  EXPECT_EQ(capture.text(),
            "Watch out: zone/portal alpha/a0 is ambiguous.\n"
            "Watch out: zone/gem beta/cB is ambiguous\n");
  // The first of the two has the style; the second has none, which a world must not have.
  EXPECT_EQ(error, "No style for zone/gem beta/cB");
}

TEST_F(WorldFile, SaveSortsAndRoundTrips) {
  zones.push_back(make_zone("gamma", {"g0", "g1", "g2"}, {"cG"}));
  Zone::all_zones.push_back(&zones.back());
  // Lists in reverse order, a side joined to itself, and a connection
  // written from its larger end.
  Record r;
  r.raw("Wrl2", 4).str("w").u64(4);
  // g2 joined to itself is stored once, so the world holds 2 + 2 + 2 + 1 = 7 entries below.
  r.con("gamma", "g2", "gamma", "g2", 1);
  r.con("gamma", "g1", "gamma", "g0", 0);
  r.con("beta", "b0", "alpha", "a1", 1);
  r.con("alpha", "a0", "", "start", 0);
  r.u64(3).style("gamma", "cG", 2).style("beta", "cB", 1).style("alpha", "cA", 0).start();
  std::string error;
  std::unique_ptr<World> w = load(r.bytes, &error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->connections.size(), 7u);

  Record want;
  want.raw("Wrl2", 4).str("w").u64(4);
  // The saved form lists connections from the start first, then by zone and portal, each written
  // from its smaller end (g0 before g1). Styles are listed in zone name order.
  want.con("", "start", "alpha", "a0", 0);
  want.con("alpha", "a1", "beta", "b0", 1);
  want.con("gamma", "g0", "gamma", "g1", 0);
  want.con("gamma", "g2", "gamma", "g2", 1);
  want.u64(3).style("alpha", "cA", 0).style("beta", "cB", 1).style("gamma", "cG", 2).start();
  const std::string saved = save(*w);
  EXPECT_EQ(saved, want.bytes);
  std::unique_ptr<World> again = load(saved, &error);
  ASSERT_TRUE(again) << error;
  // Saving a reloaded world gives the same bytes again, so the sorted form is stable.
  EXPECT_EQ(save(*again), saved);
}

TEST_F(WorldFile, ClaimsThroughUnconnectedPortalsAreSkipped) {
  Zone& alpha = zone("alpha");
  // a1 is left unconnected in the record below, so this claim is reported on stdout and skipped.
  // Only the a0 claim becomes a path.
  alpha.claims.push_back(Claim{WorldState::from_value(0), 1, 0, 0, 100});  // enters by a1
  alpha.claims.push_back(Claim{WorldState::from_value(1), 0, 0, 0, 100});  // enters by a0
  Record r;
  r.raw("Wrl2", 4).str("w").u64(1).con("", "start", "alpha", "a0", 0).u64(1).style("alpha", "cA", 3).start();
  testing::internal::CaptureStdout();
  std::string error;
  std::unique_ptr<World> w = load(r.bytes, &error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Claim through unconnected portal in alpha.\n");
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->paths.size(), 1u);
}

// Every name in a folder, hidden ones included.
static std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  // Sorted so the comparison does not depend on directory order.
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WorldSave : public UserDirTest {};

TEST_F(WorldSave, WorldFilesAreReplacedWhole) {
  World w;
  w.name = "saved";
  w.start_side.name = "start";
  ASSERT_TRUE(save_world(GamePath(P_GAME, "worlds", "one"), w));
  std::ostringstream direct(std::ios::binary);
  w.save(direct);
  EXPECT_EQ(slurp(root + "/worlds/one"), direct.str());
  // The folder must hold only the saved file, with no other file left beside it.
  EXPECT_EQ(entries(root + "/worlds"), std::vector<std::string>{"one"});

  // A plain file where the folder should be makes the save fail and write a message to stderr.
  put(root + "/blocked", "a file where a folder should be");
  StderrCapture capture;
  EXPECT_FALSE(save_world(GamePath(P_GAME, "blocked", "two"), w));
  EXPECT_NE(capture.text(), "");
}

TEST_F(WorldFile, EveryCutFails) {
  const std::string bytes = good().start().bytes;
  std::string error;
  ASSERT_TRUE(load(bytes, &error)) << error;
  // Every strict prefix of a valid record must fail with a non-empty error. Cut 0 is the empty
  // record.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(load(bytes.substr(0, cut), &error)) << cut;
    EXPECT_NE(error, "") << cut;
  }
}

}  // namespace world_zone_world_file_test
