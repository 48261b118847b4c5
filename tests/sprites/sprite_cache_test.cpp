/*
 * Tests the binary sprite cache format and the loader that chooses between an SVG source and its
 * cached copy. one_triangle builds a tiny sprite, bytes_of serialises it, and read parses it back
 * with the log output captured. The first two tests check the exact byte layout, the handling of
 * trailing, truncated and corrupted bytes, and duplicate box names. The SpriteFiles fixture writes
 * sources under e_sprites and caches under sprites, then sets their modification times to decide
 * which one load_sprite_data uses.
 */
#include "sprites/sprite_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Scene/scene_fixture.h"
#include "core/loader.h"

namespace sprites_sprite_cache_test {

namespace {

// Builds the smallest complete sprite: one box "car" and one triangle over three vertices of one
// colour; compute_bounds fills mesh.bounds, which the tests compare after a read.
SpriteData one_triangle() {
  SpriteData d;
  d.boxes["car"] = SpriteBox(Vector2d(1, 2), Vector2d(3, 4), Vector2d(5, 6));
  for (auto p : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)})
    d.mesh.verts.push_back(Scene::Vert{{10, 20, 30, 255}, p});
  d.mesh.triangles = {Vector3ui(0, 1, 2)};
  d.mesh.compute_bounds();
  return d;
}

std::string bytes_of(const SpriteData& d) {
  std::ostringstream out;
  write_sprite_data(d, out);
  return out.str();
}

// Parses the bytes while capturing log output into *logs, so a test can check both the result and
// the exact messages.
bool read(const std::string& bytes, SpriteData& d, Logs* logs) {
  std::istringstream in(bytes);
  bool ok = false;
  *logs = capture([&] { ok = read_sprite_data(in, d); });
  return ok;
}

TEST(SpriteCache, LayoutAndRoundTrip) {
  const std::string bytes = bytes_of(one_triangle());
  // Boxes: count, name length, "car", six doubles; then 3 vertices, 1 triangle.
  EXPECT_EQ(bytes.size(), 8u + 8 + 3 + 48 + 8 + 3 * 12 + 8 + 12);
  EXPECT_EQ(bytes.substr(16, 3), "car");
  SpriteData back;
  Logs logs;
  // Bytes after the triangle are left unread and the read still succeeds.
  ASSERT_TRUE(read(bytes + "and more", back, &logs));
  EXPECT_EQ(logs.err + logs.out, "");
  EXPECT_EQ(bytes_of(back), bytes);
  EXPECT_EQ(back.mesh.bounds.max, Vector2f(1, 1));
  EXPECT_EQ(back.boxes["car"].up, Vector2d(5, 6));
}

TEST(SpriteCache, DamagedFilesAreRefused) {
  const std::string bytes = bytes_of(one_triangle());
  SpriteData back;
  Logs logs;
  // Every proper prefix, from empty to one byte short, must be refused, each with the same error
  // header.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(read(bytes.substr(0, cut), back, &logs)) << cut;
    EXPECT_TRUE(contains(logs.err, "Error reading ms sprite:\n[")) << cut;
  }
  std::string bad_index = bytes;
  // The last four bytes are the triangle's third index; writing 3 into its first byte points past
  // vertices 0..2.
  bad_index[bytes.size() - 4] = 3;
  EXPECT_FALSE(read(bad_index, back, &logs));
  EXPECT_EQ(logs.out, "Mesh has out-of-range triangle vertex.\n");
  EXPECT_EQ(logs.err, "Read invalid mesh!\n");

  std::string infinite = bytes;
  // 8 + 59 + 8 skips the box count, the 59-byte box record and the vertex count; the further 4
  // skips the first vertex's colour bytes, so this overwrites its x position.
  infinite.replace(8 + 59 + 8 + 4, 4, std::string("\0\0\x80\x7f", 4));
  EXPECT_FALSE(read(infinite, back, &logs));
  EXPECT_EQ(logs.err, "Read invalid mesh!\n");

  // Two boxes of one name: the first stays.
  SpriteData two = one_triangle();
  std::string twice = bytes_of(two);
  // The 59-byte "car" record: the name length (8 bytes), the name (3 bytes), then six doubles.
  const std::string box = twice.substr(8, 8 + 3 + 48);
  std::string changed = box;
  changed[11] = 7;  // first byte of the second copy's pos.x
  // Rebuilds the file as a count of 2, the original record, the altered copy and then the
  // unchanged mesh bytes.
  twice = std::string("\x02\0\0\0\0\0\0\0", 8) + box + changed + twice.substr(8 + box.size());
  ASSERT_TRUE(read(twice, back, &logs)) << logs.err;
  EXPECT_EQ(back.boxes.size(), 1u);
  EXPECT_EQ(back.boxes["car"].pos, Vector2d(1, 2));
}

class SpriteFiles : public GameDirTest {
 protected:
  // A 256-unit square, which is one sprite unit at the default scale, plus a 1x1 box node "b".
  static std::string art() { return svg_doc(rect(0, 0, 256, 256) + rect(0, 0, 1, 1, "box:b")); }
  bool load(const std::string& name, SpriteData& d, Logs* logs) {
    bool ok = false;
    *logs = capture([&] { ok = load_sprite_data(name, d); });
    return ok;
  }
};

