// The world viewer's model: world files by folder, laying out a world
// (zones side by side, one connection per pair of portals, mirror signs),
// the layout frames and the view's pan, zoom and file keys.
#include "world/screens/world_viewer_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "world/screens/screens_fixture.h"

namespace world_screens_world_viewer_model_test {

namespace {

// A zone of a square loop of half-size h centred at c, with portals.
std::unique_ptr<Zone> square_zone(const std::string& name, Vector2d c, double h,
                                  std::vector<PortalSide> portals) {
  auto z = std::make_unique<Zone>();
  z->name = name;
  StaticGeom g;
  g.type = StaticGeom::LOOP_GEOM;
  g.corners = {c + Vector2d(-h, -h), c + Vector2d(h, -h), c + Vector2d(h, h), c + Vector2d(-h, h)};
  z->statics = {g};
  z->border = Box2d(c - Vector2d(h, h), c + Vector2d(h, h));
  z->portals = std::move(portals);
  return z;
}

void join(World& w, const Zone* za, const PortalSide* a, const Zone* zb, const PortalSide* b,
          bool flip) {
  w.connections[a] = PortalConnection{zb, b, flip};
  w.connections[b] = PortalConnection{za, a, flip};
}

struct TwoZones {
  std::unique_ptr<Zone> a = square_zone("a", Vector2d(5, 5), 4,
                                        {make_portal("east", 8, 5, 6), make_portal("in", 5, 5, 4)});
  std::unique_ptr<Zone> b = square_zone("b", Vector2d(0, 0), 2, {make_portal("west", -2, 0, 6)});

