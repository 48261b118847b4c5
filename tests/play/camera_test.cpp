/*
 * Checks the play camera and the helpers beside it by driving each with fixed inputs and comparing
 * the state it leaves. The PlayCamera tests ease the camera toward a WorldState, either landing on
 * the target with a step of 1.0 or stopping part way. They then check view mapping, drag, wheel
 * clamping and pan return. The remaining tests give PortalFade fixed steps, pin down the priority
 * of lit_portal's rules with a table, and check portal_under and the two framing functions against
 * worked numbers.
 */
#include "play/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/zone.h"

namespace play_camera_test {

namespace {

// Compares each component on its own, so a failure names the axis that is off.
void expect_near(Vector2f a, Vector2f b, float eps = 1e-5f) {
  EXPECT_NEAR(a[0], b[0], eps);
  EXPECT_NEAR(a[1], b[1], eps);
}

}  // namespace

// The expected up vectors turn 45 degrees clockwise per direction unit from straight up: 0 gives
// (0,1), 2 gives (1,0), 4 gives (0,-1) and 6 gives (-1,0).
TEST(PlayCamera, SnapPointsUpAgainstGravityAndMirrorsExactly) {
  struct Case {
    unsigned int dir;
    bool mirrored;
    Vector2f up;
  } cases[] = {{0, false, Vector2f(0, 1)}, {4, true, Vector2f(0, -1)}, {2, false, Vector2f(1, 0)},
               {6, true, Vector2f(-1, 0)}};
  for (const Case& c : cases) {
    PlayCamera cam;
    cam.camera_pan = Vector2f(3, 4);
    // A step of 1.0 is expected to finish the ease, so focus and zoom must equal the target
    // exactly.
    cam.ease_toward(1.0f, WorldState(c.dir, c.mirrored), Vector2f(5, 6), 12.0f);
    expect_near(cam.camera_up, c.up);
    EXPECT_EQ(cam.camera_mirror, c.mirrored ? -1.0f : 1.0f);
    EXPECT_EQ(cam.camera_focus, Vector2f(5, 6));
    EXPECT_EQ(cam.camera_zoom, 12.0f);
  }
}

TEST(PlayCamera, TurnsTheShortWayRound) {
  PlayCamera cam;
  cam.ease_toward(1.0f, WorldState(3, false), Vector2f(0, 0), 10.0f);  // up at 315 degrees
  const float before = std::atan2(cam.camera_up[1], cam.camera_up[0]);
  cam.ease_toward(0.5f, WorldState(5, false), Vector2f(0, 0), 10.0f);  // target 225 degrees... via 270
  const float after = std::atan2(cam.camera_up[1], cam.camera_up[0]);
  float turned = std::fabs(after - before);
  // atan2 jumps between pi and -pi, so a difference over pi is folded back. The short way from 315
  // to 225 degrees is 90, and a half step should turn 45.
  if (turned > float(M_PI)) turned = 2.0f * float(M_PI) - turned;
  EXPECT_NEAR(turned, float(M_PI / 4.0), 1e-4f);
}

TEST(PlayCamera, MappingRoundTripsAndDragKeepsThePointUnderTheMouse) {
  PlayCamera cam;
  cam.ease_toward(1.0f, WorldState(1, true), Vector2f(2, -3), 7.0f);
  cam.log_zoom = 0.5f;
  const Vector2f v(0.3f, -0.7f);
  expect_near(cam.world_to_view(cam.view_to_world(v)), v);
  const Vector2f grabbed = cam.view_to_world(Vector2f(0.1f, 0.2f));
  cam.camera_pan_return = Vector2f(1, 1);
  // The world point grabbed at the first view position must end up under the second, and any
  // pending pan return is cleared.
  cam.drag(Vector2f(0.1f, 0.2f), Vector2f(-0.4f, 0.5f));
  expect_near(cam.view_to_world(Vector2f(-0.4f, 0.5f)), grabbed, 1e-4f);
  EXPECT_EQ(cam.camera_pan_return, Vector2f(0, 0));
  // Absorbing the pan never moves the view.
  const Vector2f centre = cam.view_centre();
  cam.absorb_pan(0.3f);
  expect_near(cam.view_centre(), centre);
}

TEST(PlayCamera, WheelClampsAndZoomEasesThere) {
  PlayCamera cam;
  // Twenty notches at a quarter each would reach 5, and forty the other way would reach -7. The
  // targets are expected to clamp to 3 and -3.
  for (int i = 0; i < 20; ++i) cam.wheel(-1);
  EXPECT_EQ(cam.log_zoom_target, 3.0f);
  for (int i = 0; i < 40; ++i) cam.wheel(1);
  EXPECT_EQ(cam.log_zoom_target, -3.0f);
  for (int i = 0; i < 100; ++i) cam.ease_zoom_and_pan_return(0.05f);
  EXPECT_EQ(cam.log_zoom, -3.0f);

  // A notch is a quarter of the log zoom, up zooming in.
  PlayCamera one;
  one.wheel(1);
  EXPECT_EQ(one.log_zoom_target, -0.25f);
  one.wheel(-5);
  EXPECT_EQ(one.log_zoom_target, 1.0f);
  // Each frame halves the distance every 0.1 s and moves dt further.
  one.ease_zoom_and_pan_return(0.1f);
  // From 0 toward 1, the gap of 1 halves to 0.5, and dt then adds 0.1, giving 0.6.
  EXPECT_FLOAT_EQ(one.log_zoom, 0.6f);
  one.ease_zoom_and_pan_return(0.1f);
  // The gap of 0.4 halves to 0.2, giving 0.8, and adding 0.1 gives 0.9.
  EXPECT_FLOAT_EQ(one.log_zoom, 0.9f);
  one.ease_zoom_and_pan_return(0.1f);
  // The gap of 0.1 halves to 0.05, and 0.95 plus 0.1 would pass 1, so the zoom lands exactly on
  // the target.
  EXPECT_EQ(one.log_zoom, 1.0f);  // and stops there
}

TEST(PlayCamera, PanReturnDrainsCompletely) {
  PlayCamera cam;
  cam.camera_pan = Vector2f(4, 0);
  cam.camera_pan_return = Vector2f(4, 0);
  // 200 frames of 0.01 s give 2 s. Pan and pan return start equal and must both end at zero.
  for (int i = 0; i < 200; ++i) cam.ease_zoom_and_pan_return(0.01f);
  expect_near(cam.camera_pan, Vector2f(0, 0));
  EXPECT_EQ(cam.camera_pan_return, Vector2f(0, 0));
}

TEST(PortalFade, LitSpringsToThreeQuartersUnlitFallsToRest) {
  PortalFade lit, unlit{1.0f, 0.0f};
  // 600 steps give 6 s. Every step also checks that the unlit fade never goes negative and the lit
  // speed stays within 3.
  for (int i = 0; i < 600; ++i) {
    lit.step(0.01f, true);
    unlit.step(0.01f, false);
    EXPECT_GE(unlit.fade, 0.0f);
    EXPECT_LE(std::fabs(lit.velocity), 3.0f);
  }
  EXPECT_NEAR(lit.fade, 0.75f, 1e-3f);
  EXPECT_NEAR(unlit.fade, 0.0f, 1e-3f);

  // An unlit fade falling through zero stops there and bounces at 0.3 of
  // its speed: -2 pulled towards -50 by 1 - 0.5^(0.01 / 2) gives -2.16606.
  PortalFade falling{0.01f, -2.0f};
  falling.step(0.01f, false);
  EXPECT_EQ(falling.fade, 0.0f);
  EXPECT_NEAR(falling.velocity, 0.3f * 2.16606f, 1e-5f);
  falling.step(0.01f, false);
  EXPECT_GT(falling.fade, 0.0f);  // on its way up again
}

TEST(LitPortal, EachRuleInItsOrder) {
  constexpr uint32_t None = LitPortalInput::None;
  // with gives every portal field a different value (start 2, path select 3, under mouse 4, exit
  // 5), so the result shows which rule chose it.
  auto with = [](auto change) {
    LitPortalInput in;
    in.start_portal = 2;
    in.exit_portal = 5;
    in.under_mouse = 4;
    in.path_select_portal = 3;
    change(in);
    return in;
  };
  struct Case {
    const char* what;
    LitPortalInput in;
    uint32_t lit;
  };
  // The lab's rules come before the held button, and the held button comes before path select.
  // Computing blocks even the tick-0 start portal. Past tick 0, only a win lights a portal.
  const Case cases[] = {
      {"start portal at tick 0", with([](LitPortalInput&) {}), 2},
      {"nothing at tick 1", with([](LitPortalInput& i) { i.tick = 1; }), None},
      {"nothing after tick 0", with([](LitPortalInput& i) { i.tick = 7; }), None},
      {"exit portal once won", with([](LitPortalInput& i) { i.tick = 7, i.won = true; }), 5},
      {"nothing while computing", with([](LitPortalInput& i) { i.computing = true; }), None},
      {"path select's portal", with([](LitPortalInput& i) { i.path_select = true; }), 3},
      {"under the held button", with([](LitPortalInput& i) { i.button_held = true, i.path_select = true; }), 4},
      {"held over no portal: none",
       with([](LitPortalInput& i) { i.button_held = true, i.under_mouse = None; }), None},
      {"lab with start chosen", with([](LitPortalInput& i) { i.in_lab = true, i.lab_start_chosen = true; }), 0},
      {"lab otherwise", with([](LitPortalInput& i) { i.in_lab = true, i.button_held = true; }), None},
  };
  for (const Case& c : cases) EXPECT_EQ(lit_portal(c.in), c.lit) << c.what;
}

TEST(PortalUnder, NearestWithinATenthLowerIndexOnTies) {
  std::vector<PortalSide> portals(2);
  portals[0].pos = Vector2d(-1.05, 0);
  portals[0].up_dir = 4;  // up: 2 wide along x
  portals[1].pos = Vector2d(1.05, 0);
  portals[1].up_dir = 4;
  // 0xFFFFFFFF means no portal. The origin is 0.05 from both portals, and the tie goes to index 0.
  EXPECT_EQ(portal_under(portals, Vector2f(0, 0)), 0u);  // 0.05 from both
  EXPECT_EQ(portal_under(portals, Vector2f(1.0f, 1.4f)), 1u);
  // This point is 0.2 above the top at 1.5 that the next two cases imply, so it is more than a
  // tenth from either portal.
  EXPECT_EQ(portal_under(portals, Vector2f(0, 1.7f)), 0xFFFFFFFFu);
  EXPECT_EQ(portal_under(portals, Vector2f(-1.05f, 1.65f)), 0xFFFFFFFFu);  // 0.15 above the top
  EXPECT_EQ(portal_under(portals, Vector2f(-1.05f, 1.58f)), 0u);           // 0.08 above
  EXPECT_EQ(portal_under({}, Vector2f(0, 0)), 0xFFFFFFFFu);
}

TEST(FrameBorder, ShrinksTheBorderAndKeepsAtLeastTen) {
  Vector2f F;
  float Z;
  // F is the box centre: (-20 + 40) / 2 and (-10 + 30) / 2 both give 10. 44 / 2 / 1.5 is about
  // 14.67.
  frame_border(Box2d(Vector2d(-20, -10), Vector2d(40, 30)), Vector2f(0, 1), 1.5f, F, Z);
  EXPECT_EQ(F, Vector2f(10, 10));
  EXPECT_EQ(Z, 44.0f / 2.0f / 1.5f > 12.0f ? 44.0f / 2.0f / 1.5f : 12.0f);
  frame_border(Box2d(Vector2d(-10, -10), Vector2d(10, 10)), Vector2f(0, 1), 1.5f, F, Z);
  EXPECT_EQ(Z, 10.0f);
}

TEST(FrameBox, HeightFromTheBoxWidenedForWideBoxes) {
  Vector2f F;
  float Z;
  // The expected values fit Z = max(|up|, |across| / aspect): max(2, 3 / 1.5) gives 2 here, and
  // max(2, 6 / 1.5) gives 4 below.
  frame_box(Vector2d(1, 2), Vector2d(3, 0), Vector2d(0, 2), 1.5f, F, Z);
  EXPECT_EQ(F, Vector2f(1, 2));
  EXPECT_EQ(Z, 2.0f);  // 3 across fits in 2 x 1.5
  frame_box(Vector2d(0, 0), Vector2d(6, 0), Vector2d(0, 2), 1.5f, F, Z);
  EXPECT_EQ(Z, 4.0f);  // 6 across needs a half-height of 4
}

}  // namespace play_camera_test