TEST_F(SpriteFiles, SourceNamesAndSelection) {
  write_file("e_sprites/a.svg",
             svg_doc("<g inkscape:label=\"sel:b-c\">" + rect(0, 0, 512, 256) + "</g>" +
                     "<g inkscape:label=\"sel:x\">" + rect(0, 0, 1024, 256) + "</g>"));
  SpriteData d;
  Logs logs;
  // The name splits at '-' into source a and selection b-c, so only the 512-wide group stays, and
  // its right edge lands at 512/256 = 2.
  ASSERT_TRUE(load("a-b-c", d, &logs));
  EXPECT_EQ(logs.err, "Loading sprite a-b-c from svg a.\n");
  EXPECT_FLOAT_EQ(d.mesh.bounds.max.c[0], 2.0f);
  EXPECT_TRUE(std::filesystem::exists("sprites/a-b-c"));

  EXPECT_FALSE(load("nothing-here", d, &logs));
  EXPECT_EQ(logs.err, "Missing sprite 'nothing-here'\n");
  EXPECT_TRUE(d.mesh.verts.empty());
}

// A conversion cut short by quitting writes no cache. In its own process:
// the quit flag stays.
TEST_F(SpriteFiles, QuitDuringConversionWritesNoCache) {
  // The threadsafe style runs the death test in a re-executed child process, so the quit request
  // made inside it does not reach the parent or later tests; exit code 0 encodes all three
  // expectations.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_file("e_sprites/s.svg", art());
  EXPECT_EXIT(
      {
        Loadable::request_quit();
        SpriteData d;
        Logs logs;
        const bool ok = load("s", d, &logs);
        std::exit(!ok && d.mesh.verts.empty() && !std::filesystem::exists("sprites/s") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(SpriteFiles, CacheTimes) {
  write_file("e_sprites/s.svg", art());
  write_file("sprites/s", bytes_of(one_triangle()));
  set_mtime("e_sprites/s.svg", 5000);
  set_mtime("sprites/s", 5001);
  SpriteData d;
  Logs logs;
  ASSERT_TRUE(load("s", d, &logs));  // newer cache: read silently
  EXPECT_EQ(logs.err + logs.out, "");
  EXPECT_EQ(d.mesh.verts.size(), 3u);

  // Equal times count as out of date: the source is converted and the cache rewritten, and the
  // rewritten file must read back to the same bytes.
  set_mtime("sprites/s", 5000);  // the same second: converted again
  ASSERT_TRUE(load("s", d, &logs));
  EXPECT_EQ(logs.err, "Loading sprite s from svg s.\n");
  EXPECT_EQ(d.boxes.count("b"), 1u);
  SpriteData cached;
  std::istringstream in(read_file("sprites/s"));
  ASSERT_TRUE(read_sprite_data(in, cached));
  EXPECT_EQ(bytes_of(cached), bytes_of(d));

  std::filesystem::remove("e_sprites/s.svg");  // cache alone: no time check
  ASSERT_TRUE(load("s", d, &logs));
  EXPECT_EQ(logs.err + logs.out, "");
}

TEST_F(SpriteFiles, FailedConversionAndDamagedCache) {
  write_file("e_sprites/s.svg", "<svg><rect");
  write_file("sprites/s", bytes_of(one_triangle()));
  set_mtime("sprites/s", 1000);
  set_mtime("e_sprites/s.svg", 2000);
  SpriteData d;
  Logs logs;
  // The source is newer but cannot be parsed, so the conversion fails and the older cache is used.
  ASSERT_TRUE(load("s", d, &logs));  // the stale cache is better than nothing
  EXPECT_TRUE(contains(logs.err, "Loading sprite s from svg s.\n")) << logs.err;
  EXPECT_TRUE(contains(logs.err, "   ..fails.\n")) << logs.err;
  EXPECT_EQ(d.mesh.verts.size(), 3u);

  // A newer cache that cannot be read is built again from the source.
  write_file("e_sprites/s.svg", art());
  // An empty cache file, even one newer than the source, fails to read and sends the load back to
  // the SVG.
  write_file("sprites/s", "");
  set_mtime("e_sprites/s.svg", 1000);
  set_mtime("sprites/s", 2000);
  ASSERT_TRUE(load("s", d, &logs));
  EXPECT_TRUE(contains(logs.err, "Error reading ms sprite:")) << logs.err;
  EXPECT_TRUE(contains(logs.err, "Loading sprite s from svg s.")) << logs.err;
  EXPECT_EQ(d.boxes.count("b"), 1u);

  // Without a source it stays missing.
  write_file("sprites/s", "");
  std::filesystem::remove("e_sprites/s.svg");
  EXPECT_FALSE(load("s", d, &logs));
  EXPECT_TRUE(contains(logs.err, "Missing sprite 's'\n")) << logs.err;
}

}  // namespace

}  // namespace sprites_sprite_cache_test
