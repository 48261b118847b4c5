/*
 * Checks the level file writer and reader against each other and against fixed byte counts.
 * write_level lays a zone out as a 4-byte code followed by each field in order, with a uint64_t
 * count ahead of every vector and string. read_level returns an empty string on success; otherwise
 * it returns error lines joined by newlines, each tagged with a byte offset and the field's path.
 * The tests pin the record sizes, the full round trip including the PNG texture, the reports for
 * empty, cut, mis-coded and corrupted input, the value checks made at load and their cap, and
 * save_level replacing a file whole.
 */
#include "world/level_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "core/stderr_capture.h"
#include "core/user_dir_fixture.h"
#include "util/Graphics/image/png.h"

namespace world_zone_level_file_test {

namespace {

// Serialises z with write_level into a binary string, so tests can measure, patch or cut the exact
// bytes.
std::string bytes_of(const Zone& z) {
  std::ostringstream out(std::ios::binary);
  write_level(out, z);
  return out.str();
}

// Reads a zone from the given bytes and returns read_level's error text; an empty result means the
// zone loaded.
std::string read_back(const std::string& bytes, Zone& z) {
  std::istringstream in(bytes, std::ios::binary);
  return read_level(in, z);
}

// Builds a static shape from the given corners; the type defaults to a loop.
StaticGeom loop(std::vector<Vector2d> corners, uint8_t type = StaticGeom::LOOP_GEOM) {
  StaticGeom g;
  g.type = type;
  g.corners = std::move(corners);
  return g;
}

// One of each record, every field away from its default.
Zone sample_zone() {
  // Two portals and three gems let the checks spoil an index other than 0. The gem sides pair
  // collect with collide, burst with burst, and collect with charge, and all of these pass the
  // load checks.
  Zone z;
  z.name = "meadow";
  z.statics.push_back(loop({{0, 0}, {4, 0}, {4, 1}, {0, 1}}));
  z.statics[0].collide = 2;
  DynamicItem d;
  d.shape.push_back(loop({{0, 0}, {1, 0}, {0, 1}}, StaticGeom::POLY_GEOM));
  d.gravity = 3;
  d.com = Vector2d(0.25, 0.5);
  d.mass = 2.5;
  d.moment = 0.125;
  d.pos = Vector3d(1, 2, 0.5);
  z.dynamics.push_back(d);
  Constraint k;
  k.a = 0;
  k.point_a = Vector2d(1, 1);
  k.point_b = Vector2d(2, 1);
  k.type = 2;
  z.constraints.push_back(k);
  PortalSide p;
  p.pos = Vector2d(-3, 2);
  p.up_dir = 6;
  p.name = "west";
  z.portals.push_back(p);
  p.name = "east";
  z.portals.push_back(p);
  const struct {
    const char* name;
    uint8_t front, back;
  } gems[] = {{"ruby", Gem::COLLECT, Gem::COLLIDE}, {"burst", Gem::BURST, Gem::BURST}, {"opal", Gem::COLLECT, Gem::CHARGE}};
  for (const auto& spec : gems) {
    Gem g;
    g.name = spec.name;
    g.pos = Vector3d(1, 1, 0.25);
    g.front_type = spec.front;
    g.back_type = spec.back;
    z.gems.push_back(g);
  }
  z.border = Box2d(Vector2d(-20, -5), Vector2d(20, 15));
  z.music = "theme";
  StyleLayer l;
  l.mode = 1;
  l.blend = 2;
  l.disrupt = 1;
  l.verts = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1)};
  l.colors = {Vector4ub(1, 2, 3, 4)};
  l.texcoords = {Vector2f(0.5f, 0.5f)};
  l.ranges = {VertRange{0, 3, 0}};
  l.texture_file = "rock";
  l.paper_texture_file = "paper";
  l.quad_size = 16;
  l.texture_size = Vector2ui(2u, 3u);
  // Six pixels for a 2 by 3 texture, each with distinct bytes, so a row swapped or reversed in the
  // PNG round trip shows up.
  l.texture_data = {0x04030201, 0x08070605, 0x0c0b0a09, 0x100f0e0d, 0x14131211, 0x18171615};
  z.layers.push_back(l);
  Claim c;
  c.state = WorldState::from_value(3);
  c.to = 1;
  c.gems = 5;
  c.ticks = 1234;
  z.claims.push_back(c);
  return z;
}

