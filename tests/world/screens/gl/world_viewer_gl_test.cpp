// The world viewer drawn: grey ground, zone outlines in black, portal
// crosses in white, connections in magenta.
#include <filesystem>

#include "world/screens/gl/screens_gl_fixture.h"
#include "world/screens/world_viewer.h"

namespace world_screens_gl_world_viewer_gl_test {

namespace {

class WorldViewerGlTest : public ScreensGlTest {};

TEST_F(WorldViewerGlTest, DrawsZonesPortalsAndConnectionsOnGrey) {
  // Two zones of 9.5 x 9.5 loops (edges on pixel centres) joined through portals at their facing
  // edges, drawn 1:1 in a view of half-height 12.
  ZonesFixture fixture;
  auto square = [&](const std::string& name, PortalSide p) {
    auto z = std::make_unique<Zone>();
    z->name = name;
    z->border = Box2d(Vector2d(-5, -5), Vector2d(5, 5));
    StaticGeom g;
    g.type = StaticGeom::LOOP_GEOM;
    g.corners = {Vector2d(-4.75, -4.75), Vector2d(4.75, -4.75), Vector2d(4.75, 4.75),
                 Vector2d(-4.75, 4.75)};
    z->statics = {g};
    z->portals = {p};
    return fixture.add(std::move(z));
  };
  Zone* a = square("wa", make_portal("east", 3, 0.25, 6));
  Zone* b = square("wb", make_portal("west", -3, 0.25, 2));
  auto w = std::make_unique<World>();
  w->zones = {a, b};
  w->connections[&a->portals[0]] = PortalConnection{b, &b->portals[0], true};
  w->connections[&b->portals[0]] = PortalConnection{a, &a->portals[0], true};
  w->init();

  WorldViewer viewer;  // no world files here: nothing loaded
  viewer.draw();
  EXPECT_RGB(pixel(32, 24), 178, 178, 178, 2);

  viewer.lay_out(std::move(w));
  ASSERT_EQ(viewer.connections.size(), 1u);
  viewer.camera = Vector2d(5, 0);  // zone a at (0, 0), b at (10, 0)
  viewer.view_size = 12;
  viewer.draw();
  // One map unit is two pixels: the map's x 5 is the window's column 32.
  auto map_px = [](double x, double y) { return pixel(int(32 + (x - 5) * 2), int(24 + y * 2)); };
  EXPECT_RGB(map_px(0.2, -4.75), 0, 0, 0, 40);     // a's bottom edge
  EXPECT_RGB(map_px(0.2, 3), 178, 178, 178, 2);    // inside a
  EXPECT_RGB(map_px(5.2, 0.25), 255, 0, 255, 60);  // between the two portals
}

}  // namespace

}  // namespace world_screens_gl_world_viewer_gl_test