  std::unique_ptr<World> world(bool flip) {
    auto w = std::make_unique<World>();
    w->zones = {a.get(), b.get()};
    w->start_side.name = "start";
    join(*w, a.get(), &a->portals[0], b.get(), &b->portals[0], flip);
    w->connections[&w->start_side] = PortalConnection{a.get(), &a->portals[1], false};
    w->connections[&a->portals[1]] = PortalConnection{nullptr, &w->start_side, false};
    w->init();
    return w;
  }
};

TEST(WorldViewerModel, LaysZonesSideBySideAndKeepsOneConnectionPerPair) {
  TwoZones t;
  WorldViewerModel m;
  m.lay_out(t.world(true));
  ASSERT_EQ(m.zones.size(), 2u);
  EXPECT_EQ(m.zones[0].pos, Vector2d(0, 0));
  EXPECT_EQ(m.zones[1].pos, Vector2d(6, 0));  // (8 + 4) / 2
  EXPECT_NEAR(m.zones[0].radius, std::sqrt(32.0), 1e-12);
  EXPECT_NEAR(m.zones[1].radius, std::sqrt(8.0), 1e-12);
  ASSERT_EQ(m.connections.size(), 1u);  // the start side lies in no zone
  const Connection& c = m.connections[0];
  const bool a_first = c.lz1 == &m.zones[0];
  EXPECT_EQ((a_first ? c.off1 : c.off2), Vector2d(3, 0));
  EXPECT_EQ((a_first ? c.off2 : c.off1), Vector2d(-2, 0));
  EXPECT_EQ(c.dir1, DirectionVectors[6]);
  EXPECT_TRUE(c.flip);
  // With flip, equal signs disagree: nothing is mirrored.
  EXPECT_EQ(m.zones[0].mirror, 1.0);
  EXPECT_EQ(m.zones[1].mirror, 1.0);

  // Without flip both zones agree, so the first one is mirrored.
  m.lay_out(t.world(false));
  EXPECT_EQ(m.zones[0].mirror, -1.0);
  EXPECT_EQ(m.zones[1].mirror, 1.0);
}

TEST(WorldViewerModel, PortalsOfOneZoneJoinedMakeTwoConnectionsThatExertNoForce) {
  auto z = square_zone("loop", Vector2d(0, 0), 3,
                       {make_portal("p", -3, 0, 2), make_portal("q", 3, 0, 6)});
  auto w = std::make_unique<World>();
  w->zones = {z.get()};
  join(*w, z.get(), &z->portals[0], z.get(), &z->portals[1], false);
  w->init();
  WorldViewerModel m;
  m.lay_out(std::move(w));
  EXPECT_EQ(m.connections.size(), 2u);
  EXPECT_EQ(m.zones[0].mirror, 1.0);
  for (int i = 0; i < 50; ++i) m.layout_frame();
  EXPECT_EQ(m.zones[0].pos, Vector2d(0, 0));
  EXPECT_EQ(m.zones[0].up, Vector2d(0, 1));
}

TEST(WorldViewerModel, MapTransformTakesTheZoneAxesToUpAndMirroredRight) {
  LayoutZone lz;
  lz.up = Vector2d(-1, 0);  // the zone's +y points left on the map
  lz.pos = Vector2d(10, 20);
  EXPECT_EQ(lz.map_dir(Vector2d(0, 1)), Vector2d(-1, 0));
  EXPECT_EQ(lz.map_dir(Vector2d(1, 0)), Vector2d(0, 1));
  lz.mirror = -1;
  EXPECT_EQ(lz.map_dir(Vector2d(1, 0)), Vector2d(0, -1));
  EXPECT_EQ(lz.map_point(Vector2d(0, 2)), Vector2d(8, 20));
}

TEST(WorldViewerModel, FramesTurnFirstThenPullConnectedPortalsTogetherAndStop) {
  EXPECT_EQ(layout_forces(29).turning, 0.2);
  EXPECT_EQ(layout_forces(29).attraction, 0.0);
  EXPECT_EQ(layout_forces(30).alignment, 0.05);
  EXPECT_EQ(layout_forces(349).alignment, 0.2);
  EXPECT_EQ(layout_forces(399).repulsion, 0.4);
  EXPECT_EQ(layout_forces(400).turning, 0.0);

  TwoZones t;
  WorldViewerModel m;
  m.lay_out(t.world(true));
  // Both portals face east: with flip the turning pass leaves them; the
  // first frame only recentres the row.
  m.layout_frame();
  EXPECT_EQ(m.steps, 1u);
  EXPECT_NEAR(m.zones[0].pos.x, -3.0, 1e-12);
  EXPECT_NEAR(m.zones[1].pos.x, 3.0, 1e-12);
  for (int i = 1; i < 30; ++i) m.layout_frame();
  EXPECT_NEAR(m.zones[1].pos.x - m.zones[0].pos.x, 6.0, 1e-9);  // no force before frame 30

  for (int i = 30; i < 400; ++i) m.layout_frame();
  // The zones overlapped (radii 5.7 and 2.8, 6 apart): repulsion parted them.
  EXPECT_GT(length(m.zones[1].pos - m.zones[0].pos), 7.0);
  EXPECT_NEAR(m.zones[0].pos.x + m.zones[1].pos.x, 0.0, 1e-9);
  const Vector2d p0 = m.zones[0].pos, p1 = m.zones[1].pos;
  for (int i = 0; i < 20; ++i) m.layout_frame();
  EXPECT_EQ(m.steps, 420u);
  EXPECT_NEAR(length(m.zones[0].pos - p0), 0.0, 1e-9);  // it stands still after 400 frames
  EXPECT_NEAR(length(m.zones[1].pos - p1), 0.0, 1e-9);
  EXPECT_NEAR(length(m.zones[0].up), 1.0, 1e-12);
}

TEST(WorldViewerModel, TurningBringsConnectedPortalDirectionsTogether) {
  // Without flip zone a is mirrored, so its portal starts pointing west on
  // the map and b's east: the first 30 frames turn them into line.
  TwoZones t;
  WorldViewerModel m;
  m.lay_out(t.world(false));
  for (int i = 0; i < 30; ++i) m.layout_frame();
  const Connection& c = m.connections[0];
  const Vector2d w1 = c.lz1->map_dir(c.dir1), w2 = c.lz2->map_dir(c.dir2);
  EXPECT_NEAR(std::atan2(cross(w1, w2), dot(w1, w2)), 0.0, 1e-3);
}

TEST(WorldViewerModel, DragFollowsTheCursorAndTheWheelZoomsDownToOne) {
  WorldViewerModel m;
  for (auto [w, h] : {std::pair{640, 480}, {300, 900}}) {
    m.camera = Vector2d(0, 0);
    m.view_size = 50;
    m.mouse_motion(w / 2, h / 2, false, w, h);
    m.mouse_motion(w / 2 + w / 10, h / 2 - h / 4, true, w, h);
    // The view spans 2 * aspect * view_size across and 2 * view_size up.
    EXPECT_NEAR(m.camera.x, -0.2 * (double(w) / h) * 50, 1e-9);
    EXPECT_NEAR(m.camera.y, -0.5 * 50, 1e-9);
  }
  m.view_size = 100;
  for (int i = 0; i < 10; ++i) m.wheel(1);
  EXPECT_NEAR(m.view_size, 100 * std::pow(0.9, 10), 1e-4);
  for (int i = 0; i < 100; ++i) m.wheel(1);
  EXPECT_EQ(m.view_size, 1.0);
  m.wheel(-2);
  EXPECT_NEAR(m.view_size, 1 / 0.81, 1e-6);
}

// A game data folder with three world folders; the middle one holds a
// file that is not a world and a name that is not a folder.
class WorldFilesTest : public ::testing::Test {
 protected:
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("world_files_" + std::to_string(getpid()));
  ZonesFixture fixture;
  std::unique_ptr<TwoZones> zones = std::make_unique<TwoZones>();