// Reads 8 bytes at an offset as a host-order integer; memcpy avoids an unaligned load from the
// string's buffer.
uint64_t u64_at(const std::string& s, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}

}  // namespace

// An empty zone is 108 bytes: the 4-byte code, nine 8-byte counts (name, statics, dynamics,
// constraints, portals, gems, music, layers, claims) and the border's four doubles, so 4 + 72 +
// 32. A name adds only its own bytes, 5 for x-lab, with no terminator.
TEST(LevelFile, RecordSizes) {
  Zone z;
  const std::string empty = bytes_of(z);
  ASSERT_EQ(empty.size(), 108u);
  EXPECT_EQ(empty.substr(0, 4), "Lvl1");
  z.name = "x-lab";
  EXPECT_EQ(bytes_of(z).size(), 113u);

  Zone one;
  one.statics.push_back(loop({{1, 2}, {3, 4}, {5, 6}}));
  one.statics[0].collide = 2;
  const std::string s = bytes_of(one);
  // One static is 58 bytes: type 1, collide 1, corner count 8, and three corners of two doubles
  // each, 48.
  ASSERT_EQ(s.size(), 108u + 58u);
  // After the code and the name, the statics: count 1, type, collide, corner count, doubles.
  EXPECT_EQ(u64_at(s, 12), 1u);
  EXPECT_EQ(s[20], 1);
  EXPECT_EQ(s[21], 2);
  EXPECT_EQ(u64_at(s, 22), 3u);
  double first = 0;
  std::memcpy(&first, s.data() + 30, 8);
  EXPECT_EQ(first, 1.0);

  Zone joint;
  joint.constraints.resize(1);
  // A default constraint takes 44 bytes.
  EXPECT_EQ(bytes_of(joint).size(), 108u + 44u);

  Zone claimed;
  Claim c;
  c.state = WorldState::from_value(3);
  c.to = 1;
  c.gems = 5;
  c.ticks = 1234;
  claimed.claims.push_back(c);
  const std::string cs = bytes_of(claimed);
  ASSERT_EQ(cs.size(), 108u + 9u);
  // A claim is 9 bytes, little-endian: state 3 as two bytes, from 0, to 1, gems 5, then ticks 1234
  // = 0x04D2 as four bytes.
  EXPECT_EQ(cs.substr(cs.size() - 9), std::string("\x03\x00\x00\x01\x05\xD2\x04\x00\x00", 9));
}

TEST(LevelFile, RoundTripKeepsEveryField) {
  const Zone z = sample_zone();
  const std::string bytes = bytes_of(z);
  Zone back;
  EXPECT_EQ(read_back(bytes, back), "");
  EXPECT_TRUE(back == z);
  // The texture size and pixels are also checked on their own, so a failure there is named
  // directly.
  ASSERT_EQ(back.layers.size(), 1u);
  EXPECT_EQ(back.layers[0].texture_size, Vector2ui(2u, 3u));
  EXPECT_EQ(back.layers[0].texture_data, z.layers[0].texture_data);

  // The stored PNG is 2 by 3 and its top row is the image's row 2.
  const size_t at = bytes.find("\x89PNG");
  ASSERT_NE(at, std::string::npos);
  // The 8 bytes just before the PNG signature hold its length, so only the image itself is handed
  // to load_png.
  std::istringstream png(bytes.substr(at, u64_at(bytes, at - 8)), std::ios::binary);
  unsigned w = 0, h = 0;
  std::vector<uint32_t> top_down;
  ASSERT_TRUE(load_png(png, w, h, top_down, false));
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 3u);
  // texture_data holds rows 0, 1 and 2 of two pixels each, bottom up. The PNG lists them top down,
  // so its first row is the data's last pair.
  EXPECT_EQ(top_down, (std::vector<uint32_t>{0x14131211, 0x18171615, 0x0c0b0a09, 0x100f0e0d, 0x04030201, 0x08070605}));

  // Bytes after the claims are never read.
  Zone extra;
  // The reader stops after the claims and ignores what follows, so the junk changes neither the
  // result nor the zone.
  EXPECT_EQ(read_back(bytes + "trailing junk", extra), "");
  EXPECT_TRUE(extra == z);

  // A layer without an image stores a count of 0 and reads back empty.
  Zone plain;
  plain.layers.resize(1);
  plain.layers[0].mode = 2;
  Zone plain_back;
  EXPECT_EQ(read_back(bytes_of(plain), plain_back), "");
  EXPECT_EQ(plain_back.layers[0].texture_size, Vector2ui(0u, 0u));
  EXPECT_TRUE(plain_back.layers[0].texture_data.empty());
}

