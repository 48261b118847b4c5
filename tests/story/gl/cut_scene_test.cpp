#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <sstream>
#include <string>

#include "Scene/scene_fixture.h"
#include "core/config.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "sprites/typeset.h"
#include "story/cut_scene.h"
#include "story/install.h"
#include "teams/team.h"
#include "cut_scene_fixture.h"
#include "story_fixture.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/screen_target.h"

namespace story_gl_cut_scene_test {

namespace {

// The green room with places for Prof and the kids. Shown at 2/3 scale:
// from y = -1 to 1/3 across the window.
SpriteRef test_room() {
  MeshSprite* s = green_room();
  s->boxes["Prof-left"] = SpriteBox(Vector2d(-1, 0.5), Vector2d(0.25, 0), Vector2d(0, 0.5));
  s->boxes["Prof-right"] = SpriteBox(Vector2d(1, 0.5), Vector2d(0.25, 0), Vector2d(0, 0.5));
  s->boxes["Kid1"] = SpriteBox(Vector2d(0, 0.5), Vector2d(0.25, 0), Vector2d(0, 0.5));
  return SpriteRef(s);
}

class CutSceneTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    load_rooms(test_room);
  }
  static void run(CutScene& s, double seconds, bool* done = nullptr) {
    bool d = false;
    for (int i = 0; i < int(seconds * 100 + 0.5); ++i) s.update(0.01f, d);
    if (done) *done = d;
  }
  static double ty(const Transform2d& x) { return x.m[1][2]; }
};

TEST_F(CutSceneTest, RoomsAreTheDefaultThenEveryNamedRoomSortedAndMissingOnesUseThePad) {
  const CutScript s = parse("<Room:lab>\n(#) Prof: hi\n\n<Room:attic>\n[#] {Gem} and {Extra}\n");
  DialogVariables extra{{"Extra", "more"}, {"Gem", "not used"}};
  Logs logs = capture([&] {
    CutScene scene(s, nullptr, extra);
    ASSERT_EQ(scene.rooms.size(), 3u);
    EXPECT_EQ(scene.rooms[0].name, "");
    EXPECT_EQ(scene.rooms[1].name, "attic");
    EXPECT_EQ(scene.rooms[2].name, "lab");
    EXPECT_EQ(scene.rooms[1].sprite.ref, loaded_sprites()["room-pad"].ref);
    EXPECT_EQ(scene.vars.at("Gem"), "Notreal Gemerald");  // the scene's own stays
    EXPECT_EQ(scene.vars.at("Extra"), "more");
    EXPECT_EQ(scene.current_room, &scene.rooms[2]);
    EXPECT_EQ(scene.transition, 1);
  });
  EXPECT_NE(logs.err.find("No room 'attic' found."), std::string::npos);
}

TEST_F(CutSceneTest, RoomSlidesInAndAnActorDropsInAcceleratingOntoItsPlace) {
  CutScene scene(parse("<Room:lab>\n<Prof:left>\n(#) Prof: hi\n"), nullptr, {});
  CutRoom& room = scene.rooms[1];
  CutActor& prof = scene.actors[0];
  EXPECT_NEAR(ty(room.xform), 2.5, 1e-9);  // off screen above
  EXPECT_EQ(prof.kind, 2);
  EXPECT_NEAR(ty(prof.xform), 1.1, 1e-9);  // feet just above the top edge
  EXPECT_EQ(scene.transition, 3);
  run(scene, 0.35);
  // Room t = (0.35 - 0.1) * 2, actor t = 0.35 / 0.7 eased by t squared.
  EXPECT_NEAR(ty(room.xform), 2.5 + (-1 - 2.5) * 0.5, 1e-6);
  EXPECT_NEAR(ty(prof.xform), 1.1 + (-1 - 1.1) * 0.25, 1e-6);
  EXPECT_EQ(scene.idle, 0.0);
  run(scene, 0.4);
  EXPECT_NEAR(ty(room.xform), -1.0, 1e-9);
  EXPECT_NEAR(ty(prof.xform), -1.0, 1e-9);
  EXPECT_NEAR(prof.xform.m[0][2], -2.0 / 3.0, 1e-9);
  EXPECT_NEAR(prof.xform.m[0][0], 1.0 / 3.0, 1e-9);
  EXPECT_GT(scene.idle, 0.0);
  EXPECT_NEAR(scene.floor, 1.0 / 3.0, 1e-9);  // the room's top
  EXPECT_EQ(scene.current, 0u);                // waiting for the advance key
}