  void SetUp() override {
    screens_process_setup();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "worlds" / "a");
    std::filesystem::create_directories(dir / "worlds" / "b");
    std::filesystem::create_directories(dir / "worlds" / ".hidden");
    std::ofstream(dir / "worlds" / "b" / "junk") << "not a world";
    std::ofstream(dir / "worlds" / "loose") << "x";
    std::ofstream(dir / "worlds" / ".hidden" / "w") << "x";
    std::filesystem::current_path(dir);
    Zone::all_zones.push_back(zones->a.get());
    Zone::all_zones.push_back(zones->b.get());
    ASSERT_TRUE(save_world(GamePath(P_GAME, "worlds", "a", "one"), *zones->world(false)));
    ASSERT_TRUE(save_world(GamePath(P_GAME, "worlds", "b", "two"), *zones->world(true)));
  }
  void TearDown() override {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

TEST_F(WorldFilesTest, FilesListByFolderAndTheKeysWrapAround) {
  WorldViewerModel m;
  m.list_world_files();
  ASSERT_EQ(m.world_files.size(), 3u);
  EXPECT_EQ(m.world_files[0].to_string(), "%GAME%/worlds/a/one");
  EXPECT_EQ(m.world_files[1].to_string(), "%GAME%/worlds/b/junk");
  EXPECT_EQ(m.world_files[2].to_string(), "%GAME%/worlds/b/two");

  m.update_world();
  ASSERT_TRUE(m.world);
  EXPECT_EQ(m.zones.size(), 2u);
  EXPECT_EQ(m.connections.size(), 1u);

  m.camera = Vector2d(4, 4);
  m.view_size = 7;
  EXPECT_TRUE(m.key(SDL_SCANCODE_UP));  // world 0 of three: to world 2
  EXPECT_EQ(m.world_index, 2u);
  ASSERT_TRUE(m.world);
  EXPECT_TRUE(m.connections[0].flip);
  EXPECT_EQ(m.camera, Vector2d(0, 0));
  EXPECT_EQ(m.view_size, 100.0);
  EXPECT_EQ(m.steps, 0u);

  EXPECT_TRUE(m.key(SDL_SCANCODE_DOWN));  // world 2: back to world 0
  EXPECT_EQ(m.world_index, 0u);
  EXPECT_TRUE(m.key(SDL_SCANCODE_DOWN));  // the junk file shows nothing
  EXPECT_EQ(m.world_index, 1u);
  EXPECT_FALSE(m.world);
  EXPECT_TRUE(m.zones.empty());
  m.layout_frame();
  EXPECT_EQ(m.steps, 0u);
  EXPECT_FALSE(m.key(SDL_SCANCODE_LEFT));
}

TEST(WorldViewerModel, NoWorldFilesShowNothing) {
  WorldViewerModel m;
  EXPECT_TRUE(m.key(SDL_SCANCODE_DOWN));
  EXPECT_EQ(m.world_index, 0u);
  EXPECT_FALSE(m.world);
}

}  // namespace

}  // namespace world_screens_world_viewer_model_test