// With no bytes at all, the read still walks every field, and each field adds its own failure
// lines. The bracketed offset is where the read would have ended: 4 for the code, then 8 more per
// count. The border fails without advancing, so music's count reports 60, which is 52 + 8. The
// lines are joined by newlines, with none after the last.
TEST(LevelFile, EmptyFileReportsEveryField) {
  StderrCapture capture;
  Zone z;
  const std::string errors = read_back("", z);
  EXPECT_EQ(capture.text(), "");  // no word about the code
  // Every field fails in turn; a string names itself twice on the path.
  const char* want =
      "[4/zone.fourcc] Failed reading uint32_t.\n"
      "[12/zone.name.name.size] Failed reading uint64_t.\n"
      "[12/zone.name.name]  (see above) missing vector size\n"
      "[12/zone.name]  (see above) failed reading string\n"
      "[20/zone.statics.size] Failed reading uint64_t.\n"
      "[20/zone.statics]  (see above) missing vector size\n"
      "[28/zone.dynamics.size] Failed reading uint64_t.\n"
      "[28/zone.dynamics]  (see above) missing vector size\n"
      "[36/zone.constraints.size] Failed reading uint64_t.\n"
      "[36/zone.constraints]  (see above) missing vector size\n"
      "[44/zone.portals.size] Failed reading uint64_t.\n"
      "[44/zone.portals]  (see above) missing vector size\n"
      "[52/zone.gems.size] Failed reading uint64_t.\n"
      "[52/zone.gems]  (see above) missing vector size\n"
      "[52/zone.border]  (see above/shouldn't happen) fail before distribute\n"
      "[60/zone.music.music.size] Failed reading uint64_t.\n"
      "[60/zone.music.music]  (see above) missing vector size\n"
      "[60/zone.music]  (see above) failed reading string\n"
      "[68/zone.layers.size] Failed reading uint64_t.\n"
      "[68/zone.layers]  (see above) missing vector size\n"
      "[76/zone.claims.size] Failed reading uint64_t.\n"
      "[76/zone.claims]  (see above) missing vector size";
  EXPECT_EQ(errors, want);
}

// A file cut inside the third gem keeps the first two and the partly read
// third, and every field after the gems reports its own failure.
TEST(LevelFile, TruncatedInsideAGem) {
  Zone z = sample_zone();
  z.layers.clear();
  z.claims.clear();
  const std::string bytes = bytes_of(z);
  // The third gem starts with its name "opal": cut after its first double.
  const size_t third = bytes.rfind("opal");
  ASSERT_NE(third, std::string::npos);
  // The cut keeps the name's 4 bytes and the first position double, so c0 reads and c1 is the
  // first field to fail.
  const size_t cut = third + 4 + 8;
  Zone back;
  const std::string errors = read_back(bytes.substr(0, cut), back);
  ASSERT_EQ(back.gems.size(), 3u);
  EXPECT_TRUE(back.gems[0] == z.gems[0]);
  EXPECT_TRUE(back.gems[1] == z.gems[1]);
  // The partly read third gem is kept with what was read: its name and x = 1.
  EXPECT_EQ(back.gems[2].name, "opal");
  EXPECT_EQ(back.gems[2].pos.c[0], 1.0);

  const std::string at = std::to_string(cut + 8);  // the failed double counts whole
  // Every field after c1 fails too, and its offset moves by the field's full size: 8 for c2 and 1
  // for each side byte. The gems vector then reports the missing item and the border fails without
  // moving. Music, layers and claims each add their 8-byte count, so music reports cut + 18 + 8 =
  // cut + 26.
  const std::string want =
      "[" + at + "/zone.gems.[2].pos.c1] Failed reading double.\n"
      "[" + std::to_string(cut + 16) + "/zone.gems.[2].pos.c2] Failed reading double.\n"
      "[" + std::to_string(cut + 17) + "/zone.gems.[2].front_type] Failed reading uint8_t.\n"
      "[" + std::to_string(cut + 18) + "/zone.gems.[2].back_type] Failed reading uint8_t.\n"
      "[" + std::to_string(cut + 18) + "/zone.gems]  (see above) missing vector item\n"
      "[" + std::to_string(cut + 18) + "/zone.border]  (see above/shouldn't happen) fail before distribute\n"
      "[" + std::to_string(cut + 26) + "/zone.music.music.size] Failed reading uint64_t.\n"
      "[" + std::to_string(cut + 26) + "/zone.music.music]  (see above) missing vector size\n"
      "[" + std::to_string(cut + 26) + "/zone.music]  (see above) failed reading string\n"
      "[" + std::to_string(cut + 34) + "/zone.layers.size] Failed reading uint64_t.\n"
      "[" + std::to_string(cut + 34) + "/zone.layers]  (see above) missing vector size\n"
      "[" + std::to_string(cut + 42) + "/zone.claims.size] Failed reading uint64_t.\n"
      "[" + std::to_string(cut + 42) + "/zone.claims]  (see above) missing vector size";
  EXPECT_EQ(errors, want);
}

