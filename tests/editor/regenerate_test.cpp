// Editor texts rebuilt into compiled levels through the start-up loader,
// and the levels the game ships.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/loader.h"
#include "core/startup_options.h"
#include "core/user_dir_fixture.h"
#include "editor/edit.h"
#include "styles/raster.h"
#include "styles/style_compute.h"
#include "world/gen_level.h"
#include "world/level_file.h"
#include "world/load_zones.h"
#include "test_data.h"

namespace editor_regenerate_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

const std::string ShippedLevels = std::string(ORMIK_TEST_DATA) + "/../../data/e_levels";

const char* const Playable =
    "p poly 1\n collide 0\n"
    " verts[+].c0 -10\n verts[.].c1 0\n verts[+].c0 30\n verts[.].c1 0\n"
    " verts[+].c0 30\n verts[.].c1 12\n verts[+].c0 -10\n verts[.].c1 12\n"
    "s\n at.c0 -5\n at.c1 1.5\n up_dir 4\n name start\n"
    "s\n at.c0 25\n at.c1 1.5\n up_dir 4\n name exit\n"
    "g\n name shiny\n front_collide 0\n back_collide 0\n pos.c0 10\n pos.c1 1\n pos.c2 0\n"
    "z \n";

class RegenerateTest : public UserDirTest {
 protected:
  void SetUp() override {
    UserDirTest::SetUp();
    set_startup_options(StartupOptions());
    install_headless_style_drawing();
    use_editor_for_levels();
  }
  void TearDown() override {
    for (Zone* z : Zone::all_zones) delete z;
    Zone::all_zones.clear();
    Zone::fill_tiers();
    make_editor_level = nullptr;
    UserDirTest::TearDown();
  }

  // Runs the loader's two steps; returns what they logged.
  std::string load() {
    LoadZones loader(4);
    CaptureStdout();
    CaptureStderr();
    loader.do_threaded_loading();
    bool again = true;
    loader.do_mainthread_cleanup(again);
    return GetCapturedStdout() + GetCapturedStderr();
  }
};

TEST_F(RegenerateTest, TextLevelIsRebuiltAndLoaded) {
  put(root + "/e_levels/x-a-made", Playable);
  put(root + "/e_levels/x-a-broken", "s\n at.c0 1\n");
  const std::string log = load();
  ASSERT_EQ(Zone::all_zones.size(), 1u) << log;
  const Zone& z = *Zone::all_zones[0];
  EXPECT_EQ(z.name, "x-a-made");
  EXPECT_EQ(z.portals.size(), 2u);
  EXPECT_EQ(z.gems.size(), 1u);
  EXPECT_EQ(z.statics.size(), 1u);
  EXPECT_EQ(Zone::a_zones.size(), 1u);
  EXPECT_NE(log.find("Regenerating: x-a-made"), std::string::npos);
  EXPECT_NE(log.find("Loading portalside failed"), std::string::npos);
  EXPECT_NE(log.find("   ... loading failed."), std::string::npos);
  // The cache is written beside the text's folder and matches a fresh build.
  std::ifstream cached(root + "/levels/x-a-made", std::ios::binary);
  Zone read;
  ASSERT_EQ(read_level(cached, read), "");
  Edit edit("x-a-made");
  std::istringstream text(Playable);
  CaptureStderr();
  ASSERT_TRUE(edit.load(text));
  EXPECT_EQ(read, *edit.make_zone(true));
  GetCapturedStderr();
}

// A 22 x 11 room under a dense rock layer.
const char* const DenseRock =
    "l\n type r\n reverse 1\n target s\n collide *\n SplitSeed 8144\n SplitStep 0.2\n"
    " SplitLengthFactor 1.1\n MinSplits 8\n MaxSplits 8\n Padding 0\n MaxDis 3\n Texture green\n"
    "p poly 1\n collide 0\n"
    " verts[+].c0 0\n verts[.].c1 0\n verts[+].c0 22\n verts[.].c1 0\n"
    " verts[+].c0 22\n verts[.].c1 11\n verts[+].c0 0\n verts[.].c1 11\n"
    "s\n at.c0 2\n at.c1 1.5\n up_dir 4\n name start\n"
    "s\n at.c0 20\n at.c1 1.5\n up_dir 4\n name exit\n"
    "g\n name shiny\n front_collide 0\n back_collide 0\n pos.c0 10\n pos.c1 1\n pos.c2 0\n"
    "z \n";