TEST_F(CutSceneTest, HopsArcAsHighAsTheDistanceAndExitsFlyUp) {
  CutScene scene(parse("<Room:lab>\n<Prof:left>\n\n<Prof:right>\n\n<Prof:exit-up>\n"), nullptr, {});
  SDL_Event onward = key(SDLK_RETURN, key_onward);
  bool done = false;
  run(scene, 1.0);
  scene.handle_event(onward, done);
  run(scene, 0.01);
  CutActor& prof = scene.actors[0];
  EXPECT_EQ(prof.kind, 1);
  EXPECT_EQ(scene.transition, 2);
  prof.calc_xform(0.5);
  EXPECT_NEAR(ty(prof.xform), -1.0 + 4.0 / 3.0, 1e-9);  // d = 4/3 across
  EXPECT_NEAR(prof.xform.m[0][2], 0.0, 1e-9);
  run(scene, 1.0);
  scene.handle_event(onward, done);
  run(scene, 0.01);
  EXPECT_EQ(prof.kind, 3);
  EXPECT_EQ(prof.to_room, nullptr);
  prof.calc_xform(1.0);
  EXPECT_NEAR(ty(prof.xform), 1.1, 1e-9);
}

TEST_F(CutSceneTest, AdvanceRunsTheTransitionFiveTimesFasterAndQuitEndsAtOnce) {
  CutScene scene(parse("<Room:lab>\n(#) Prof: a\n\n(#) Prof: b\n"), nullptr, {});
  bool done = false;
  scene.handle_event(key(SDLK_RETURN, key_onward), done);
  EXPECT_FALSE(done);
  run(scene, 0.11);  // 0.55 s of transition: the room is in place
  EXPECT_EQ(scene.current, 1u);
  EXPECT_FALSE(scene.advance);
  scene.handle_event(key(SDLK_ESCAPE, key_quit, SDL_KEYUP), done);
  EXPECT_FALSE(done);
  scene.handle_event(key(SDLK_ESCAPE, key_quit), done);
  EXPECT_TRUE(done);
}

TEST_F(CutSceneTest, EndingFliesEveryoneOutAndReportsDone) {
  CutScene scene(parse("<Room:lab>\n<Kid1:>\n(#) Kid1: bye\n"), nullptr, {});
  bool done = false;
  run(scene, 1.0);
  scene.handle_event(key(SDLK_RETURN, key_onward), done);
  run(scene, 0.01);
  EXPECT_EQ(scene.current, 1u);
  EXPECT_EQ(scene.actors[1].kind, 3);
  EXPECT_NEAR(scene.scroll_target, 1.0 + (-scene.balloons[0].box.min.y), 1e-9);
  run(scene, 0.01);
  EXPECT_NEAR(ty(scene.rooms[1].xform), 2.5, 1e-9);  // gone at once
  run(scene, 0.48, &done);
  EXPECT_FALSE(done);
  run(scene, 0.04, &done);  // over at 0.5 s, reported by the update after
  EXPECT_TRUE(done);
}

TEST_F(CutSceneTest, EmptyScriptIsDoneAtOnceAndLinesWithoutRoomSitOnTheDefaultFloor) {
  CutScene empty(CutScript(), nullptr, {});
  bool done = false;
  empty.update(0.01f, done);
  empty.update(0.01f, done);
  EXPECT_TRUE(done);
  CutScene lines(parse("[#] Just words.\n"), nullptr, {});
  EXPECT_EQ(lines.current_room, nullptr);
  EXPECT_EQ(lines.floor_to, 0.6);
}

TEST_F(CutSceneTest, ActorBeforeAnyRoomStandsInTheDefaultRoom) {
  CutScene scene(parse("<Kid1:>\n(#) Kid1: early\n"), nullptr, {});
  ASSERT_EQ(scene.current_room, &scene.rooms[0]);
  EXPECT_EQ(scene.actors[1].to_room, &scene.rooms[0]);
  EXPECT_EQ(scene.transition, 3);
}