// Each of these codes stops the read at once: one line goes to stderr, there is a single error at
// offset 4, and the zone stays equal to a default Zone. LVL1 shows that the match is
// case-sensitive.
TEST(LevelFile, UnknownCodeFailsTheLoad) {
  std::string bytes = bytes_of(sample_zone());
  for (const char* code : {"Lvl0", "Wrl2", "LVL1"}) {
    // Each pass overwrites the same 4 bytes, so the rest of the file stays a valid sample zone.
    bytes.replace(0, 4, code);
    StderrCapture capture;
    Zone z;
    const std::string errors = read_back(bytes, z);
    EXPECT_EQ(capture.text(), "Unrecognized level fourcc; will fail to load properly.\n") << code;
    EXPECT_EQ(errors, "[4/zone] Unrecognized level fourcc.") << code;
    EXPECT_TRUE(z == Zone()) << code;  // nothing further was read
  }
}

TEST(LevelFile, AbsurdCountsFailWithoutAllocating) {
  Zone z;
  std::string bytes = bytes_of(z);
  const uint64_t huge = uint64_t(1) << 60;
  // The statics count claims 2^60 items, but only the empty zone's remaining 88 bytes follow. Each
  // static needs at least 10 bytes (type, collide, corner count), so at most 8 can be read before
  // the data ends, and the reader must not size its vector from the count.
  std::memcpy(bytes.data() + 12, &huge, 8);  // the statics count
  Zone back;
  const std::string errors = read_back(bytes, back);
  // The bytes that follow read as a few empty statics, then the data ends.
  EXPECT_FALSE(errors.empty());
  EXPECT_LT(back.statics.size(), 10u);
}

