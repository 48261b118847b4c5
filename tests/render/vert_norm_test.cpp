/*
 * Tests VertNorm, which reads a mesh as 24-byte records, each a normal's three floats followed by
 * a position's three floats. A trailing partial record is dropped. The key constructor reads
 * gems/<key>.blob relative to the working directory, and a missing file ends the process.
 */
#include "render/vert_norm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace render_vert_norm_test {

namespace {

void put_float(std::string& out, float f) {
  char b[4];
  std::memcpy(b, &f, 4);  // the test machine is little-endian, like the files
  out.append(b, 4);
}

// One 24-byte record, normal first, in the order parse reads it.
std::string record(float nx, float ny, float nz, float x, float y, float z) {
  std::string r;
  for (float f : {nx, ny, nz, x, y, z}) put_float(r, f);
  return r;
}

TEST(VertNorm, RecordsAreNormalThenPositionAndAPartialTailIsDropped) {
  // Five trailing bytes are fewer than the 24 of a record, so they are ignored.
  const std::string bytes =
      record(0, 0, 1, 0.1f, 0.2f, 0.3f) + record(0, 1, 0, -0.1f, 0.0f, 0.0f) + "\1\2\3\4\5";
  const VertNorm m = VertNorm::parse(bytes.data(), bytes.size());
  ASSERT_EQ(m.verts.size(), 2u);
  EXPECT_EQ(m.norms[0], Vector3f(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(m.verts[0], Vector3f(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(m.norms[1], Vector3f(0.0f, 1.0f, 0.0f));
  // Two vertices make no whole triangle.
  EXPECT_EQ(m.triangle_vertices(), 0u);
  EXPECT_TRUE(VertNorm::parse("", 0).verts.empty());
}

class GameDirTest : public ::testing::Test {
 protected:
  // Gives each process its own temporary game directory, named by pid, so that a key resolves to
  // dir_/gems/<key>.blob.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(testing::TempDir()) / ("ormik-vertnorm-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "gems");
    std::filesystem::current_path(dir_);
  }
  // Goes back to the old directory before deleting this one, so later tests do not run inside a
  // removed directory.
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
};

TEST_F(GameDirTest, ReadsTheGemsFileOfItsKey) {
  std::ofstream(dir_ / "gems" / "ruby.blob", std::ios::binary)
      << record(1, 0, 0, 1, 2, 3) + record(1, 0, 0, 4, 5, 6) + record(1, 0, 0, 7, 8, 9);
  const VertNorm m("ruby");
  ASSERT_EQ(m.verts.size(), 3u);
  EXPECT_EQ(m.verts[2], Vector3f(7.0f, 8.0f, 9.0f));
  EXPECT_EQ(m.triangle_vertices(), 3u);
}

TEST_F(GameDirTest, AMissingMeshIsABrokenInstallation) {
  EXPECT_DEATH(VertNorm("nothing"), "ERROR: missing file '.*nothing.blob'");
}

}  // namespace

}  // namespace render_vert_norm_test