TEST_F(CutSceneTest, MissingPlacesFallBackToTheActorsOwnBoxOrStay) {
  Logs logs = capture([&] {
    CutScene scene(parse("<Room:lab>\n<Kid1:nowhere>\n<Kid2:left>\n"), nullptr, {});
    EXPECT_EQ(scene.actors[1].kind, 2);
    EXPECT_EQ(scene.actors[2].kind, 0);
    EXPECT_EQ(scene.actors[2].to_room, nullptr);
  });
  EXPECT_NE(logs.err.find("Can't move actor 'Kid1' to position 'nowhere' in scene, (box "
                          "'Kid1-nowhere') using default."),
            std::string::npos);
  EXPECT_NE(logs.err.find("Can't move actor 'Kid2' to position 'left' in scene, and can't "
                          "find default."),
            std::string::npos);
}

TEST_F(CutSceneTest, BalloonsStackRibbonAndScroll) {
  CutScene scene(parse("<Room:lab>\n(##..) Prof: one\n(..##) Kid1: two\n(##..) Prof: three\n"
                       "[####] all\n"),
                 nullptr, {});
  ASSERT_EQ(scene.balloons.size(), 4u);
  EXPECT_FLOAT_EQ(scene.actor_depths.at("Prof"), 0.375f);
  EXPECT_FLOAT_EQ(scene.actor_depths.at("Kid2"), 0.875f);
  const Box2d& a = scene.balloons[0].box;
  const Box2d& b = scene.balloons[1].box;
  const Box2d& c = scene.balloons[2].box;
  EXPECT_EQ(a.max.y, 0.0);
  EXPECT_EQ(b.max.y, 0.0);
  EXPECT_DOUBLE_EQ(c.max.y, a.min.y - 0.042);
  EXPECT_LT(a.min.y, a.max.y);
  EXPECT_TRUE(scene.balloons[0].line_verts.empty());
  EXPECT_EQ(scene.balloons[2].line_verts.size(), 40u);  // Prof's second balloon
  EXPECT_EQ(scene.balloons[0].fill_verts.size(), 45u);  // rounded
  EXPECT_EQ(scene.balloons[3].fill_verts.size(), 5u);   // narration: square
  EXPECT_EQ(scene.balloons[3].fill_verts[0].c[2], 0.0f);
  EXPECT_DOUBLE_EQ(scene.balloons[3].box.min.x, -4.0 / 3.0 + 0.045);
  // The lowest balloon rests on the floor unless the top would pass 0.958.
  const double want = -scene.balloons[3].box.min.y;
  const double cap = 1 - 0.042 - scene.floor_to - 0.0;
  EXPECT_DOUBLE_EQ(scene.scroll_target, std::min(want, cap));
}

TEST_F(CutSceneTest, LineWhoseVariablesFailShowsAnEmptyBalloonRightWayUp) {
  Logs logs = capture([&] {
    // The parser drops such lines; a script made in code can still hold one.
    CutScript script = parse("(##) Prof: first line\n");
    script[0].lines.push_back(CutLine{"Prof", "{Nobody} here", 0, 2, 2, true});
    CutScene scene(script, nullptr, {});
    ASSERT_EQ(scene.balloons.size(), 2u);
    const Box2d& b = scene.balloons[1].box;
    EXPECT_LT(b.min.y, b.max.y);
    EXPECT_LT(b.max.y, scene.balloons[0].box.min.y);
  });
  EXPECT_NE(logs.err.find("Dialog substitution failure: Nobody"), std::string::npos);
}