// Quitting during a regeneration: the art the stopping style threads cut
// short (or never ran) is not written as the level's cache, and nothing more
// is said of the level (the quit is not its fault). In its own process,
// since quitting stops the loader and the style pool for good.
TEST_F(RegenerateTest, QuitDuringRegenerationWritesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  put(root + "/e_levels/x-a-dense", DenseRock);
  const std::string cache = root + "/levels/x-a-dense";
  EXPECT_EXIT(
      {
        std::atomic<bool> started{false};
        std::atomic<bool> go{false};
        auto real = make_editor_level;
        // The level's build goes on once the pool has stopped.
        make_editor_level = [&](const std::string& name) {
          started = true;
          while (!go) std::this_thread::yield();
          return real(name);
        };
        std::thread loading([] {
          LoadZones loader(4);
          loader.do_threaded_loading();
        });
        while (!started) std::this_thread::yield();
        Loadable::request_quit();
        stop_style_threads();
        go = true;
        loading.join();
        std::exit(std::filesystem::exists(cache) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "^Regenerating level %GAME%/levels/x-a-dense\\.\n$");
  EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(RegenerateTest, UserTextLevelBecomesAUserLevel) {
  put(user() + "/e_levels/mine", Playable);
  load();
  ASSERT_EQ(Zone::all_zones.size(), 1u);
  EXPECT_EQ(Zone::all_zones[0]->name, "u-mine");
}

TEST_F(RegenerateTest, TextSavesReplaceTheFileOnlyWhenComplete) {
  Edit edit("mine");
  std::istringstream text(Playable);
  CaptureStderr();
  ASSERT_TRUE(edit.load(text));
  GetCapturedStderr();
  ASSERT_TRUE(edit.save_file(GamePath(P_USER, "e_levels", "mine")));
  EXPECT_EQ(slurp(user() + "/e_levels/mine"), Playable);
  // A folder in the way: the save fails and reports it.
  std::filesystem::create_directories(user() + "/e_levels/blocked/inner");
  CaptureStderr();
  EXPECT_FALSE(edit.save_file(GamePath(P_USER, "e_levels", "blocked")));
  GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::is_directory(user() + "/e_levels/blocked"));
}

// Whether a main-pass layer of the zone covers the portal's box (2 across,
// 3 along its up direction) with a shape that shows: a triangle layer with
// a vertex at each of the box's corners, not all of them clear.
bool portal_drawn(const Zone& z, const PortalSide& p) {
  const Vector2d u = DirectionVectors[p.up_dir % Directions];
  const Vector2d w(u.y, -u.x);
  const Vector2d corners[] = {p.pos - w - u * 1.5, p.pos + w - u * 1.5, p.pos + w + u * 1.5, p.pos - w + u * 1.5};
  for (const StyleLayer& l : z.layers) {
    if (l.disrupt != 0 || l.mode != 0) continue;
    size_t found = 0;
    bool shows = false;
    for (const Vector2d& c : corners)
      for (size_t i = 0; i < l.verts.size(); ++i) {
        if (std::abs(l.verts[i].x - c.x) > 1e-3 || std::abs(l.verts[i].y - c.y) > 1e-3) continue;
        ++found;
        const Vector4ub color = l.colors.empty() ? Vector4ub(255, 255, 255, 255)
                                : l.colors.size() == 1 ? l.colors[0] : l.colors[i];
        shows = shows || color.c[3] > 0;
        break;
      }
    if (found == 4 && shows) return true;
  }
  return false;
}

TEST(ShippedLevels, EachBuildsIntoAPlayableZone) {
  install_headless_style_drawing();
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ShippedLevels)) {
    const std::string name = entry.path().filename().string();
    ++count;
    std::ifstream in(entry.path(), std::ios::binary);
    Edit edit(name);
    CaptureStderr();
    CaptureStdout();
    const bool ok = edit.load(in);
    auto zone = edit.make_zone(true);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    ASSERT_TRUE(ok) << name << "\n" << err;
    EXPECT_EQ(err.find("Skipping"), std::string::npos) << name << "\n" << err;
    EXPECT_EQ(check_zone_values(*zone), "") << name;
    // The lab has its one portal; challenges are runs between two portals
    // past a few gems; other levels only need a way in.
    if (name == "x-lab") {
      EXPECT_EQ(zone->portals.size(), 1u) << name;
    } else if (zone->is_challenge()) {
      EXPECT_EQ(zone->portals.size(), 2u) << name;
      EXPECT_GE(zone->gems.size(), 3u) << name;
    } else {
      EXPECT_FALSE(zone->portals.empty()) << name;
      EXPECT_FALSE(zone->gems.empty()) << name;
    }
    EXPECT_FALSE(zone->statics.empty()) << name;
    // Every level is drawn with art of its own, and every way in or out shows.
    EXPECT_FALSE(zone->layers.empty()) << name;
    for (const PortalSide& p : zone->portals) EXPECT_TRUE(portal_drawn(*zone, p)) << name << " " << p.name;
    // Saved again, the text is unchanged: the files are in the editor's own form.
    std::ostringstream out;
    edit.save(out);
    std::ifstream again(entry.path(), std::ios::binary);
    std::stringstream original;
    original << again.rdbuf();
    EXPECT_EQ(out.str(), original.str()) << name;
  }
  EXPECT_GE(count, 2u);
}

}  // namespace

}  // namespace editor_regenerate_test