// Each case spoils one value in a fresh sample_zone, writes it unchanged and reads it back. The
// whole error text must then be the single given line: "Bad value at", the field's path and the
// reason, with no byte offset. The rules covered include direction indices below 8, polygons of 3
// to 8 corners with non-zero area, loops of 3 or more corners, finite numbers, positions within
// plus or minus 1e6, mass and moment within plus or minus 1e20, and plain file names.
TEST(LevelFile, BadValuesAreRejectedAtLoad) {
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  static constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    void (*spoil)(Zone&);
    const char* line;
  } cases[] = {
      {"up_dir", [](Zone& z) { z.portals[1].up_dir = 8; },
       "Bad value at zone.portals.[1].up_dir: 8 is not below 8."},
      {"polygon of 2", [](Zone& z) { z.dynamics[0].shape[0].corners.resize(2); },
       "Bad value at zone.dynamics.[0].shape.[0].corners: a polygon needs 3 to 8 corners, not 2."},
      {"polygon of 9", [](Zone& z) { z.dynamics[0].shape[0].corners.resize(9, Vector2d(3, 3)); },
       "Bad value at zone.dynamics.[0].shape.[0].corners: a polygon needs 3 to 8 corners, not 9."},
      {"flat polygon",
       [](Zone& z) { z.dynamics[0].shape[0].corners = {{0, 0}, {1, 1}, {2, 2}}; },
       "Bad value at zone.dynamics.[0].shape.[0].corners: a polygon needs a non-zero area."},
      {"loop of 2", [](Zone& z) { z.statics[0].corners.resize(2); },
       "Bad value at zone.statics.[0].corners: a loop needs 3 or more corners, not 2."},
      {"shape kind", [](Zone& z) { z.statics[0].type = 3; }, "Bad value at zone.statics.[0].type: 3 is not a shape kind."},
      {"nan corner", [](Zone& z) { z.statics[0].corners[2].y = nan; },
       "Bad value at zone.statics.[0].corners.[2].c1: not a finite number."},
      {"nan mass", [](Zone& z) { z.dynamics[0].mass = nan; }, "Bad value at zone.dynamics.[0].mass: not a finite number."},
      {"inf anchor", [](Zone& z) { z.constraints[0].point_b.x = -inf; },
       "Bad value at zone.constraints.[0].point_b.c0: not a finite number."},
      {"inf portal", [](Zone& z) { z.portals[0].pos.y = inf; }, "Bad value at zone.portals.[0].pos.c1: not a finite number."},
      {"nan gem angle", [](Zone& z) { z.gems[2].pos.c[2] = nan; }, "Bad value at zone.gems.[2].pos.c2: not a finite number."},
      {"gem side", [](Zone& z) { z.gems[0].front_type = 4; }, "Bad value at zone.gems.[0].front_type: 4 is not a side kind."},
      {"burst beside a charge", [](Zone& z) { z.gems[1].front_type = Gem::CHARGE; },
       "Bad value at zone.gems.[1]: a burst side needs a burst or solid side behind it."},
      {"portal beyond float", [](Zone& z) { z.portals[0].pos.x = 1e300; },
       "Bad value at zone.portals.[0].pos.c0: outside -1e6 to 1e6."},
      {"portal far out", [](Zone& z) { z.portals[1].pos.y = -1000001.0; },
       "Bad value at zone.portals.[1].pos.c1: outside -1e6 to 1e6."},
      {"gem beyond float", [](Zone& z) { z.gems[1].pos.y = -1e39; },
       "Bad value at zone.gems.[1].pos.c1: outside -1e6 to 1e6."},
      {"gem angle far out", [](Zone& z) { z.gems[0].pos.c[2] = 5e38; },
       "Bad value at zone.gems.[0].pos.c2: outside -1e6 to 1e6."},
      {"body beyond float", [](Zone& z) { z.dynamics[0].pos.x = 5e38; },
       "Bad value at zone.dynamics.[0].pos.c0: outside -1e6 to 1e6."},
      {"centre of mass far out", [](Zone& z) { z.dynamics[0].com.y = 2e6; },
       "Bad value at zone.dynamics.[0].com.c1: outside -1e6 to 1e6."},
      {"mass beyond float", [](Zone& z) { z.dynamics[0].mass = 1e39; },
       "Bad value at zone.dynamics.[0].mass: outside -1e20 to 1e20."},
      {"huge moment", [](Zone& z) { z.dynamics[0].moment = -2e20; },
       "Bad value at zone.dynamics.[0].moment: outside -1e20 to 1e20."},
      {"corner beyond float", [](Zone& z) { z.statics[0].corners[1].x = 4e38; },
       "Bad value at zone.statics.[0].corners.[1].c0: outside -1e6 to 1e6."},
      {"anchor beyond float", [](Zone& z) { z.constraints[0].point_a.y = -1e300; },
       "Bad value at zone.constraints.[0].point_a.c1: outside -1e6 to 1e6."},
      {"joint to itself", [](Zone& z) { z.constraints[0].b = 0; },
       "Bad value at zone.constraints.[0]: joins body 0 to itself."},
      {"inf border", [](Zone& z) { z.border.max.x = inf; }, "Bad value at zone.border.max.c0: not a finite number."},
      {"nan vertex", [](Zone& z) { z.layers[0].verts[1].x = float(nan); },
       "Bad value at zone.layers.[0].verts.[1].c0: not a finite number."},
      {"layer mode", [](Zone& z) { z.layers[0].mode = 5; }, "Bad value at zone.layers.[0].mode: 5 is not a layer mode."},
      {"range past the end", [](Zone& z) { z.layers[0].ranges[0].start = 1; },
       "Bad value at zone.layers.[0].ranges.[0]: not a non-empty piece of the vertices."},
      {"empty range", [](Zone& z) { z.layers[0].ranges[0].length = 0; },
       "Bad value at zone.layers.[0].ranges.[0]: not a non-empty piece of the vertices."},
      {"colour count", [](Zone& z) { z.layers[0].colors.resize(2); }, "Bad value at zone.layers.[0].colors: not one per vertex."},
      {"music path", [](Zone& z) { z.music = "../secrets"; }, "Bad value at zone.music: not a plain file name."},
      {"texture path", [](Zone& z) { z.layers[0].texture_file = ".."; },
       "Bad value at zone.layers.[0].texture_file: not a plain file name."},
  };
  // A fresh zone per case keeps the earlier cases' damage out, so each text holds exactly one
  // line.
  for (const auto& c : cases) {
    Zone z = sample_zone();
    c.spoil(z);
    Zone back;
    EXPECT_EQ(read_back(bytes_of(z), back), c.line) << c.what;
  }
}