TEST_F(CutSceneTest, MirroredLineIsReversedAcrossItsBounds) {
  // Baked at a player's window size: in the test's small window every
  // picture is baked at the smallest size.
  struct WindowSize {
    int x = Graphics::screen_x, y = Graphics::screen_y;
    ~WindowSize() {
      Graphics::screen_x = x;
      Graphics::screen_y = y;
    }
  } saved;
  Graphics::screen_x = 1280;
  Graphics::screen_y = 960;
  CutScene plain(parse("(#) Prof: ab\n"), nullptr, {});
  CutScene mirrored(parse("(#) ~Prof: ab\n"), nullptr, {});
  auto* p = dynamic_cast<MeshSprite*>(plain.balloons[0].text.ref);
  auto* m = dynamic_cast<MeshSprite*>(mirrored.balloons[0].text.ref);
  ASSERT_TRUE(p && m);
  ASSERT_EQ(p->mesh.verts.size(), m->mesh.verts.size());
  ASSERT_FALSE(p->mesh.verts.empty());
  const Box2f& bb = p->mesh.bounds;
  EXPECT_FLOAT_EQ(m->mesh.verts[0].pos.c[0], bb.min.x + bb.max.x - p->mesh.verts[0].pos.c[0]);
  EXPECT_EQ(m->mesh.verts[0].pos.c[1], p->mesh.verts[0].pos.c[1]);
  // Baked again at the bounds' width and height, as the plain text would be.
  ASSERT_NE(m->baked, 0u);
  p->bake(bb.max.x - bb.min.x, bb.max.y - bb.min.y);
  EXPECT_EQ(m->baked_size, p->baked_size);
  EXPECT_EQ(m->baked_box.min, p->baked_box.min);
  EXPECT_EQ(m->baked_box.max, p->baked_box.max);
}

// A multisampled window bakes nothing: a mirrored line's text is only
// buffered, and is mirrored all the same.
TEST_F(CutSceneTest, MirroredLineOfUnbakedTextIsReversedToo) {
  const auto typeset = CutScene::typeset;
  CutScene::typeset = [](const std::string& text, const TypesetParams& p) {
    TypesetParams unbaked = p;
    unbaked.bake_scale = 0.0;
    return typeset_sprite(text, unbaked);
  };
  CutScene plain(parse("(#) Prof: ab\n"), nullptr, {});
  CutScene mirrored(parse("(#) ~Prof: ab\n"), nullptr, {});
  CutScene::typeset = typeset;
  auto* p = dynamic_cast<MeshSprite*>(plain.balloons[0].text.ref);
  auto* m = dynamic_cast<MeshSprite*>(mirrored.balloons[0].text.ref);
  ASSERT_TRUE(p && m);
  EXPECT_EQ(p->baked, 0u);
  ASSERT_FALSE(m->mesh.verts.empty());
  const Box2f& bb = p->mesh.bounds;
  EXPECT_FLOAT_EQ(m->mesh.verts[0].pos.c[0], bb.min.x + bb.max.x - p->mesh.verts[0].pos.c[0]);
}

TEST_F(CutSceneTest, DrawsDimmedScreenRoomAndWhiteBalloons) {
  CutScene scene(parse("<Room:lab>\n[#] Words.\n"), nullptr, {});
  run(scene, 2.0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(3.0 / 4.0, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  scene.draw();
  Framebuffer::output().resolve_screen();
  EXPECT_RGB(at(-1.2, -0.8), 0, 200, 0, 3);                // the room
  EXPECT_RGB(at(0.0, 0.95), 38, 38, 166, 3);               // dimmed blue above
  const Box2d& b = scene.balloons[0].box;
  const double y = (b.min.y + b.max.y) / 2 + scene.scroll + scene.floor;
  EXPECT_RGB(at(-1.25, y), 255, 255, 255, 3);  // the balloon, left of its text
}

// The prompt is white at the lower right, where the art is often light: it
// must carry a dark edge to stay readable. Drawn zoomed on that corner.
TEST_F(CutSceneTest, PromptAtTheLowerRightHasADarkEdgeAroundItsWhiteText) {
  CutScene scene(parse("<Room:lab>\n[#] Words.\n"), nullptr, {});
  run(scene, 5.0);
  ASSERT_GT(scene.idle, 3.6);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(4.0 / 3.0 - 0.2, 4.0 / 3.0, -1.0, -0.85, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  scene.draw();
  Framebuffer::output().resolve_screen();
  // White text alone only lightens the art; its edge must be darker than
  // the art at the top of the corner, where nothing is written.
  const int art = pixel(0, 47)[1];
  int darkest = 255, lightest = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::array<int, 3> p = pixel(x, y);
      lightest = std::max(lightest, std::min({p[0], p[1], p[2]}));
      darkest = std::min(darkest, p[1]);
    }
  EXPECT_GT(lightest, 200);     // the text
  EXPECT_LT(darkest, art - 20);  // its edge
}

TEST_F(CutSceneTest, InstalledHooksPlayLoadedScriptsForATeam) {
  install_story();
  ASSERT_TRUE(Team::scripts);
  static CutScript script = parse("<Room:lab>\n(#) Prof: {Gem}\n");
  cut_scripts().emplace("test-intro", &script);
  EXPECT_TRUE(Team::scripts->has("test-intro"));
  EXPECT_FALSE(Team::scripts->has("nope"));
  Team team("Ada", "Bo", "Cy", "Dee");
  CutScenePtr scene = Team::scripts->play("test-intro", team, {{"Gem", "Ruby"}});
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->vars.at("Gem"), "Ruby");
  EXPECT_EQ(PlayHooks::cutscene_overlay(scene.get()), scene.get());
  EXPECT_EQ(Team::scripts->play("nope", team, {}), nullptr);
  ASSERT_TRUE(PlayHooks::make_config_overlay);
  ASSERT_TRUE(PlayHooks::make_tutorial);
}

}  // namespace