// check_zone_values is called directly on 1000 infinite vertices. The test expects 20 newlines and
// the note that further values were dropped, so a badly damaged zone yields a bounded report.
TEST(LevelFile, ManyBadValuesAreCapped) {
  Zone z = sample_zone();
  z.layers[0].verts.assign(1000, Vector2f(std::numeric_limits<float>::infinity(), 0.f));
  z.layers[0].ranges.clear();
  const std::string lines = check_zone_values(z);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 20);
  EXPECT_NE(lines.find("(further bad values not listed)"), std::string::npos);
}

// Every name in a folder, hidden ones included.
static std::vector<std::string> entries(const std::string& dir) {
  // Sorting makes the comparison independent of directory iteration order.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// UserDirTest provides root, the folder these GamePath(P_GAME, ...) saves land in, and slurp.
class LevelSave : public UserDirTest {};

TEST_F(LevelSave, ReplacesTheFileWhole) {
  const GamePath path(P_GAME, "levels", "meadow.lvl");
  const Zone z = sample_zone();
  ASSERT_TRUE(save_level(path, z));
  EXPECT_EQ(slurp(root + "/levels/meadow.lvl"), bytes_of(z));
  // Saving a smaller zone over the larger file must leave exactly the smaller zone's bytes, with
  // no tail of the old contents.
  Zone smaller;
  ASSERT_TRUE(save_level(path, smaller));
  EXPECT_EQ(slurp(root + "/levels/meadow.lvl"), bytes_of(smaller));
  // No temporary file is left beside it (hidden names included).
  EXPECT_EQ(entries(root + "/levels"), std::vector<std::string>{"meadow.lvl"});
}

TEST_F(LevelSave, FailureIsReportedAndLeavesNoTemporaryFile) {
  // A folder stands where the file should go: the rename over it fails.
  std::filesystem::create_directories(root + "/levels/meadow.lvl/inside");
  StderrCapture capture;
  // save_level returns false and prints something, the folder and its contents stay, and nothing
  // else appears beside it.
  EXPECT_FALSE(save_level(GamePath(P_GAME, "levels", "meadow.lvl"), sample_zone()));
  EXPECT_NE(capture.text(), "");
  EXPECT_EQ(entries(root + "/levels"), std::vector<std::string>{"meadow.lvl"});
  EXPECT_TRUE(std::filesystem::is_directory(root + "/levels/meadow.lvl/inside"));
}

// Whatever the damage, a read ends with a zone or with error lines, never a
// crash or a huge allocation (run under the sanitizers too).
TEST(LevelFile, EveryCutAndManyCorruptionsAreReported) {
  const std::string bytes = bytes_of(sample_zone());
  // Every proper prefix, from 0 bytes up to one short of the file, must produce at least one error
  // line; stderr is captured to keep the run quiet.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    StderrCapture quiet;
    Zone z;
    EXPECT_NE(read_back(bytes.substr(0, cut), z), "") << cut;
  }
  // A fixed seed makes the 2000 corruptions the same on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string spoiled = bytes;
    // Offsets run from 4 to size - 1, so the code stays Lvl1 and the reader goes on into the
    // damaged fields. Only the absence of crashes and runaway allocation is checked here, not the
    // text.
    for (int k = 0; k < 3; ++k) spoiled[rng() % (spoiled.size() - 4) + 4] = char(rng());
    StderrCapture quiet;
    Zone z;
    read_back(spoiled, z);
  }
}

}  // namespace world_zone_level_file_test