namespace {

// The prompt at a player's window size in the shipped font, over a pale
// cream room: its white letters stand on a darker ground than the room.
TEST_F(CutSceneTest, PromptReadsOverAPaleRoomAtWindowSize) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  MeshSprite* cream = green_room();
  for (Scene::Vert& v : cream->mesh.verts) {
    v.color = Vector<uint8_t, 4>(243, 230, 200, 255);
    v.pos = v.pos * 3.0f;  // past every edge of the window
  }
  cream->mesh.compute_bounds();
  RegisteredSprite room("room-lab", SpriteRef(cream));
  ScreenTarget screen;
  for (const char* script : {"<Room:lab>\n[#] Words.\n", "<Room:lab>\n[#] Words.\n[#] More.\n"}) {
    SCOPED_TRACE(script);
    CutScene scene(parse(script), nullptr, {});
    run(scene, 5.0);
    ASSERT_GT(scene.idle, 3.6);
    screen.begin(0, 0, 0);
    scene.draw();
    screen.read();
    const int room = screen.lum(screen.px(0.0), screen.py(-0.95));
    EXPECT_GT(room, 200);
    // The hint's letters, between the left end of "(press enter to
    // advance)" and the marks, and the ground two pixels beside them.
    const auto [letters, beside, sum] =
        screen.ground_beside_ink(screen.px(screen.aspect() - 0.85), screen.px(screen.aspect() - 0.15),
                                 screen.py(-0.985), screen.py(-0.91), 200, 2);
    EXPECT_GT(letters, 150);
    ASSERT_GT(beside, 100);
    EXPECT_LE(sum / beside, room / 2) << "mean shade beside the letters: " << sum / beside;
  }
}

}  // namespace

namespace {

// Balloons scroll out at the top: at every step of the way, no letter
// touches the window's top row, and the letters near the top are whole.
TEST_F(CutSceneTest, BalloonTextLeavingAtTheTopIsNeverCutByTheEdge) {
  ShippedFonts fonts;
  ASSERT_TRUE(fonts.load());
  ScreenTarget screen(640, 360);
  CutScene scene(parse("<Room:lab>\n[#] First of the old lines.\n[#] Second of the old lines.\n"
                       "[#] Third of the old lines.\n"),
                 nullptr, {});
  run(scene, 2.0);
  int near_top = 0;
  for (int step = 0; step <= 100; ++step) {
    scene.scroll = 0.01 * step;
    screen.begin(0, 0, 1);
    scene.draw();
    screen.read();
    const auto black = [](int lum) { return lum < 30; };
    // Text ink in the top eighth of the window, and in its top row.
    const auto runs = screen.ink_runs(-screen.aspect() + 0.1, 0.75, screen.aspect() - 0.1, 1.0, black);
    if (!runs.empty()) ++near_top;
    ASSERT_TRUE(runs.empty() || runs.front().first > 0) << "cut at scroll " << scene.scroll;
  }
  EXPECT_GT(near_top, 10);
}

}  // namespace

}  // namespace story_gl_cut_scene_test
